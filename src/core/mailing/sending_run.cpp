#include "mailing/sending_run.h"

#include "app_state.h"
#include "files/log_file.h"
#include "mailing/lot_mailing.h"
#include "main_view.h"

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

std::vector<std::size_t> stuurBriefels(AppState& state, SmtpClient& client, MailMessage& bericht,
                                       MainView& view) {
    view.setStuurEnabled(false);
    LOGFILE log(state.files.logFile());

    std::vector<std::size_t> failed;
    if (state.settings.debugLogging) {
        for (const DEELNEMER& deelnemer : state.deelnemerLijst) {
            log.WriteLine(deelnemer.naam + " trekt " + deelnemer.getrokkenNaam);
        }
    } else {
        view.resetList();
        SendingRun run(state, view);
        failed = sendMailing(run, bericht, client, log, view);
        view.setProgressText(
            sendingSummary(state.deelnemerLijst.size() - failed.size(), failed.size()));
    }
    view.setTrekEnabled(true);
    return failed;
}

} // namespace briefels
