/*
 * Tests trekBriefels against a RecordingView, which logs each view call as a string, and a
 * MessageRecorder. `participants` fills the list with each address made from its name, and `draw`
 * fixes `state.drawSeed` so every run can be repeated. A successful run logs "trek uit", then for
 * each attempt "reset" and one "rij" line per participant placed until that attempt fails, and
 * finally "stuur aan". The rules checked are that nobody draws their own name string, that every
 * name is drawn once, and that lists with too few participants or no valid draw are refused before
 * any attempt.
 */
#include "app_state.h"
#include "draw.h"
#include "message_recorder.h"
#include "recording_view.h"
#include "temp_dir.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Lines = std::vector<std::string>;

class DrawTest : public ::testing::Test {
protected:
    void participants(const Lines& names) {
        state.deelnemerLijst.clear();
        for (const std::string& naam : names) {
            state.deelnemerLijst.emplace_back(naam, naam + "@example.org");
        }
        state.deelnemersAantal = int(state.deelnemerLijst.size());
    }

    void draw(std::uint32_t seed) {
        // The seed is captured by value, so the callable stays valid after `draw` returns.
        state.drawSeed = [seed] { return seed; };
        trekBriefels(state, view);
    }

    Lines drawn() const {
        Lines result;
        for (const DEELNEMER& d : state.deelnemerLijst) {
            result.push_back(d.getrokkenNaam);
        }
        return result;
    }

    test::TempDir dir;
    AppState state{AppFiles(dir.file("briefels"))};
    test::RecordingView view;
    test::MessageRecorder messages;
};

TEST_F(DrawTest, SeedZeroSucceedsAtTheFirstAttempt) {
    participants({"A", "B", "C"});
    draw(0);
    EXPECT_EQ(view.events, (Lines{"trek uit", "reset", "rij A", "rij B", "rij C", "stuur aan"}));
    EXPECT_EQ(drawn(), (Lines{"B", "C", "A"}));
    EXPECT_EQ(state.deelnemerLijst[0].getrokkenEmail, "B@example.org");
    EXPECT_TRUE(messages.entries().empty());
}

// A failed attempt shows rows only up to the participant where it broke off: first A, B, C, then
// just A.
TEST_F(DrawTest, SeedOneNeedsThreeAttemptsEachShuffledFromTheLast) {
    participants({"A", "B", "C"});
    draw(1);
    // B,A,C fails at C; A,C,B fails at A; B,C,A succeeds.
    EXPECT_EQ(view.events, (Lines{"trek uit", "reset", "rij A", "rij B", "rij C", "reset", "rij A",
                                  "reset", "rij A", "rij B", "rij C", "stuur aan"}));
    EXPECT_EQ(drawn(), (Lines{"B", "C", "A"}));
}

// The list holds "Jan" twice and "jan" once, and these count as different names. Sorting both
// lists shows the drawn names are a permutation of the participants for each of 300 seeds.
TEST_F(DrawTest, NobodyDrawsHimselfAndEveryNameIsDrawnOnce) {
    participants({"Jan", "jan", "Piet", "Zoë", "Sjaak", "Jan", "Klaas"});
    for (std::uint32_t seed = 0; seed < 300; ++seed) {
        draw(seed);
        Lines names;
        for (const DEELNEMER& d : state.deelnemerLijst) {
            ASSERT_NE(d.getrokkenNaam, d.naam) << "seed " << seed;
            ASSERT_EQ(d.getrokkenEmail, d.getrokkenNaam + "@example.org");
            names.push_back(d.naam);
        }
        Lines drawnNames = drawn();
        std::sort(names.begin(), names.end());
        std::sort(drawnNames.begin(), drawnNames.end());
        ASSERT_EQ(drawnNames, names) << "seed " << seed;
    }
    EXPECT_TRUE(messages.entries().empty());
}

// With three different names, the only draws where nobody gets themselves are the two rotations,
// listed in participant order A, B, C.
TEST_F(DrawTest, ThreeParticipantsOnlyEverGiveTheTwoCycles) {
    participants({"A", "B", "C"});
    for (std::uint32_t seed = 0; seed < 100; ++seed) {
        draw(seed);
        const Lines result = drawn();
        ASSERT_TRUE(result == (Lines{"B", "C", "A"}) || result == (Lines{"C", "A", "B"}));
    }
}

// An empty list only produces "herinnering". Two participants produce no view events at all, one
// message, and an earlier result left as it was.
TEST_F(DrawTest, TooFewParticipantsChangeNothing) {
    draw(0);
    EXPECT_EQ(view.events, Lines{"herinnering"});

    participants({"A", "B"});
    state.deelnemerLijst[0].getrokkenNaam = "eerder";
    view.events.clear();
    draw(0);
    EXPECT_TRUE(view.events.empty());
    EXPECT_EQ(messages.texts(), Lines{"Het aantal deelnemers moet minstens 3 zijn"});
    EXPECT_EQ(state.deelnemerLijst[0].getrokkenNaam, "eerder");
}

TEST_F(DrawTest, AListWithoutAnyValidDrawIsRefusedBeforeTheFirstAttempt) {
    // Jan fills three of five places but only two other names exist, so no valid draw can exist.
    // The message quotes the name, no attempt is logged, and every drawn name stays empty.
    participants({"Jan", "Piet", "Jan", "Jan", "Klaas"});
    draw(0);
    EXPECT_TRUE(view.events.empty());
    ASSERT_EQ(messages.texts().size(), 1u);
    EXPECT_NE(messages.texts()[0].find("\"Jan\""), std::string::npos);
    EXPECT_EQ(drawn(), Lines(5, ""));
}

// Jan fills exactly half of the list, and the two Jans can still take Piet and Klaas, so the draw
// completes.
TEST_F(DrawTest, HalfTheListWithOneNameStillDraws) {
    participants({"Jan", "Jan", "Piet", "Klaas"});
    draw(0);
    EXPECT_EQ(view.events.back(), "stuur aan");
    EXPECT_NE(drawn()[0], "Jan");
    EXPECT_NE(drawn()[1], "Jan");
}

// With 20 Jans and 20 Piets a valid draw exists, but only if every Jan gets a Piet and every Piet
// a Jan. The attempts run out, and the run ends with a message and the full list shown again. It
// never logs "stuur aan", and every drawn name is left empty.
TEST_F(DrawTest, ADrawTooRareToFindEndsWithAMessageAndTheListShown) {
    Lines names(20, "Jan");
    names.insert(names.end(), 20, "Piet");
    participants(names);
    draw(0);
    ASSERT_EQ(messages.texts().size(), 1u);
    EXPECT_NE(messages.texts()[0].find("dezelfde naam"), std::string::npos);
    // The list ends as it began: every participant, the draw button back on.
    Lines tail{"reset"};
    for (const std::string& naam : names) {
        tail.push_back("rij " + naam);
    }
    tail.push_back("trek aan");
    ASSERT_GE(view.events.size(), tail.size());
    EXPECT_EQ(Lines(view.events.end() - std::ptrdiff_t(tail.size()), view.events.end()), tail);
    EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "stuur aan"), 0);
    EXPECT_EQ(drawn(), Lines(40, ""));
}

} // namespace
} // namespace briefels
