#include "draw.h"

#include "app_state.h"
#include "main_view.h"
#include "user_message.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

namespace briefels {

namespace {

// Two participants with the same name never draw each other. When one name is on
// more than half the list, no draw exists at all; when names repeat a lot, a
// valid draw can be too rare for the shuffle to find. The search then gives up
// after this long, and only after enough attempts that an ordinary list never
// comes near (an attempt fails with a chance of about 2 in 3 at worst).
constexpr auto searchTimeLimit = std::chrono::seconds(1);
constexpr int minimumAttempts = 50;

// The most common name and how often it occurs.
std::pair<std::string, std::size_t> mostCommonName(const DeelnemerLijst& lijst) {
    std::map<std::string, std::size_t> counts;
    for (const DEELNEMER& deelnemer : lijst) {
        ++counts[deelnemer.naam];
    }
    return *std::max_element(counts.begin(), counts.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
}

void shuffle(DeelnemerLijst& lijst, RandomGenerator& random) {
    for (std::size_t i = 1; i < lijst.size(); ++i) {
        const std::size_t j = std::size_t(random.next()) % (i + 1);
        std::swap(lijst[i], lijst[j]);
    }
}

// Shows the attempt row by row, as far as it gets; true when nobody drew himself.
bool attemptSucceeds(const AppState& state, MainView& view) {
    view.resetList();
    for (std::size_t i = 0; i < state.deelnemerLijst.size(); ++i) {
        view.addParticipantRow(state.deelnemerLijst[i]);
        if (state.deelnemerLijst[i].naam == state.werkLijst[i].naam) {
            return false;
        }
    }
    return true;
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
    const auto [naam, count] = mostCommonName(state.werkLijst);
    if (2 * count > state.werkLijst.size()) {
        ShowMessage("Er kan niet getrokken worden: meer dan de helft van de deelnemers heet \"" +
                    naam + "\". Geef iedere deelnemer een eigen naam.");
        return;
    }

    view.setTrekEnabled(false);
    state.random.seed(state.drawSeed());
    const auto start = std::chrono::steady_clock::now();
    for (int attempt = 1;; ++attempt) {
        shuffle(state.werkLijst, state.random);
        if (attemptSucceeds(state, view)) {
            break;
        }
        if (attempt >= minimumAttempts &&
            std::chrono::steady_clock::now() - start >= searchTimeLimit) {
            view.resetList();
            for (const DEELNEMER& deelnemer : state.deelnemerLijst) {
                view.addParticipantRow(deelnemer);
            }
            view.setTrekEnabled(true);
            ShowMessage("Er is geen trekking gevonden waarin niemand een deelnemer met "
                        "dezelfde naam trekt. Geef iedere deelnemer een eigen naam.");
            return;
        }
    }

    for (std::size_t i = 0; i < state.deelnemerLijst.size(); ++i) {
        state.deelnemerLijst[i].getrokkenNaam = state.werkLijst[i].naam;
        state.deelnemerLijst[i].getrokkenEmail = state.werkLijst[i].email;
    }
    view.setStuurEnabled(true);
}

} // namespace briefels
