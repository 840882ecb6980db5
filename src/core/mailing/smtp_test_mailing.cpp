/*
 * Sends one SMTP test message with the dialog's unsaved field values, and copies those fields into
 * Settings by the same rule that OK uses. sendSmtpTestMessage checks the trimmed reply address and
 * server and disables OK and Test. It then builds a temporary Settings from the fields and runs
 * SmtpTestMailing, a one-message Mailing, through sendMailing. Two scope guards enable the buttons
 * and wipe the temporary password however the call ends, also when a failed send is passed on as
 * an Exception.
 */
#include "mailing/smtp_test_mailing.h"

#include "files/app_files.h"
#include "files/log_file.h"
#include "files/settings.h"
#include "mail/smtp_configuration.h"
#include "mail/wiped_text.h"
#include "mailing/mailing.h"
#include "mailing/smtp_test_message.h"
#include "text_helpers.h"
#include "user_message.h"

namespace briefels {

namespace {

class SmtpTestMailing final : public Mailing {
public:
    // port_ is the typed port read as a number, or standaardPoort when it does not read as one.
    // server_ and reply_ are trimmed once here and used by both the checks and the log entries.
    SmtpTestMailing(const SmtpTestFields& fields, SmtpTestView& view)
        : fields_(fields), view_(view), server_(Trim(fields.server)), reply_(Trim(fields.antwoord)),
          port_(StrToIntDef(fields.poort, standaardPoort)) {}

    const std::string& server() const { return server_; }
    const std::string& reply() const { return reply_; }

    std::size_t count() const override { return 1; }

    std::unique_ptr<IFILE> compose(std::size_t /*i*/, MailMessage& bericht) override {
        // The recipient is the reply address as typed, blanks and all.
        composeSmtpTestMessage(bericht, server_, port_, reply_, fields_.antwoord);
        return nullptr;
    }

    std::string sentEntry(std::size_t /*i*/) const override {
        return "GOED: Testbericht via " + server_ + " naar " + reply_ + " is gestuurd";
    }
    std::string failedEntry(std::size_t /*i*/) const override {
        return "FOUT: Testbericht via " + server_ + " naar " + reply_ + " is NIET gestuurd";
    }
    Failures failures() const override { return Failures::logAndPassOn; }

    // Runs only on success. The buttons are enabled here already, and enableAtEnd enables them
    // again later.
    void sent(std::size_t /*i*/) override {
        ShowMessage("Het testbericht is via server " + server_ + " verzonden naar " + reply_);
        view_.setTestButtonsEnabled(true);
    }
    void failing(std::size_t /*i*/) override { view_.setTestButtonsEnabled(true); }

private:
    const SmtpTestFields& fields_;
    SmtpTestView& view_;
    const std::string server_;
    const std::string reply_;
    const int port_;
};

} // namespace

void putSmtpFields(const SmtpTestFields& fields, Settings& settings) {
    settings.smtpServernaam = Trim(fields.server);
    settings.smtpPoort = StrToIntDef(fields.poort, standaardPoort);
    settings.smtpAntwoordadres = fields.antwoord;
    settings.smtpInloggen = fields.inloggen;
    // User name and password are emptied when log-in is off, so a test without log-in never
    // carries credentials from the fields.
    settings.smtpGebruikersNaam = fields.inloggen ? fields.gebruiker : std::string();
    settings.smtpWachtwoord = fields.inloggen ? fields.wachtwoord.text() : std::string();
    settings.smtpInloggenViaProvider = fields.viaProvider;
    settings.smtpProvider = fields.viaProvider ? fields.provider : std::string();
}

void sendSmtpTestMessage(const AppFiles& files, const SmtpLimits& limits,
                         const SmtpTestFields& fields, OAuthLogIn* signIn, MailMessage& bericht,
                         SmtpTestView& view) {
    SmtpTestMailing mailing(fields, view);
    if (mailing.reply().empty()) {
        ShowMessage("Het antwoordadres moet ingevuld zijn");
        return;
    }
    if (mailing.server().empty()) {
        ShowMessage("De SMTP servernaam moet ingevuld zijn");
        return;
    }

    LOGFILE log(files.logFile());
    view.setTestButtonsEnabled(false);
    // Whatever else ends the test, the dialog must not be left without OK and Test.
    struct EnableAtEnd {
        SmtpTestView& view;
        ~EnableAtEnd() { view.setTestButtonsEnabled(true); }
    } const enableAtEnd{view};

    // A fresh Settings, not the stored one: the test uses the fields as typed without saving them.
    Settings settings;
    putSmtpFields(fields, settings);
    // The password of the fields lives here only as long as the test.
    struct WipeAtEnd {
        Settings& settings;
        ~WipeAtEnd() { wipe(settings.smtpWachtwoord); }
    } const wipeAtEnd{settings};
    std::vector<MessageResult> results;
    sendMailing(mailing, bericht,
                MailServer{settings, limits, fields.viaProvider ? signIn : nullptr}, log, view,
                results);
}

} // namespace briefels
