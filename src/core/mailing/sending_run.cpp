#include "mailing/sending_run.h"

#include "app_state.h"
#include "files/log_file.h"
#include "files/settings.h"
#include "mailing/lot_mailing.h"
#include "main_view.h"
#include "oauth/stored_sign_in.h"

#include <algorithm>
#include <numeric>

namespace briefels {

namespace {

// The lot messages of the whole list, with the run's row and status texts.
class SendingRun final : public LotMailing {
public:
    SendingRun(const AppState& state, MainView& view)
        : LotMailing(state, allPositions(state)), view_(view) {}

    void composing(std::size_t i) override {
        view_.addParticipantRow(deelnemer(i));
        view_.setStatusText("Bezig met het bouwen van het bericht voor " + deelnemer(i).naam);
    }
    void sending(std::size_t i) override {
        view_.setStatusText("Bezig met het verzenden van het bericht voor " + deelnemer(i).naam);
    }
    void handled(std::size_t /*i*/) override { view_.setStatusText(""); }

private:
    static std::vector<std::size_t> allPositions(const AppState& state) {
        std::vector<std::size_t> positions(state.deelnemerLijst.size());
        std::iota(positions.begin(), positions.end(), std::size_t(0));
        return positions;
    }

    MainView& view_;
};

} // namespace

std::string sendingSummary(std::size_t sent, std::size_t failed) {
    return std::to_string(sent) + " verstuurd, " + std::to_string(failed) + " mislukt";
}

void stuurBriefels(AppState& state, MailMessage& bericht, MainView& view,
                   std::vector<UndeliveredLot>& mislukt) {
    if (!state.settings.debugLogging) {
        readStoredPassword(state); // before anything changes: a run can be started again
    }
    view.setStuurEnabled(false);
    mislukt.clear();
    LOGFILE log(state.files.logFile());

    if (state.settings.debugLogging) {
        for (const DEELNEMER& deelnemer : state.deelnemerLijst) {
            log.WriteLine(deelnemer.naam + " trekt " + deelnemer.getrokkenNaam);
        }
    } else {
        view.resetList();
        SendingRun run(state, view);
        std::vector<MessageResult> results;
        // What went out stays known, however the run ends.
        const auto keep = [&] {
            mislukt = undeliveredLots(run, results);
            state.briefelsVerstuurd =
                std::size_t(std::count_if(results.begin(), results.end(),
                                          [](const MessageResult& r) { return r.delivered(); }));
        };
        try {
            sendMailing(run, bericht,
                        MailServer{state.settings, state.smtpLimits, storedOAuthLogIn(state)}, log,
                        view, results);
        } catch (...) {
            keep();
            throw;
        }
        keep();
        const auto failed =
            std::size_t(std::count_if(mislukt.begin(), mislukt.end(),
                                      [](const UndeliveredLot& lot) { return lot.offered(); }));
        view.setProgressText(sendingSummary(state.deelnemerLijst.size() - failed, failed));
    }
    view.setTrekEnabled(true);
}

} // namespace briefels
