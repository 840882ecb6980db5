/*
 * Runs the lot mailing over the whole participant list and turns its outcome into what the main
 * window and the resend window need. stuurBriefels switches Stuur off and calls run. On any error
 * it lists the participants again, clears the status and rethrows, wrapping template and log
 * errors in an Exception that tells the way on. run hands a SendingRun to sendMailing: a
 * LotMailing over every list position, with hooks for rows and status. Afterwards, and also on
 * error, run fills mislukt and the sent count from the results, then shows the summary.
 */
#include "mailing/sending_run.h"

#include "app_state.h"
#include "files/input_file.h"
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
    // Gives positions 0 to n-1, so message i is participant i; a list of 3 gives {0, 1, 2}.
    static std::vector<std::size_t> allPositions(const AppState& state) {
        std::vector<std::size_t> positions(state.deelnemerLijst.size());
        std::iota(positions.begin(), positions.end(), std::size_t(0));
        return positions;
    }

    MainView& view_;
};

// The buttons stay off until the participants dialog has been closed; the
// way on says so.
const std::string drawAgain =
    " en sluit daarna Instellingen > Deelnemers met OK; dan kan er opnieuw getrokken worden.";

std::string templateWayOn() {
    return "Herstel het sjabloon (Bestand > Sjabloon bewerken)" + drawAgain;
}

std::string logWayOn(const AppState& state) {
    return "Zorg dat het logbestand in de map " + state.files.folder() +
           " geschreven kan worden en dat er schijfruimte vrij is," + drawAgain;
}

void run(AppState& state, MailMessage& bericht, MainView& view,
         std::vector<UndeliveredLot>& mislukt) {
    LOGFILE log(state.files.logFile());

    // Diagnostic mode sends nothing. It writes one line per drawn pair and returns before the list
    // is reset, so mislukt stays empty and briefelsVerstuurd is left as it was.
    if (state.settings.debugLogging) {
        for (const DEELNEMER& deelnemer : state.deelnemerLijst) {
            log.WriteLine(deelnemer.naam + " trekt " + deelnemer.getrokkenNaam);
        }
        return;
    }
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
    // Only lots that may be offered again count as failed: notTried and failed.
    // Sent-but-not-logged ones count as sent. Example: 30 participants, 2 failed and 1 sent but
    // not logged give "28 verstuurd, 2 mislukt".
    const auto failed =
        std::size_t(std::count_if(mislukt.begin(), mislukt.end(),
                                  [](const UndeliveredLot& lot) { return lot.offered(); }));
    view.setProgressText(sendingSummary(state.deelnemerLijst.size() - failed, failed));
}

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
    // A run cut short must not look like lost participants or a run still going.
    const auto ended = [&] {
        view.showParticipants(state.deelnemerLijst);
        view.setStatusText("");
    };
    try {
        run(state, bericht, view, mislukt);
    } catch (const InputFileError& error) {
        ended();
        throw Exception(error.what(), templateWayOn());
    } catch (const LogError& error) {
        ended();
        throw Exception(error.what(), logWayOn(state));
    } catch (...) {
        ended();
        throw;
    }
    // Only Trek is enabled again here; Stuur stays off as it was set at the start.
    view.setTrekEnabled(true);
}

} // namespace briefels
