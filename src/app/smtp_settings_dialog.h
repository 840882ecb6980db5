#pragma once

#include "lookup/settings_lookup.h"
#include "mail/mail_message.h"
#include "mailing/smtp_test_mailing.h"
#include "oauth/oauth_log_in.h"
#include "oauth/oauth_session.h"
#include "worker_thread_runner.h"

#include <memory>
#include <optional>

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace briefels {

struct AppState;
class ProgressLabel;

// The SMTP settings dialog: OK stores the fields as the settings, Annuleren
// leaves them, Test sends a message to the reply address with the fields as
// they stand. Whenever it closes, the shared SMTP client is set back to the
// stored settings.
class TForm2 final : public QDialog, private SmtpTestView {
    Q_OBJECT

public:
    explicit TForm2(AppState& state, QWidget* parent = nullptr);

    // The test message as the last test filled it in.
    const MailMessage& testMessage() const { return Bericht; }

    // Escape and the close box; with changes, they ask first.
    void reject() override;
    // Every way of closing (OK, Annuleren, the close box, Escape) ends here.
    void done(int result) override;

    // Where "Instellingen zoeken" asks beyond the table of providers.
    void setLookupServices(LookupServices services) { lookupServices_ = std::move(services); }
    // What opens the provider's sign-in page: the system's browser, or a test's.
    void setBrowser(OAuthSignIn::OpenBrowser browser) { openBrowser_ = std::move(browser); }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void createControls();
    void setLoginGroup(bool ticked);
    void setLoginColours(bool ticked);
    // The fields differ from the stored settings.
    bool hasChanges() const;
    void storeAndClose();
    void setTestButtonsEnabled(bool enabled) override;
    void setProgressText(const std::string& text) override;

    void FormActivate();
    void FormClose();
    void InloggenClick();
    void btnOkClick();
    void btnTestClick();
    void btnZoekenClick();
    void showLoginAdvice();
    void ViaProviderClick();
    void btnAanmeldenClick();
    void signInEnded(const OAuthProvider& provider, const std::string& user,
                     const OAuthResult& result);
    // The provider choice's note and button, after any change of the fields;
    // failure is what the last sign-in said, if it failed.
    void showSignIn(const std::string& failure = {});
    // The provider to sign in at for the server as typed.
    OAuthProvider signInProviderOfFields() const;
    // The sign-in for the account of the fields: this dialog's own, or the
    // stored one for the same account; else a new one without tokens when
    // make is set (Test then says to sign in), or none.
    OAuthLogIn* signInOfFields(bool make);
    // The fields as typed, for OK and Test alike.
    SmtpTestFields fields() const;
    // The password field is left empty on a stored password not yet read
    // from the keyring: OK keeps that one (putSmtpFields), Test reads it first.
    bool keepsStoredPassword() const;
    // While the keyring is asked, the note that shows says so.
    void showKeyringWait();

    AppState& state_;

    QLineEdit* Server;
    QLineEdit* Poort;
    QLineEdit* Antwoord;
    QCheckBox* Inloggen;
    QPushButton* btnTest;
    QPushButton* btnOk;
    QPushButton* btnAnnuleren;
    QGroupBox* GroupBox1;
    QLineEdit* Gebruiker;
    QLineEdit* Wachtwoord;
    ProgressLabel* progressLabel_;
    QPushButton* btnZoeken;
    QLabel* zoekUitslag;
    QLabel* inlogAdvies;
    QLabel* wachtwoordPlek;
    QCheckBox* InloggenViaProvider;
    QPushButton* btnAanmelden;
    QLabel* aanmeldStatus;
    MailMessage Bericht;
    LookupServices lookupServices_;
    OAuthSignIn::OpenBrowser openBrowser_;
    std::unique_ptr<OAuthSignIn> signIn_;              // while the browser step runs
    std::unique_ptr<OAuthLogIn> freshSignIn_;          // made in this dialog, stored on OK
    std::optional<KeyringGiveUpButton> keyringGiveUp_; // Annuleren
};

} // namespace briefels
