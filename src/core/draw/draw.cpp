#include "draw/draw.h"

#include "app_state.h"
#include "draw/draw_rules.h"
#include "draw/valid_draw.h"
#include "guidance_texts.h"
#include "main_view.h"
#include "user_message.h"

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>
#include <utility>

namespace briefels {

namespace {

// An attempt fails where a participant would draw someone of his or her own
// name or an excluded partner. The search runs unpainted first, as an attempt
// costs microseconds and painting its rows milliseconds; the attempts it needed
// are shown afterwards. It gives up after this many generator steps (about a
// tenth of a second), and only after enough attempts that an ordinary list
// never comes near (an attempt fails with a chance of about 2 in 3 at worst).
constexpr std::size_t searchSteps = 10'000'000;
constexpr std::size_t minimumAttempts = 50;
// A search that needed more attempts shows these first and then the one that
// succeeded. With exclusions attempts fail more often and no earlier draw is
// to be kept alike, so their failed attempts show no more rows in all than the
// list has: a list of couples is not painted for many seconds.
constexpr std::size_t attemptsShown = 50;

// The working list as positions in the participant list.
using Positions = std::vector<std::size_t>;

struct Search {
    bool found = false;
    std::vector<std::size_t> rowsShown; // per attempt to show, in order
};

// The most common name and how often it occurs.
std::pair<std::string, std::size_t> mostCommonName(const DeelnemerLijst& lijst) {
    std::map<std::string, std::size_t> counts;
    for (const DEELNEMER& deelnemer : lijst) {
        ++counts[deelnemer.naam];
    }
    return *std::max_element(counts.begin(), counts.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
}

void shuffle(Positions& positions, RandomGenerator& random) {
    for (std::size_t i = 1; i < positions.size(); ++i) {
        const std::size_t j = std::size_t(random.next()) % (i + 1);
        std::swap(positions[i], positions[j]);
    }
}

// Shuffles until an attempt succeeds or the search gives up; each attempt
// shuffles the order the previous one left.
Search search(const DrawRules& rules, Positions& positions, RandomGenerator& random) {
    const std::size_t n = positions.size();
    const std::size_t maxAttempts = std::max(minimumAttempts, searchSteps / n);
    const std::size_t rowBudget =
        rules.hasExclusions() ? n : std::numeric_limits<std::size_t>::max();
    std::size_t rowsFailed = 0;
    bool showing = true;
    Search result;
    for (std::size_t attempt = 1; attempt <= maxAttempts; ++attempt) {
        shuffle(positions, random);
        std::size_t i = 0;
        while (i < n && rules.mayDraw(i, positions[i])) {
            ++i;
        }
        if (i == n) {
            result.found = true;
            result.rowsShown.push_back(n);
            return result;
        }
        const std::size_t rows = i + 1; // the failing row is shown too
        showing = showing && attempt <= attemptsShown && rowsFailed + rows <= rowBudget;
        if (showing) {
            rowsFailed += rows;
            result.rowsShown.push_back(rows);
        }
    }
    return result;
}

// An attempt on screen: its rows from the participant list, each painted at once.
void showRows(const DeelnemerLijst& lijst, std::size_t rows, MainView& view) {
    view.resetList();
    for (std::size_t i = 0; i < rows; ++i) {
        view.addParticipantRow(lijst[i]);
    }
}

// Why no valid draw exists: one participant to blame, or the exclusions together.
std::string noDrawReason(const DrawRules& rules, const DeelnemerLijst& lijst) {
    for (std::size_t giver = 0; giver < lijst.size(); ++giver) {
        bool mayDrawSomeone = false;
        for (std::size_t taker = 0; taker < lijst.size() && !mayDrawSomeone; ++taker) {
            mayDrawSomeone = rules.mayDraw(giver, taker);
        }
        if (!mayDrawSomeone) {
            return lijst[giver].naam + " mag niemand trekken";
        }
    }
    return "Er kan niet getrokken worden: met deze uitsluitingen kan niet iedere deelnemer "
           "een ander trekken. Haal een of meer uitsluitingen weg.";
}

} // namespace

void trekBriefels(AppState& state, MainView& view) {
    if (state.deelnemersAantal == 0) {
        view.showParticipantsReminder();
        return;
    }
    state.werkLijst = state.deelnemerLijst;
    if (state.werkLijst.size() < minimumDeelnemers) {
        ShowMessage("Het aantal deelnemers moet minstens 3 zijn");
        return;
    }
    // A list made by hand in the settings file may be longer than the editor lets one be.
    if (state.werkLijst.size() > maxDeelnemers) {
        ShowMessage("Er kunnen hoogstens 10.000 deelnemers meedoen; deze lijst heeft er " +
                    std::to_string(state.werkLijst.size()) +
                    ". Haal deelnemers weg in Instellingen > Deelnemers.");
        return;
    }
    // Without exclusions a valid draw exists exactly when no name is on more
    // than half the list; with them, only a matching can tell.
    const auto [naam, count] = mostCommonName(state.werkLijst);
    if (2 * count > state.werkLijst.size()) {
        ShowMessage("Er kan niet getrokken worden: meer dan de helft van de deelnemers heet \"" +
                    naam + "\". Geef iedere deelnemer een eigen naam.");
        return;
    }
    const std::size_t n = state.deelnemerLijst.size();
    const DrawRules rules(state.deelnemerLijst, state.uitsluitingen);
    Positions inOrder(n);
    std::iota(inOrder.begin(), inOrder.end(), std::size_t(0));
    if (rules.hasExclusions() && findValidDraw(rules, inOrder).empty()) {
        ShowMessage(noDrawReason(rules, state.deelnemerLijst));
        return;
    }

    view.setTrekEnabled(false);
    state.random.seed(state.drawSeed());
    Positions positions = inOrder;
    Search found = search(rules, positions, state.random);
    if (!found.found && !rules.hasExclusions()) {
        // Names that repeat this much are refused as they always were. Nothing
        // of the search was shown; the list ends as it began.
        view.showParticipants(state.deelnemerLijst);
        view.setTrekEnabled(true);
        ShowMessage("Er is geen trekking gevonden waarin niemand een deelnemer met "
                    "dezelfde naam trekt. Geef iedere deelnemer een eigen naam.");
        return;
    }
    if (!found.found) {
        // A valid draw exists, the shuffle is just unlikely to hit one.
        positions = randomValidDraw(rules, state.random);
        found.rowsShown = {n};
    }
    for (const std::size_t rows : found.rowsShown) {
        showRows(state.deelnemerLijst, rows, view);
    }

    for (std::size_t i = 0; i < n; ++i) {
        state.werkLijst[i] = state.deelnemerLijst[positions[i]];
    }
    for (std::size_t i = 0; i < n; ++i) {
        state.deelnemerLijst[i].getrokkenNaam = state.werkLijst[i].naam;
        state.deelnemerLijst[i].getrokkenEmail = state.werkLijst[i].email;
    }
    view.setStuurEnabled(true);
    view.setProgressText(drawReadyText(n));
}

} // namespace briefels
