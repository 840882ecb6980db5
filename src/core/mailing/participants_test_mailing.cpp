/*
 * Sends a test message to each participant of a list through the shared sendMailing loop.
 * sendParticipantTestMessages checks the settings and the list and asks the user first. It then
 * builds a ParticipantsTestMailing, which fits the list to the Mailing interface: one message per
 * participant, composed by composeParticipantTestMessage, with GOED and FOUT log entries. The view
 * is both the progress display and the owner of the editor's test buttons. Once switched off, the
 * buttons are switched on again on every way out, normal or thrown.
 */
#include "mailing/participants_test_mailing.h"

#include "app_state.h"
#include "files/log_file.h"
#include "mailing/mailing.h"
#include "mailing/participant_test_message.h"
#include "oauth/stored_sign_in.h"
#include "text_helpers.h"
#include "user_message.h"

namespace briefels {

namespace {

class ParticipantsTestMailing final : public Mailing {
public:
    ParticipantsTestMailing(const DeelnemerLijst& deelnemers, const std::string& antwoordadres,
                            ParticipantsTestView& view)
        : deelnemers_(deelnemers), antwoordadres_(antwoordadres), view_(view) {}

    std::size_t count() const override { return deelnemers_.size(); }

    // No template file is read for a test message, so nothing has to stay open during the session.
    std::unique_ptr<IFILE> compose(std::size_t i, MailMessage& bericht) override {
        composeParticipantTestMessage(bericht, deelnemers_[i], antwoordadres_);
        return nullptr;
    }

    std::string sentEntry(std::size_t i) const override {
        return "GOED: Testbericht naar " + naamEnAdres(deelnemers_[i]) + " verzonden";
    }
    std::string failedEntry(std::size_t i) const override {
        return "FOUT: Testbericht naar " + naamEnAdres(deelnemers_[i]) + " NIET verzonden";
    }

    // On a failed message the status is cleared and OK and Test are enabled again. With the
    // default failure mode, the remaining participants are still sent.
    void failing(std::size_t /*i*/) override {
        view_.setStatusText("");
        view_.setTestButtonsEnabled(true);
    }

private:
    // These are references only: the list, the reply address and the view must outlive the
    // mailing, which lives inside sendParticipantTestMessages.
    const DeelnemerLijst& deelnemers_;
    const std::string& antwoordadres_;
    ParticipantsTestView& view_;
};

} // namespace

void sendParticipantTestMessages(AppState& state, const DeelnemerLijst& deelnemers,
                                 MailMessage& bericht, ParticipantsTestView& view) {
    const Settings& settings = state.settings;
    if (Trim(settings.smtpAntwoordadres).empty()) {
        ShowMessage("Het antwoordadres ontbreekt bij SMTP instellingen");
        return;
    }
    if (Trim(settings.smtpServernaam).empty()) {
        ShowMessage("De servernaam ontbreekt bij SMTP instellingen");
        return;
    }
    if (deelnemers.size() < minimumDeelnemers) {
        ShowMessage("Onvoldoende deelnemers voor een briefels trekking");
        return;
    }
    if (!AskQuestion("Er gaat nu een testbericht naar alle " + std::to_string(deelnemers.size()) +
                         " deelnemers. Testberichten versturen?",
                     "Ja", "Nee")) {
        return;
    }
    readStoredPassword(state);
    LOGFILE log(state.files.logFile());
    view.setTestButtonsEnabled(false);
    try {
        view.setStatusText("Bezig met het verzenden van testberichten");
        ParticipantsTestMailing mailing(deelnemers, settings.smtpAntwoordadres, view);
        std::vector<MessageResult> results;
        // results is filled but not read here; how each message went is in the log.
        sendMailing(mailing, bericht,
                    MailServer{settings, state.smtpLimits, storedOAuthLogIn(state)}, log, view,
                    results);
        view.setStatusText("");
        ShowMessage("Alle deelnemers zijn afgehandeld");
        view.setTestButtonsEnabled(true);
    } catch (...) {
        // A log that cannot be written ends the run; the editor must stay usable.
        view.setTestButtonsEnabled(true);
        throw;
    }
}

} // namespace briefels
