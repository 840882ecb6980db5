#include "smtp_settings_dialog.h"

#include "app_state.h"
#include "confirm_box.h"
#include "control_label.h"
#include "files/secret_texts.h"
#include "guarded_handler.h"
#include "lookup/lookup_texts.h"
#include "lookup/mail_providers.h"
#include "mail/smtp_configuration.h"
#include "oauth/sign_in_texts.h"
#include "oauth/stored_sign_in.h"
#include "progress_label.h"
#include "system_colours.h"
#include "text_helpers.h"
#include "user_message.h"
#include "worker_thread_runner.h"

#include <array>

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QUrl>

namespace briefels {

namespace {

constexpr int fieldHeight = 24;
constexpr int buttonHeight = 25;

QFont arial() {
    return QFont(QStringLiteral("Arial"));
}

std::string textOf(const QLineEdit* field) {
    return field->text().toStdString();
}

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* addNote(QWidget* parent, const QString& name, QRect place) {
    auto* note = new QLabel(parent);
    note->setObjectName(name);
    note->setFont(arial());
    note->setWordWrap(true);
    note->setGeometry(place);
    return note;
}

QLabel* addLabel(QWidget* parent, const QString& name, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(arial());
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setGeometry(left, top, label->sizeHint().width(), fieldHeight);
    return label;
}

QLineEdit* addField(QWidget* parent, const QString& name, const QString& hint, int left, int top,
                    int width) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setFont(arial());
    field->setToolTip(hint);
    field->setGeometry(left, top, width, fieldHeight);
    return field;
}

void setBaseColour(QLineEdit* field, const QColor& colour) {
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, colour);
    field->setPalette(palette);
}

} // namespace

TForm2::TForm2(AppState& state, QWidget* parent)
    : QDialog(parent), state_(state), openBrowser_([](const std::string& url) {
          QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
      }) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("SMTP instellingen"));
    setFixedSize(640, 445);
    createControls();
}

void TForm2::createControls() {
    QLabel* label = addLabel(this, QStringLiteral("Label1"), QStringLiteral("&Servernaam:"), 8, 48);
    Server = addField(this, QStringLiteral("Server"), QStringLiteral("SMTP servernaam van ISP"),
                      112, 48, 249);
    labelControl(*label, *Server);
    label = addLabel(this, QStringLiteral("Label2"), QStringLiteral("&Poort:"), 384, 48);
    Poort = addField(this, QStringLiteral("Poort"), QStringLiteral("TCP/IP poort voor SMTP"), 448,
                     48, 49);
    labelControl(*label, *Poort);
    addLabel(this, QStringLiteral("Label3"), QStringLiteral("(Standaard 25)"), 504, 48);
    label = addLabel(this, QStringLiteral("Label6"), QStringLiteral("&Antwoordadres:"), 8, 104);
    Antwoord = addField(this, QStringLiteral("Antwoord"),
                        QStringLiteral("E-mail adres voor onbestelbare post"), 144, 104, 353);
    labelControl(*label, *Antwoord);
    btnZoeken = new QPushButton(QStringLiteral("Instellingen &zoeken"), this);
    btnZoeken->setObjectName(QStringLiteral("btnZoeken"));
    btnZoeken->setFont(arial());
    btnZoeken->setToolTip(QStringLiteral("Server, poort en inloggen bij dit adres opzoeken"));
    btnZoeken->setGeometry(504, 104, 128, fieldHeight);
    connect(btnZoeken, &QPushButton::clicked, this, guardedHandler(this, &TForm2::btnZoekenClick));
    zoekUitslag = addNote(this, QStringLiteral("zoekUitslag"), QRect(144, 128, 488, 18));
    inlogAdvies = addNote(this, QStringLiteral("inlogAdvies"), QRect(344, 146, 288, 30));
    wachtwoordPlek = addNote(this, QStringLiteral("wachtwoordPlek"), QRect(48, 392, 529, 20));
    connect(Antwoord, &QLineEdit::textChanged, this,
            guardedHandler(this, &TForm2::showLoginAdvice));
    connect(Server, &QLineEdit::textChanged, this, guardedHandler(this, &TForm2::showLoginAdvice));

    Inloggen = new QCheckBox(QStringLiteral("&Gebruikersnaam en wachtwoord"), this);
    Inloggen->setObjectName(QStringLiteral("Inloggen"));
    Inloggen->setFont(arial());
    Inloggen->setToolTip(QStringLiteral("Speciale toegang tot de server"));
    Inloggen->setGeometry(48, 152, 289, fieldHeight);
    // On toggled, not clicked: the state set from code must run it too.
    connect(Inloggen, &QCheckBox::toggled, this, guardedHandler(this, &TForm2::InloggenClick));

    btnTest = new QPushButton(style()->standardIcon(QStyle::SP_ArrowRight), QStringLiteral("&Test"),
                              this);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    btnTest->setFont(arial());
    btnTest->setToolTip(QStringLiteral("Stuur een testberichtje"));
    btnTest->setGeometry(56, 352, 75, buttonHeight);
    connect(btnTest, &QPushButton::clicked, this, guardedHandler(this, &TForm2::btnTestClick));

    btnOk = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&OK"),
                            this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(496, 352, 75, buttonHeight);
    btnOk->setDefault(true);
    // An OK button ends the dialog after its handler, even after a failed one.
    connect(btnOk, &QPushButton::clicked, this, &TForm2::storeAndClose);

    // Leaves without a question: the button says what it does.
    btnAnnuleren = new QPushButton(QStringLiteral("Ann&uleren"), this);
    btnAnnuleren->setObjectName(QStringLiteral("btnAnnuleren"));
    btnAnnuleren->setGeometry(416, 352, 75, buttonHeight);
    connect(btnAnnuleren, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    // While the keyring is asked, it stops the waiting instead.
    keyringGiveUp_.emplace(*btnAnnuleren);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(48, 176, 529, 145);
    label =
        addLabel(GroupBox1, QStringLiteral("Label4"), QStringLiteral("Gebruikers&naam:"), 16, 32);
    Gebruiker = addField(GroupBox1, QStringLiteral("Gebruiker"),
                         QStringLiteral("Loginnaam op de server"), 152, 32, 337);
    labelControl(*label, *Gebruiker);
    label = addLabel(GroupBox1, QStringLiteral("Label5"), QStringLiteral("&Wachtwoord:"), 16, 88);
    Wachtwoord = addField(GroupBox1, QStringLiteral("Wachtwoord"),
                          QStringLiteral("Wachtwoord voor de server"), 152, 88, 337);
    labelControl(*label, *Wachtwoord);
    Wachtwoord->setEchoMode(QLineEdit::Password);
    Wachtwoord->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*"

    // The third way to log in, below the password's group, where the designed
    // dialog has nothing; its note takes the place of the password's.
    InloggenViaProvider =
        new QCheckBox(QStringLiteral("Inloggen via de website van de p&rovider"), this);
    InloggenViaProvider->setObjectName(QStringLiteral("InloggenViaProvider"));
    InloggenViaProvider->setFont(arial());
    InloggenViaProvider->setToolTip(QStringLiteral(
        "Inloggen op de eigen website van de provider, zonder wachtwoord in Briefels"));
    InloggenViaProvider->setGeometry(48, 324, 289, fieldHeight);
    connect(InloggenViaProvider, &QCheckBox::toggled, this,
            guardedHandler(this, &TForm2::ViaProviderClick));
    btnAanmelden = new QPushButton(QStringLiteral("&Inloggen\u2026"), this);
    btnAanmelden->setObjectName(QStringLiteral("btnAanmelden"));
    btnAanmelden->setFont(arial());
    btnAanmelden->setToolTip(QStringLiteral("De inlogpagina van de provider in de browser openen"));
    btnAanmelden->setGeometry(344, 324, 145, fieldHeight);
    connect(btnAanmelden, &QPushButton::clicked, this,
            guardedHandler(this, &TForm2::btnAanmeldenClick));
    aanmeldStatus = addNote(this, QStringLiteral("aanmeldStatus"), QRect(48, 380, 584, 62));
    connect(Antwoord, &QLineEdit::textChanged, this,
            [this] { runGuarded([this] { showSignIn(); }); });
    connect(Server, &QLineEdit::textChanged, this,
            [this] { runGuarded([this] { showSignIn(); }); });

    // Between Test and OK, where the designed dialog has nothing.
    progressLabel_ = new ProgressLabel(*this);
    progressLabel_->setFont(arial());
    progressLabel_->setGeometry(144, 352, 120, buttonHeight);

    // The log-in fields come last, after OK.
    const std::array<QWidget*, 12> tabOrder{
        Server,       Poort,   Antwoord, btnZoeken,    Inloggen,  InloggenViaProvider,
        btnAanmelden, btnTest, btnOk,    btnAnnuleren, Gebruiker, Wachtwoord};
    for (std::size_t i = 1; i < tabOrder.size(); ++i) {
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        runGuarded([this] { FormActivate(); });
    }
}

// An OK button ends the dialog after its handler, even after a failed one.
void TForm2::storeAndClose() {
    runGuarded([this] { btnOkClick(); });
    accept();
}

// Escape and the close box: what was typed is not thrown away without a question.
void TForm2::reject() {
    closeAskingToSave(
        this, hasChanges(), [this] { storeAndClose(); }, [this] { QDialog::reject(); });
}

bool TForm2::hasChanges() const {
    const Settings& settings = state_.settings;
    const bool inloggen = Inloggen->isChecked();
    return textOf(Server) != settings.smtpServernaam ||
           textOf(Poort) != IntToStr(settings.smtpPoort) ||
           textOf(Antwoord) != settings.smtpAntwoordadres || inloggen != settings.smtpInloggen ||
           (inloggen && (textOf(Gebruiker) != settings.smtpGebruikersNaam ||
                         textOf(Wachtwoord) != settings.smtpWachtwoord)) ||
           InloggenViaProvider->isChecked() != settings.smtpInloggenViaProvider ||
           (InloggenViaProvider->isChecked() && freshSignIn_ && freshSignIn_->signedIn());
}

void TForm2::done(int result) {
    runGuarded([this] { FormClose(); });
    QDialog::done(result);
}

void TForm2::setLoginGroup(bool ticked) {
    const Settings& settings = state_.settings;
    GroupBox1->setEnabled(ticked);
    setLoginColours(ticked);
    Gebruiker->setText(ticked ? qText(settings.smtpGebruikersNaam) : QString());
    Wachtwoord->setText(ticked ? qText(settings.smtpWachtwoord) : QString());
    // A stored password stays in the keyring until a log-in needs it.
    Wachtwoord->setPlaceholderText(ticked && storedPasswordUnread(settings)
                                       ? QStringLiteral("bewaard in de sleutelbos")
                                       : QString());
}

void TForm2::setLoginColours(bool ticked) {
    const QPalette theme = QApplication::palette(Gebruiker);
    const QColor colour =
        ticked ? theme.color(QPalette::Active, QPalette::Base) : inactiveBorderColour(theme);
    setBaseColour(Gebruiker, colour);
    setBaseColour(Wachtwoord, colour);
}

// The log-in fields' colours are set by hand, so they follow a change of theme by hand.
void TForm2::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        setLoginColours(Inloggen->isChecked());
    }
}

// While the test ran, the focus left the disabled Test button for the next
// field; it comes back, or the next keystroke would replace that field's text.
void TForm2::setTestButtonsEnabled(bool enabled) {
    btnOk->setEnabled(enabled);
    btnTest->setEnabled(enabled);
    if (enabled) {
        btnTest->setFocus();
    }
}

void TForm2::setProgressText(const std::string& text) {
    progressLabel_->setProgressText(text);
}

// Each showing starts from the stored settings: unconfirmed edits are gone.
void TForm2::FormActivate() {
    const Settings& settings = state_.settings;
    Server->setText(qText(settings.smtpServernaam));
    Poort->setText(qText(IntToStr(settings.smtpPoort)));
    Antwoord->setText(qText(settings.smtpAntwoordadres));
    Inloggen->setChecked(settings.smtpInloggen); // runs InloggenClick when the state changes
    setLoginGroup(Inloggen->isChecked());
    InloggenViaProvider->setChecked(settings.smtpInloggenViaProvider);
    showSignIn();
    zoekUitslag->clear();
    showLoginAdvice();
    // Only a stored password has a place.
    wachtwoordPlek->setText(
        settings.smtpInloggen ? qText(passwordPlaceText(settings.wachtwoordPlek)) : QString());
    Server->setFocus();
}

// The password stays in the settings only, not in a hidden dialog; a sign-in
// not confirmed with OK is gone, and so is a browser step still waiting.
void TForm2::FormClose() {
    Wachtwoord->clear();
    freshSignIn_.reset();
    if (signIn_) {
        signIn_->cancel();
    }
}

// One way to log in at a time.
void TForm2::InloggenClick() {
    if (Inloggen->isChecked()) {
        InloggenViaProvider->setChecked(false);
    }
    setLoginGroup(Inloggen->isChecked());
}

void TForm2::ViaProviderClick() {
    if (InloggenViaProvider->isChecked()) {
        Inloggen->setChecked(false);
    }
    showSignIn();
}

OAuthProvider TForm2::signInProviderOfFields() const {
    return signInProvider(state_.oauthProviders, {}, Trim(textOf(Server)));
}

void TForm2::showSignIn(const std::string& failure) {
    const bool chosen = InloggenViaProvider->isChecked();
    wachtwoordPlek->setVisible(!chosen);
    aanmeldStatus->setVisible(chosen);
    if (signIn_) {
        return; // the waiting text stays until the browser step ends
    }
    const OAuthProvider provider = signInProviderOfFields();
    const std::string account = Trim(textOf(Antwoord));
    btnAanmelden->setText(QStringLiteral("&Inloggen\u2026"));
    btnAanmelden->setEnabled(chosen && provider.registered() && !account.empty());
    if (!chosen) {
        aanmeldStatus->clear();
        return;
    }
    OAuthLogIn* const signIn = provider.registered() ? signInOfFields(false) : nullptr;
    const std::string state =
        signInStateText(provider, account, signIn != nullptr && signIn->signedIn());
    aanmeldStatus->setText(qText(failure.empty() ? state : failure + "\n" + state));
}

OAuthLogIn* TForm2::signInOfFields(bool make) {
    const OAuthProvider provider = signInProviderOfFields();
    const std::string user = Trim(textOf(Antwoord));
    const std::string account = oauthAccount(provider.id, user);
    if (freshSignIn_ &&
        oauthAccount(freshSignIn_->provider().id, freshSignIn_->user()) == account) {
        return freshSignIn_.get();
    }
    if (oauthAccount(state_.settings) == account) {
        return storedOAuthLogIn(state_);
    }
    if (!make) {
        return nullptr;
    }
    // Not signed in yet: sending says so.
    freshSignIn_ =
        std::make_unique<OAuthLogIn>(provider, user, std::make_unique<MemoryTokenStore>());
    return freshSignIn_.get();
}

// The provider's page opens in the browser; the dialog stays usable, and the
// same button stops the waiting.
void TForm2::btnAanmeldenClick() {
    if (signIn_) {
        signIn_->cancel();
        return;
    }
    const OAuthProvider provider = signInProviderOfFields();
    const std::string user = Trim(textOf(Antwoord));
    OAuthSignInLimits limits;
    limits.tokenRequest.trustFile = state_.smtpLimits.trustFile;
    signIn_ = std::make_unique<OAuthSignIn>(provider, limits);
    btnAanmelden->setText(QStringLiteral("Inloggen a&fbreken"));
    aanmeldStatus->setText(qText(signInWaitingText(provider)));
    // The account is the one the page was opened for, whatever is typed meanwhile.
    signIn_->start(user, openBrowser_, [this, provider, user](const OAuthResult& result) {
        runGuarded([&] { signInEnded(provider, user, result); });
    });
}

void TForm2::signInEnded(const OAuthProvider& provider, const std::string& user,
                         const OAuthResult& result) {
    // The flow is still on the stack that reports its end: it goes afterwards.
    const std::shared_ptr<OAuthSignIn> ended(std::move(signIn_));
    QTimer::singleShot(0, this, [ended] {});
    if (result.ok()) {
        freshSignIn_ =
            std::make_unique<OAuthLogIn>(provider, user, std::make_unique<MemoryTokenStore>());
        freshSignIn_->keep(result.tokens);
    }
    showSignIn(result.text);
}

void TForm2::showKeyringWait() {
    (InloggenViaProvider->isChecked() ? aanmeldStatus : wachtwoordPlek)
        ->setText(qText(keyringWaitText()));
}

// A secret the keyring did not take goes into the file; one sentence says so.
void TForm2::btnOkClick() {
    const std::string accountBefore = oauthAccount(state_.settings);
    putSmtpFields(fields(), state_.settings);
    showKeyringWait();
    const KeptInFileNote keptInFile;
    storeSmtpSettings(state_);
    keepSignIn(state_, accountBefore, std::move(freshSignIn_));
    if (keptInFile.kept()) {
        ShowMessage(keptInFileText(*keptInFile.kept()));
    }
}

void TForm2::showLoginAdvice() {
    inlogAdvies->setText(qText(loginAdvice(textOf(Antwoord), textOf(Server))));
}

// Fills the fields only: nothing is stored before OK.
void TForm2::btnZoekenClick() {
    const std::string address = textOf(Antwoord);
    std::optional<FoundSettings> found;
    btnZoeken->setEnabled(false);
    zoekUitslag->setText(QStringLiteral("Zoeken\u2026"));
    runOnWorkerThread([&] { found = lookUpSettings(address, lookupServices_); });
    btnZoeken->setEnabled(true);
    // An answer nobody signed may name another's server: the user decides, Nee first.
    if (found && isForeignServer(address, *found) &&
        !AskQuestion(foreignServerQuestion(address, *found), "Ja", "Nee")) {
        zoekUitslag->setText(qText(foreignServerDeclinedText(*found)));
        return;
    }
    zoekUitslag->setText(qText(lookupOutcomeText(address, found)));
    if (!found) {
        return;
    }
    Server->setText(qText(found->server));
    Poort->setText(qText(IntToStr(found->port)));
    // The sign-in where this copy can sign in there, or where nothing else
    // works (the note then says why not); else the (app) password.
    const bool signIn =
        found->login == LoginKind::OAuth2 &&
        (signInProvider(state_.oauthProviders, found->oauthProvider, found->server).registered() ||
         !takesPassword(*found));
    if (found->login == LoginKind::None) {
        Inloggen->setChecked(false);
        InloggenViaProvider->setChecked(false);
    } else if (signIn) {
        InloggenViaProvider->setChecked(true);
    } else if (takesPassword(*found)) {
        Inloggen->setChecked(true);
    }
}

SmtpTestFields TForm2::fields() const {
    return SmtpTestFields{
        .server = textOf(Server),
        .poort = textOf(Poort),
        .antwoord = textOf(Antwoord),
        .inloggen = Inloggen->isChecked(),
        .gebruiker = textOf(Gebruiker),
        .wachtwoord = WipedText(textOf(Wachtwoord)),
        .viaProvider = InloggenViaProvider->isChecked(),
        .provider = signInProviderOfFields().id,
    };
}

bool TForm2::keepsStoredPassword() const {
    return Inloggen->isChecked() && storedPasswordUnread(state_.settings) &&
           Wachtwoord->text().isEmpty();
}

void TForm2::btnTestClick() {
    if (keepsStoredPassword()) {
        showKeyringWait();
        struct ShowPlaceAtEnd {
            TForm2& dialog;
            ~ShowPlaceAtEnd() {
                dialog.wachtwoordPlek->setText(
                    qText(passwordPlaceText(dialog.state_.settings.wachtwoordPlek)));
            }
        } const showPlaceAtEnd{*this};
        readStoredPassword(state_);
        Wachtwoord->setText(qText(state_.settings.smtpWachtwoord));
    }
    const SmtpTestFields typed = fields();
    // A sign-in the provider refused is gone: the note says so, however the test ends.
    struct ShowSignInAtEnd {
        TForm2& dialog;
        ~ShowSignInAtEnd() {
            runGuarded([this] { dialog.showSignIn(); });
        }
    } const showSignInAtEnd{*this};
    sendSmtpTestMessage(state_.files, state_.smtpLimits, typed,
                        typed.viaProvider ? signInOfFields(true) : nullptr, Bericht, *this);
}

} // namespace briefels
