/*
 * Tests the draw, trekBriefels, on an AppState kept in a temporary directory: the fixture sets the
 * participants, the exclusions and a fixed seed, runs the draw and reads back who drew whom, while
 * a RecordingView collects what the draw shows as strings and a MessageRecorder collects the
 * messages read by the tests. drawAsAlwaysShown rebuilds the expected event list and outcome of a
 * draw without effective exclusions, so several tests compare the real draw against it seed by
 * seed. Other tests pin refusals, their messages, and the searches that exclusions need.
 */
#include "app_state.h"
#include "draw/draw.h"
#include "log_entries.h"
#include "mailing/sending_run.h"
#include "message_recorder.h"
#include "recording_view.h"
#include "temp_dir.h"

#include <algorithm>
#include <set>
#include <utility>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Lines = std::vector<std::string>;

// What a successful draw does last: sending is possible and the status bar says so.
Lines readyEvents(std::size_t participants) {
    // The two events a successful draw ends with, in this order; for 3 participants the second is
    // "voortgang 3 briefels getrokken, klaar om te versturen".
    return {"stuur aan", "voortgang " + std::to_string(participants) +
                             " briefels getrokken, klaar om te versturen"};
}

// Appends more after the existing events, keeping the order of both.
void append(Lines& events, const Lines& more) {
    events.insert(events.end(), more.begin(), more.end());
}

// Each test starts from a fresh AppState on its own temporary files, with no participants and no
// exclusions until the test sets them.
class DrawTest : public ::testing::Test {
protected:
    void participants(const Lines& names) {
        state.deelnemerLijst.clear();
        for (const std::string& naam : names) {
            state.deelnemerLijst.emplace_back(naam, naam + "@example.org");
        }
        state.deelnemersAantal = int(state.deelnemerLijst.size());
    }

    // Replaces any earlier exclusions; each pair is stored as given, naam first.
    void exclusions(const std::vector<std::pair<std::string, std::string>>& pairs) {
        state.uitsluitingen.clear();
        for (const auto& [naam, partner] : pairs) {
            state.uitsluitingen.push_back({naam, partner});
        }
    }

    // The seed function always returns the same seed, so a draw with a given seed gives the same
    // events and outcome every time.
    void draw(std::uint32_t seed) {
        state.drawSeed = [seed] { return seed; };
        trekBriefels(state, view);
    }

    // The drawn names in participant order; a participant left undrawn by a refused draw gives an
    // empty string.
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
    EXPECT_EQ(view.events, (Lines{"trek uit", "reset", "rij A", "rij B", "rij C", "stuur aan",
                                  "voortgang 3 briefels getrokken, klaar om te versturen"}));
    // Seed 0 succeeds at once: A draws B, B draws C, C draws A, and A's drawn address follows the
    // drawn name.
    EXPECT_EQ(drawn(), (Lines{"B", "C", "A"}));
    EXPECT_EQ(state.deelnemerLijst[0].getrokkenEmail, "B@example.org");
    EXPECT_TRUE(messages.entries().empty());
}

TEST_F(DrawTest, SeedOneNeedsThreeAttemptsEachShuffledFromTheLast) {
    participants({"A", "B", "C"});
    draw(1);
    // B,A,C fails at C; A,C,B fails at A; B,C,A succeeds.
    Lines shown{"trek uit", "reset", "rij A", "rij B", "rij C", "reset",
                "rij A",    "reset", "rij A", "rij B", "rij C"};
    append(shown, readyEvents(3));
    EXPECT_EQ(view.events, shown);
    EXPECT_EQ(drawn(), (Lines{"B", "C", "A"}));
}

TEST_F(DrawTest, NobodyDrawsHimselfAndEveryNameIsDrawnOnce) {
    participants({"Jan", "jan", "Piet", "Zoë", "Sjaak", "Jan", "Klaas"});
    // The two Jans count as the same name, so neither Jan may draw the other; "jan" differs in
    // case and may be drawn by a Jan.
    for (std::uint32_t seed = 0; seed < 300; ++seed) {
        draw(seed);
        Lines names;
        for (const DEELNEMER& d : state.deelnemerLijst) {
            ASSERT_NE(d.getrokkenNaam, d.naam) << "seed " << seed;
            ASSERT_EQ(d.getrokkenEmail, d.getrokkenNaam + "@example.org");
            names.push_back(d.naam);
        }
        Lines drawnNames = drawn();
        // Sorting both lists checks that every name is drawn exactly as often as it occurs,
        // duplicates included.
        std::sort(names.begin(), names.end());
        std::sort(drawnNames.begin(), drawnNames.end());
        ASSERT_EQ(drawnNames, names) << "seed " << seed;
    }
    EXPECT_TRUE(messages.entries().empty());
}

// Three people have only two ways in which nobody draws himself: the two rotations B,C,A and
// C,A,B.
TEST_F(DrawTest, ThreeParticipantsOnlyEverGiveTheTwoCycles) {
    participants({"A", "B", "C"});
    for (std::uint32_t seed = 0; seed < 100; ++seed) {
        draw(seed);
        const Lines result = drawn();
        ASSERT_TRUE(result == (Lines{"B", "C", "A"}) || result == (Lines{"C", "A", "B"}));
    }
}

TEST_F(DrawTest, TooFewOrTooManyParticipantsChangeNothing) {
    // An empty list shows only the reminder and no message box.
    draw(0);
    EXPECT_EQ(view.events, Lines{"herinnering"});

    // Two participants are refused with a message; the earlier result "eerder" must survive, so a
    // refused draw changes nothing.
    participants({"A", "B"});
    state.deelnemerLijst[0].getrokkenNaam = "eerder";
    view.events.clear();
    draw(0);
    EXPECT_TRUE(view.events.empty());
    EXPECT_EQ(messages.texts(), Lines{"Het aantal deelnemers moet minstens 3 zijn"});
    EXPECT_EQ(state.deelnemerLijst[0].getrokkenNaam, "eerder");

    // Past the editor's limit, as only a hand-made settings file has it.
    Lines many;
    // The loop runs up to maxDeelnemers inclusive, giving one participant more than the limit.
    for (std::size_t i = 0; i <= maxDeelnemers; ++i) {
        many.push_back("D" + std::to_string(i));
    }
    participants(many);
    state.deelnemerLijst[0].getrokkenNaam = "eerder";
    messages.clear();
    draw(0);
    EXPECT_TRUE(view.events.empty());
    EXPECT_EQ(messages.texts(), Lines{"Er kunnen hoogstens 10.000 deelnemers meedoen; deze lijst "
                                      "heeft er 10001. Haal deelnemers weg in Instellingen > "
                                      "Deelnemers."});
    EXPECT_EQ(state.deelnemerLijst[0].getrokkenNaam, "eerder");
}

// Three of five share the name Jan, but only two others can be drawn by them, so no valid draw
// exists; the message quotes the name and nothing is painted.
TEST_F(DrawTest, AListWithoutAnyValidDrawIsRefusedBeforeTheFirstAttempt) {
    participants({"Jan", "Piet", "Jan", "Jan", "Klaas"});
    draw(0);
    EXPECT_TRUE(view.events.empty());
    ASSERT_EQ(messages.texts().size(), 1u);
    EXPECT_NE(messages.texts()[0].find("\"Jan\""), std::string::npos);
    EXPECT_EQ(drawn(), Lines(5, ""));
}

// Exactly half with one name still works: the two Jans draw Piet and Klaas, who draw the Jans.
TEST_F(DrawTest, HalfTheListWithOneNameStillDraws) {
    participants({"Jan", "Jan", "Piet", "Klaas"});
    draw(0);
    EXPECT_EQ(Lines(view.events.end() - 2, view.events.end()), readyEvents(4));
    EXPECT_NE(drawn()[0], "Jan");
    EXPECT_NE(drawn()[1], "Jan");
}

// A valid draw exists here, but a shuffle in which every Jan draws a Piet and every Piet a Jan is
// about 1 in 137846528820 (40 choose 20), so the draw gives up.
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

// One refused list with its exclusions; what labels the failures.
struct RefusedDraw {
    const char* what;
    Lines names;
    std::vector<std::pair<std::string, std::string>> pairs;
};

TEST_F(DrawTest, ARefusedDrawNeitherEnablesSendingNorSaysTheLotsAreReady) {
    Lines tooRare(20, "Jan");
    tooRare.insert(tooRare.end(), 20, "Piet");
    const RefusedDraw cases[] = {
        {"nobody", {}, {}},
        {"two", {"A", "B"}, {}},
        {"more than half one name", {"Jan", "Jan", "Piet"}, {}},
        {"exclusions leave no draw", {"A", "B", "C"}, {{"A", "B"}}},
        {"too rare to find", tooRare, {}},
    };
    // The empty list gives the reminder rather than a message, so five refused cases leave four
    // messages.
    for (const RefusedDraw& c : cases) {
        participants(c.names);
        exclusions(c.pairs);
        view.events.clear();
        draw(0);
        for (const std::string& event : view.events) {
            EXPECT_NE(event, "stuur aan") << c.what;
            EXPECT_FALSE(event.starts_with("voortgang")) << c.what << ": " << event;
        }
    }
    EXPECT_EQ(messages.texts().size(), 4u); // the reminder is a window of its own
}

// The draw as it has always been shown: shuffle the records, paint each row of
// the participant list, stop at the first one who would draw his own name.
struct ShownDraw {
    Lines events;
    Lines drawn;
};

// Each attempt shuffles the result of the previous attempt, not the original list: every index
// from 1 upward is swapped with a random index in 0..i. Rows are painted in order until the first
// whose drawn name equals the participant's own name, and that row is still painted.
ShownDraw drawAsAlwaysShown(const Lines& names, std::uint32_t seed) {
    RandomGenerator random;
    random.seed(seed);
    Lines work = names;
    ShownDraw shown{{"trek uit"}, {}};
    for (bool found = false; !found;) {
        for (std::size_t i = 1; i < work.size(); ++i) {
            std::swap(work[i], work[std::size_t(random.next()) % (i + 1)]);
        }
        shown.events.push_back("reset");
        found = true;
        // The loop condition stops after the failing row is pushed; for seed 1 on A,B,C the first
        // attempt B,A,C paints all three rows and fails at C.
        for (std::size_t i = 0; i < names.size() && found; ++i) {
            shown.events.push_back("rij " + names[i]);
            found = names[i] != work[i];
        }
    }
    // Only the successful attempt gets the ready events, and its shuffled list is the outcome.
    append(shown.events, readyEvents(names.size()));
    shown.drawn = work;
    return shown;
}

struct UnchangedCase {
    const char* what;
    Lines names;
    std::vector<std::pair<std::string, std::string>> pairs; // none naming two participants
};

// Every case either has no exclusions or only pairs that do not name two participants, since Els
// and Frits are unknown, "anna" and "bert" differ in case and Cees-Cees names one person; the draw
// must then match the reference exactly for each of the six seeds.
TEST_F(DrawTest, WithoutExclusionsInEffectTheDrawIsShownAsItAlwaysWas) {
    Lines forty;
    for (int i = 0; i < 40; ++i) {
        forty.push_back("Deelnemer " + std::to_string(i));
    }
    const UnchangedCase cases[] = {
        {"three", {"A", "B", "C"}, {}},
        {"repeated names", {"Jan", "jan", "Piet", "Zoë", "Sjaak", "Jan", "Klaas"}, {}},
        {"half one name", {"Jan", "Jan", "Piet", "Klaas"}, {}},
        {"forty", forty, {}},
        {"unknown names",
         {"Anna", "Bert", "Cees", "Dirk"},
         {{"Anna", "Els"}, {"Frits", "Bert"}, {"anna", "bert"}, {"Cees", "Cees"}}},
    };
    for (const UnchangedCase& c : cases) {
        participants(c.names);
        exclusions(c.pairs);
        for (std::uint32_t seed : {0u, 1u, 2u, 7u, 42u, 1734220800u}) {
            view.events.clear();
            draw(seed);
            const ShownDraw expected = drawAsAlwaysShown(c.names, seed);
            ASSERT_EQ(view.events, expected.events) << c.what << ", seed " << seed;
            ASSERT_EQ(drawn(), expected.drawn) << c.what << ", seed " << seed;
        }
    }
    EXPECT_TRUE(messages.entries().empty());
}

// rowsPerAttempt holds the number of rows painted by each attempt in turn; the last one, 5, is the
// whole list of the successful attempt.
struct PinnedDraw {
    std::uint32_t seed;
    std::vector<std::size_t> rowsPerAttempt;
    Lines drawn;
};

// Pins the outcome of three seeds, so any change to the random generator or to the shuffle shows
// up here.
TEST_F(DrawTest, FixedSeedsKeepTheirVisibleDraw) {
    const Lines names = {"Anna", "Bert", "Cees", "Dirk", "Els"};
    const PinnedDraw pinned[] = {
        {11, {3, 1, 1, 5}, {"Bert", "Dirk", "Anna", "Els", "Cees"}},
        {28, {1, 1, 3, 1, 5}, {"Bert", "Dirk", "Els", "Anna", "Cees"}},
        {33, {1, 5, 5}, {"Cees", "Els", "Dirk", "Bert", "Anna"}},
    };
    participants(names);
    for (const PinnedDraw& p : pinned) {
        Lines events{"trek uit"};
        for (const std::size_t rows : p.rowsPerAttempt) {
            events.push_back("reset");
            for (std::size_t i = 0; i < rows; ++i) {
                events.push_back("rij " + names[i]);
            }
        }
        append(events, readyEvents(names.size()));
        view.events.clear();
        draw(p.seed);
        EXPECT_EQ(view.events, events) << "seed " << p.seed;
        EXPECT_EQ(drawn(), p.drawn) << "seed " << p.seed;
    }
}

TEST_F(DrawTest, ALongSearchShowsItsFirstFiftyAttemptsAndThenTheSuccessfulOne) {
    Lines names(6, "Jan");
    names.insert(names.end(), 6, "Piet"); // about 1 in 924 attempts succeeds
    participants(names);
    draw(5);
    const ShownDraw always = drawAsAlwaysShown(names, 5);
    // The reference must need more than 51 attempts, or there would be nothing past the first
    // fifty to leave out.
    ASSERT_GT(std::count(always.events.begin(), always.events.end(), "reset"), 51);
    // The first fifty attempts as always, then the one that succeeded.
    auto fiftyFirst = always.events.begin();
    // The loop stops just past the 51st "reset", so fiftyFirst - 1 points at it and expected keeps
    // "trek uit" plus exactly the first fifty attempts.
    for (int resets = 0; resets <= 50; ++fiftyFirst) {
        resets += *fiftyFirst == "reset" ? 1 : 0;
    }
    Lines expected(always.events.begin(), fiftyFirst - 1);
    expected.push_back("reset");
    for (const std::string& naam : names) {
        expected.push_back("rij " + naam);
    }
    append(expected, readyEvents(names.size()));
    EXPECT_EQ(view.events, expected);
    // The attempts left unpainted still happen: the outcome equals the reference's final shuffle.
    EXPECT_EQ(drawn(), always.drawn);
}

// Four couples kept apart; at most 16 rows in all means the failed attempts paint no more than 8
// rows between them, the list's length, before the successful attempt paints all 8.
TEST_F(DrawTest, WithExclusionsTheFailedAttemptsShowNoMoreRowsThanTheList) {
    participants({"Anna", "Bert", "Cees", "Dirk", "Els", "Frits", "Gijs", "Hans"});
    exclusions({{"Anna", "Bert"}, {"Cees", "Dirk"}, {"Els", "Frits"}, {"Gijs", "Hans"}});
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        view.events.clear();
        draw(seed);
        // trek uit, then the attempts, the last one whole, then sending made possible.
        const auto rows = std::count_if(view.events.begin(), view.events.end(),
                                        [](const std::string& e) { return e.starts_with("rij "); });
        ASSERT_LE(rows, 16) << "seed " << seed;
        Lines last{"reset",   "rij Anna",  "rij Bert", "rij Cees", "rij Dirk",
                   "rij Els", "rij Frits", "rij Gijs", "rij Hans"};
        append(last, readyEvents(8));
        ASSERT_EQ(Lines(view.events.end() - std::ptrdiff_t(last.size()), view.events.end()), last)
            << "seed " << seed;
    }
}

// Nobody draws his own name or an excluded partner, and every name is drawn once.
void expectValid(const DeelnemerLijst& lijst, const UitsluitingLijst& uitsluitingen,
                 const std::string& what) {
    // Multisets keep duplicate names, so each name must be drawn exactly as often as it occurs.
    std::multiset<std::string> names;
    std::multiset<std::string> drawnNames;
    for (const DEELNEMER& d : lijst) {
        ASSERT_NE(d.getrokkenNaam, d.naam) << what;
        // An exclusion works both ways: naam may not draw partner and partner may not draw naam.
        for (const UITSLUITING& paar : uitsluitingen) {
            ASSERT_FALSE(d.naam == paar.naam && d.getrokkenNaam == paar.partner) << what;
            ASSERT_FALSE(d.naam == paar.partner && d.getrokkenNaam == paar.naam) << what;
        }
        names.insert(d.naam);
        drawnNames.insert(d.getrokkenNaam);
    }
    ASSERT_EQ(drawnNames, names) << what;
}

struct ValidCase {
    const char* what;
    Lines names;
    std::vector<std::pair<std::string, std::string>> pairs;
};

// Six seeds per case; more than two different outcomes shows the search still picks at random
// rather than always giving the same answer. In the crowd case, 20 Jans and 20 Piets plus an
// excluded couple, the shuffle alone would almost never succeed, yet every seed must end with the
// ready events.
TEST_F(DrawTest, ExclusionsAreRespectedByEveryDraw) {
    Lines crowd(20, "Jan");
    crowd.insert(crowd.end(), 20, "Piet");
    crowd.insert(crowd.end(), {"Anna", "Bert"});
    const ValidCase cases[] = {
        {"couples",
         {"Anna", "Bert", "Cees", "Dirk", "Els", "Frits"},
         {{"Anna", "Bert"}, {"Dirk", "Cees"}, {"Els", "Frits"}}},
        {"one may draw two",
         {"Anna", "Bert", "Cees", "Dirk", "Els"},
         {{"Anna", "Bert"}, {"Anna", "Cees"}}},
        // A valid draw exists, but the shuffle would practically never hit one.
        {"too rare to shuffle", crowd, {{"Anna", "Bert"}}},
    };
    for (const ValidCase& c : cases) {
        participants(c.names);
        exclusions(c.pairs);
        std::set<Lines> results;
        for (std::uint32_t seed = 0; seed < 6; ++seed) {
            view.events.clear();
            draw(seed);
            const std::string what = std::string(c.what) + ", seed " + std::to_string(seed);
            expectValid(state.deelnemerLijst, state.uitsluitingen, what);
            ASSERT_EQ(Lines(view.events.end() - 2, view.events.end()), readyEvents(c.names.size()))
                << what;
            results.insert(drawn());
        }
        EXPECT_GT(results.size(), 2u) << c.what; // random, not one fixed answer
    }
    EXPECT_TRUE(messages.entries().empty());
}

TEST_F(DrawTest, TheOnlyValidDrawIsFoundWhateverTheSeed) {
    // Allowed pairs form a path A-B-C-D: only A<->B and C<->D remain.
    participants({"A", "B", "C", "D"});
    // A must draw B and D must draw C, leaving B to draw A and C to draw D, whatever the seed.
    exclusions({{"A", "C"}, {"A", "D"}, {"B", "D"}});
    for (std::uint32_t seed = 0; seed < 60; ++seed) {
        draw(seed);
        ASSERT_EQ(drawn(), (Lines{"B", "A", "D", "C"})) << "seed " << seed;
    }

    // Twelve who may each draw only their partner: far too rare for the shuffle.
    Lines names;
    for (char c = 'a'; c < 'a' + 12; ++c) {
        names.push_back(std::string(1, c));
    }
    participants(names);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t j = i + 1; j < names.size(); ++j) {
            // Excludes every pair except neighbours starting at an even index, so a-b, c-d and so
            // on up to k-l remain the only allowed pairs.
            if (j != i + 1 || i % 2 == 1) {
                pairs.emplace_back(names[i], names[j]);
            }
        }
    }
    exclusions(pairs);
    view.events.clear();
    draw(3);
    EXPECT_EQ(drawn(), (Lines{"b", "a", "d", "c", "f", "e", "h", "g", "j", "i", "l", "k"}));
    // The search is not painted attempt by attempt: one reset and the whole list, then the ready
    // events.
    Lines shown{"trek uit", "reset"};
    for (const std::string& naam : names) {
        shown.push_back("rij " + naam);
    }
    append(shown, readyEvents(names.size()));
    EXPECT_EQ(view.events, shown);
    EXPECT_TRUE(messages.entries().empty());
}

// With debug logging on, four draws each followed by a send must leave 16 log entries; no entry
// may show a couple drawing each other, and "Anna trekt Cees" must appear, so the pairings are
// logged.
TEST_F(DrawTest, TheDiagnosticLogShowsTheCouplesKeptApart) {
    participants({"Anna", "Bert", "Cees", "Dirk"});
    exclusions({{"Anna", "Bert"}, {"Cees", "Dirk"}});
    state.settings.debugLogging = true;
    MailMessage bericht;
    std::vector<UndeliveredLot> mislukt;
    for (std::uint32_t seed = 0; seed < 4; ++seed) {
        draw(seed);
        stuurBriefels(state, bericht, view, mislukt);
    }
    const Lines log = test::logEntries(state.files.logFile());
    ASSERT_EQ(log.size(), 16u);
    for (const std::string& line : log) {
        for (const char* forbidden :
             {"Anna trekt Bert", "Bert trekt Anna", "Cees trekt Dirk", "Dirk trekt Cees"}) {
            EXPECT_NE(line, forbidden);
        }
    }
    EXPECT_NE(std::find(log.begin(), log.end(), "Anna trekt Cees"), log.end());
}

struct HopelessCase {
    const char* what;
    Lines names;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string message;
};

TEST_F(DrawTest, AListWithoutAValidDrawIsRefusedAtOnceNamingTheCause) {
    const std::string general = "Er kan niet getrokken worden: met deze uitsluitingen kan niet "
                                "iedere deelnemer een ander trekken. Haal een of meer "
                                "uitsluitingen weg.";
    // Anna de Vries is excluded with all three others and is named; in A,B,C with A-B excluded
    // both A and B may draw only C; Piet, Klaas and Els may each draw only a Jan, and there are
    // two Jans for three of them. The last two give the general message.
    const HopelessCase cases[] = {
        {"one excluded from all",
         {"Bert", "Anna de Vries", "Cees", "Dirk"},
         {{"Anna de Vries", "Bert"}, {"Cees", "Anna de Vries"}, {"Anna de Vries", "Dirk"}},
         "Anna de Vries mag niemand trekken"},
        {"two who may draw only one", {"A", "B", "C"}, {{"A", "B"}}, general},
        {"three who may draw only two of one name",
         {"Jan", "Jan", "Piet", "Klaas", "Els"},
         {{"Piet", "Klaas"}, {"Piet", "Els"}, {"Klaas", "Els"}},
         general},
    };
    for (const HopelessCase& c : cases) {
        participants(c.names);
        exclusions(c.pairs);
        view.events.clear();
        messages.clear();
        draw(0);
        EXPECT_TRUE(view.events.empty()) << c.what;
        EXPECT_EQ(messages.texts(), Lines{c.message}) << c.what;
        EXPECT_EQ(drawn(), Lines(c.names.size(), "")) << c.what;
    }
}

// 499 Jans out of 999 is less than half, so the list passes that check, yet a valid shuffle is far
// too rare and the draw gives up with a message.
TEST_F(DrawTest, AThousandNamesMostlyJanAreRefusedWithoutShowingTheSearch) {
    Lines names(499, "Jan");
    for (int i = 0; i < 500; ++i) {
        names.push_back("Deelnemer " + std::to_string(i));
    }
    participants(names);
    draw(0);
    ASSERT_EQ(messages.texts().size(), 1u);
    EXPECT_NE(messages.texts()[0].find("dezelfde naam"), std::string::npos);
    // The attempts are never painted: only the list as it was.
    EXPECT_EQ(view.events.size(), names.size() + 3);
    EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "reset"), 1);
}

} // namespace
} // namespace briefels
