/*
 * Drives one mailing over the drawn participants: per participant it builds the lot message into
 * the shared MailMessage, sends it and logs the outcome, keeping the view's status text and list
 * in step. The Stuur button is switched off first and the Trek button is switched on only when the
 * loop ends without an escaping exception.
 */
#include "sending_run.h"

#include "app_state.h"
#include "log_file.h"
#include "lot_message.h"
#include "main_view.h"
#include "smtp_session.h"

namespace briefels {

namespace {

std::string recipient(const DEELNEMER& deelnemer) {
    return deelnemer.naam + " <" + deelnemer.email + ">";
}

} // namespace

void stuurBriefels(AppState& state, SmtpClient& client, MailMessage& bericht, MainView& view) {
    // Off before anything else, so the same mailing cannot be started twice.
    view.setStuurEnabled(false);
    LOGFILE log(state.files.logFile());

    // The diagnostic path sends nothing and leaves the list in the view as it was.
    if (state.settings.debugLogging) {
        for (const DEELNEMER& deelnemer : state.deelnemerLijst) {
            log.WriteLine(deelnemer.naam + " trekt " + deelnemer.getrokkenNaam);
        }
    } else {
        view.resetList();
        for (const DEELNEMER& deelnemer : state.deelnemerLijst) {
            view.addParticipantRow(deelnemer);
            view.setStatusText("Bezig met het bouwen van het bericht voor " + deelnemer.naam);
            std::unique_ptr<IFILE> sjabloon;
            try {
                sjabloon = composeLotMessage(bericht, deelnemer, state);
            } catch (const ReadError&) {
                // A template cut short by a read error must not go out.
                log.WriteLine("FOUT: Verzenden naar " + recipient(deelnemer));
                view.setStatusText("");
                continue;
            }
            view.setStatusText("Bezig met het verzenden van het bericht voor " + deelnemer.naam);
            // Each participant gets a fresh session, so a failure with one cannot carry over to
            // the next.
            SMTPMSG session(client, smtpConnectTimeoutMs);
            try {
                session.Send(bericht);
                log.WriteLine("GOED: Verzenden naar " + recipient(deelnemer));
            } catch (...) {
                log.WriteLine("FOUT: Verzenden naar " + recipient(deelnemer));
            }
            view.setStatusText("");
        }
    }
    view.setTrekEnabled(true);
}

} // namespace briefels
