/*
 * Works the SMTP settings dialog as a user would, against local test servers, and checks what is
 * shown, sent, logged and stored. start builds a fresh program from a settings text. withDialog
 * queues an action and opens the dialog from its menu item; the action wraps the shown dialog in
 * Form, works it through real key and mouse events, and must close it itself. Many tests hook the
 * message recorder's onMessage to see the dialog's state while a box is up. Lookup services and
 * the browser are swapped in on the dialog, and OAuth test servers stand in for providers.
 * Settings are checked both in memory and in the file, to show that only OK stores anything and
 * that the password and tokens never appear in the clear.
 */
#include "browser_sign_in.h"
#include "dark_theme.h"
#include "files/settings.h"
#include "find_child.h"
#include "log_entries.h"
#include "oauth/token_store.h"
#include "oauth_test_server.h"
#include "program_under_test.h"
#include "smtp_test_server.h"
#include "stalled_port.h"
#include "system_colours.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using test::child;

using Texts = std::vector<std::string>;
using Entry = test::MessageRecorder::Entry;
using Options = test::SmtpServerOptions;

// Stored elsewhere than any test server, so that a test's values in the
// client are told apart from the stored ones.
const std::string storedSmtp = "[Smtp]\nServernaam=smtp.example.org\nPoort=587\n"
                               "Antwoordadres=sint@example.org\n";
// A distinctive value, so searching the settings or log file for it cannot match anything else.
const std::string password = "geheim-Wachtwoord-42";

// The password goes in scrambled, as the program itself stores it, so the dialog must unscramble
// it to show it.
std::string storedLogin(const std::string& user, const std::string& secret) {
    return storedSmtp + "Inloggen=1\nGebruikersNaam=" + user +
           "\nWachtwoord=" + scramblePassword(secret) + "\n";
}

// The dialog's controls, worked as a user works them.
struct Form {
    // The references are bound once, from the dialog being shown. A Form is built inside the
    // dialog callback and lives no longer than that call.
    explicit Form(QWidget& shown)
        : dialog(shown), Server(child<QLineEdit>(shown, "Server")),
          Poort(child<QLineEdit>(shown, "Poort")), Antwoord(child<QLineEdit>(shown, "Antwoord")),
          Inloggen(child<QCheckBox>(shown, "Inloggen")),
          btnTest(child<QPushButton>(shown, "btnTest")), btnOk(child<QPushButton>(shown, "btnOk")),
          GroupBox1(child<QGroupBox>(shown, "GroupBox1")),
          Gebruiker(child<QLineEdit>(shown, "Gebruiker")),
          Wachtwoord(child<QLineEdit>(shown, "Wachtwoord")) {}

    // Replaces the field's text by typing.
    static void type(QLineEdit& field, const std::string& text) {
        // Select all, delete, then type: the text changes through key events, as a user's would,
        // not through setText. Any handler for user edits therefore runs.
        QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&field, Qt::Key_Delete);
        QTest::keyClicks(&field, QString::fromStdString(text));
    }
    void fill(const std::string& server, const std::string& poort, const std::string& antwoord) {
        type(Server, server);
        type(Poort, poort);
        type(Antwoord, antwoord);
    }
    void clickInloggen() {
        // A point six pixels from the left, at half the height: it lies inside the checkbox
        // however wide its label is.
        QTest::mouseClick(&Inloggen, Qt::LeftButton, {}, QPoint(6, Inloggen.height() / 2));
    }
    void clickTest() { QTest::mouseClick(&btnTest, Qt::LeftButton); }
    void clickOk() { QTest::mouseClick(&btnOk, Qt::LeftButton); }
    // Leaves without storing and without a question.
    void cancel() {
        // A plain cancel: unlike closing with the close box or Escape after edits, it asks nothing
        // (see the closing test).
        QTest::mouseClick(&child<QPushButton>(dialog, "btnAnnuleren"), Qt::LeftButton);
    }
    // Not opposites: with only one of the two buttons on, both buttonsEnabled and buttonsDisabled
    // return false.
    bool buttonsEnabled() const { return btnOk.isEnabled() && btnTest.isEnabled(); }
    bool buttonsDisabled() const { return !btnOk.isEnabled() && !btnTest.isEnabled(); }

    static std::string text(const QLineEdit& field) { return field.text().toStdString(); }

    QWidget& dialog;
    QLineEdit& Server;
    QLineEdit& Poort;
    QLineEdit& Antwoord;
    QCheckBox& Inloggen;
    QPushButton& btnTest;
    QPushButton& btnOk;
    QGroupBox& GroupBox1;
    QLineEdit& Gebruiker;
    QLineEdit& Wachtwoord;
};

// Each test drives one program at a time, built anew by start. Tests that loop over cases call
// start again for each case.
class SmtpSettingsDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::useSmtpLibrary(); }

    // An empty text: no settings file. Without a reply address the start-up
    // shows its reminder first.
    void start(const std::string& iniFile, const SmtpLimits& limits = {},
               const std::string& executable = "briefels") {
        // Reset first, so the old program's destructor has run before the new one is built;
        // make_unique alone would build the new one while the old still lived.
        program.reset(); // one recorder and one dialog driver at a time
        program = std::make_unique<test::ProgramUnderTest>(limits, executable);
        // An empty text writes no file at all, so the program starts without any settings.
        if (!iniFile.empty()) {
            test::writeFile(program->state.files.settingsFile(), iniFile);
        }
        // Any settings text without Antwoordadres gets a reminder at start-up, including "" and
        // "[Debug]\nLogging=1\n". Its acceptance is queued before start().
        if (iniFile.find("Antwoordadres=") == std::string::npos) {
            program->dialogs.expectAndAccept();
        }
        program->start();
        // Nothing queued is left over, so the next dialog step cannot be taken by the reminder.
        ASSERT_EQ(program->dialogs.pendingSteps(), 0u);
    }

    // Opens the dialog with its menu item (Ctrl+S) and works it while it is
    // shown; act ends by closing it. Returns once the dialog has closed.
    void withDialog(const std::function<void(Form&)>& act) {
        // The step runs while the dialog is shown. The trigger returns only after the dialog has
        // closed, so the checks below see the state after closing.
        program->dialogs.expect([act](QWidget& dialog) {
            Form form(dialog);
            act(form);
        });
        program->trigger("smtp");
        EXPECT_EQ(program->dialogs.pendingSteps(), 0u);
        EXPECT_TRUE(program->dialogs.forgotten().empty());
        // The dialog is only hidden, not destroyed, so dialog() still finds it after closing.
        EXPECT_FALSE(dialog().isVisible());
    }

    // Finds the settings dialog by object name among the main window's children; it is the same
    // object on every opening.
    TForm2& dialog() { return *program->window().findChild<TForm2*>(QStringLiteral("Form2")); }
    // The password field of the hidden dialog.
    std::string passwordField() {
        return dialog().findChild<QLineEdit*>(QStringLiteral("Wachtwoord"))->text().toStdString();
    }
    // In-memory settings. settingsFile() below reads what was actually written to disk.
    const Settings& settings() { return program->state.settings; }
    std::string settingsFile() { return test::readFile(program->state.files.settingsFile()); }

    Texts logTexts() { return test::logEntries(program->state.files.logFile()); }

    std::unique_ptr<test::ProgramUnderTest> program;
};

// Width 0 means the width is not checked. inGroup picks the expected parent widget. arial is
// compared with whether the font family is exactly Arial.
TEST_F(SmtpSettingsDialogTest, ControlsHaveTheirTextsHintsPlacesAndFonts) {
    start(storedSmtp);
    struct Place {
        const char* name;
        const char* text;
        const char* hint;
        bool inGroup; // placed in the group, else in the dialog
        int left, top, width;
        bool arial;
    };
    const Place places[] = {
        {"Label1", "&Servernaam:", "", false, 8, 48, 0, true},
        {"Server", "", "SMTP servernaam van ISP", false, 112, 48, 249, true},
        {"Label2", "&Poort:", "", false, 384, 48, 0, true},
        {"Poort", "", "TCP/IP poort voor SMTP", false, 448, 48, 49, true},
        {"Label3", "(Standaard 25)", "", false, 504, 48, 0, true},
        {"Label6", "&Antwoordadres:", "", false, 8, 104, 0, true},
        {"Antwoord", "", "E-mail adres voor onbestelbare post", false, 144, 104, 353, true},
        {"btnZoeken", "Instellingen &zoeken", "Server, poort en inloggen bij dit adres opzoeken",
         false, 504, 104, 128, true},
        {"Inloggen", "&Gebruikersnaam en wachtwoord", "Speciale toegang tot de server", false, 48,
         152, 289, true},
        {"btnTest", "&Test", "Stuur een testberichtje", false, 56, 352, 75, true},
        {"btnOk", "&OK", "", false, 496, 352, 75, false},
        {"btnAnnuleren", "Ann&uleren", "", false, 416, 352, 75, false},
        {"GroupBox1", "", "", false, 48, 176, 529, false},
        {"Label4", "Gebruikers&naam:", "", true, 16, 32, 0, true},
        {"Gebruiker", "", "Loginnaam op de server", true, 152, 32, 337, true},
        {"Label5", "&Wachtwoord:", "", true, 16, 88, 0, true},
        {"Wachtwoord", "", "Wachtwoord voor de server", true, 152, 88, 337, true},
        {"InloggenViaProvider", "Inloggen via de website van de p&rovider",
         "Inloggen op de eigen website van de provider, zonder wachtwoord in Briefels", false, 48,
         324, 289, true},
        {"btnAanmelden", "&Inloggen\u2026", "De inlogpagina van de provider in de browser openen",
         false, 344, 324, 145, true},
        {"aanmeldStatus", "", "", false, 48, 380, 584, true},
    };
    withDialog([&](Form& form) {
        EXPECT_EQ(form.dialog.windowTitle(), QStringLiteral("SMTP instellingen"));
        // The dialog's size is fixed: 640 × 445.
        EXPECT_EQ(form.dialog.size(), QSize(640, 445));
        for (const Place& place : places) {
            SCOPED_TRACE(place.name);
            auto& control = child<QWidget>(form.dialog, place.name);
            EXPECT_EQ(control.parentWidget(),
                      place.inGroup ? &form.GroupBox1 : static_cast<QWidget*>(&form.dialog));
            EXPECT_EQ(control.pos(), QPoint(place.left, place.top));
            // Positions are relative to the parent, so group members such as Label4 sit at 16, 32
            // inside GroupBox1.
            if (place.width > 0) {
                EXPECT_EQ(control.width(), place.width);
            }
            EXPECT_EQ(control.toolTip().toStdString(), place.hint);
            // Text is compared only for labels and buttons; the line edits' text entries are empty
            // and not used.
            if (auto* label = qobject_cast<QLabel*>(&control)) {
                EXPECT_EQ(label->text().toStdString(), place.text);
            } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
                EXPECT_EQ(button->text().toStdString(), place.text);
            }
            EXPECT_EQ(control.font().family() == QStringLiteral("Arial"), place.arial);
        }
        EXPECT_EQ(form.GroupBox1.height(), 145);
        EXPECT_TRUE(form.GroupBox1.title().isEmpty());
        EXPECT_TRUE(form.btnOk.isDefault());
        EXPECT_FALSE(form.btnTest.icon().isNull());
        form.cancel();
    });
}

TEST_F(SmtpSettingsDialogTest, TabRunsThroughTheLogInFieldsLast) {
    start(storedLogin("sint", password));
    withDialog([&](Form& form) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form.dialog));
        std::vector<std::string> order;
        // Records the focus, then presses Tab, twelve times; the twelfth name, Server again, shows
        // the order wraps around.
        for (int i = 0; i < 12; ++i) {
            order.push_back(QApplication::focusWidget()->objectName().toStdString());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // The sign-in button is off while the password is the way to log in.
        EXPECT_EQ(order, (Texts{"Server", "Poort", "Antwoord", "btnZoeken", "Inloggen",
                                "InloggenViaProvider", "btnTest", "btnOk", "btnAnnuleren",
                                "Gebruiker", "Wachtwoord", "Server"}));
        form.cancel();
    });
}

TEST_F(SmtpSettingsDialogTest, ShowingTakesTheStoredSettingsAndFocusesTheServer) {
    // The two colours must differ, or the checks on enabled and unused fields below could not tell
    // them apart.
    const QColor window = QApplication::palette().color(QPalette::Base);
    const QColor inactiveBorder = inactiveBorderColour(QApplication::palette());
    ASSERT_NE(inactiveBorder, window);
    start(storedLogin("sint", password));
    withDialog([&](Form& form) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form.dialog));
        EXPECT_EQ(QApplication::focusWidget(), &form.Server);
        EXPECT_EQ(Form::text(form.Server), "smtp.example.org");
        EXPECT_EQ(Form::text(form.Poort), "587");
        EXPECT_EQ(Form::text(form.Antwoord), "sint@example.org");
        EXPECT_TRUE(form.Inloggen.isChecked());
        EXPECT_TRUE(form.GroupBox1.isEnabled());
        EXPECT_EQ(Form::text(form.Gebruiker), "sint");
        EXPECT_EQ(Form::text(form.Wachtwoord), password);
        EXPECT_EQ(form.Wachtwoord.echoMode(), QLineEdit::Password);
        // Password echo: one star per character of the stored password.
        EXPECT_EQ(form.Wachtwoord.displayText(), QString(int(password.size()), u'*'));
        EXPECT_EQ(form.Gebruiker.palette().color(QPalette::Base), window);
        EXPECT_EQ(form.Wachtwoord.palette().color(QPalette::Base), window);

        form.clickInloggen(); // clearing the box empties and greys the log-in fields
        EXPECT_FALSE(form.GroupBox1.isEnabled());
        EXPECT_EQ(Form::text(form.Gebruiker), "");
        EXPECT_EQ(Form::text(form.Wachtwoord), "");
        // An unused log-in field takes the inactive border colour as its background, not the
        // window's base colour.
        EXPECT_EQ(form.Gebruiker.palette().color(QPalette::Base), inactiveBorder);
        EXPECT_EQ(form.Wachtwoord.palette().color(QPalette::Base), inactiveBorder);
        form.cancel();
    });

    // Stored without log-in: the box starts clear, so only the showing sets the group.
    start(storedSmtp + "GebruikersNaam=sint\n");
    withDialog([&](Form& form) {
        EXPECT_FALSE(form.Inloggen.isChecked());
        EXPECT_FALSE(form.GroupBox1.isEnabled());
        EXPECT_EQ(Form::text(form.Gebruiker), "");
        EXPECT_EQ(form.Gebruiker.palette().color(QPalette::Base), inactiveBorder);
        QTest::keyClicks(&form.Gebruiker, "ander"); // a disabled field takes no typing
        EXPECT_EQ(Form::text(form.Gebruiker), "");
        form.cancel();
    });
}

// A field with its whole text selected would lose it to the next keystroke.
TEST_F(SmtpSettingsDialogTest, AfterTheTestTheFocusIsBackOnTheTestButton) {
    test::SmtpTestServer server;
    start(storedSmtp);
    withDialog([&](Form& form) {
        form.fill("127.0.0.1", std::to_string(server.port()), "sint@example.org");
        form.clickTest();
        ASSERT_EQ(program->messages.entries().size(), 1u);
        EXPECT_EQ(QApplication::focusWidget(), &form.btnTest);
        // Focus on the button: a typed 7 changes no field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
        EXPECT_EQ(Form::text(form.Poort), std::to_string(server.port()));
        EXPECT_EQ(Form::text(form.Server), "127.0.0.1");
        form.cancel();
    });
}

TEST_F(SmtpSettingsDialogTest, UnusedLogInFieldsStayReadableOnADarkTheme) {
    start(storedSmtp);
    withDialog([&](Form& form) {
        const auto base = [](const QLineEdit& field) {
            return field.palette().color(QPalette::Base);
        };
        // Under the default theme an unused field is light, over 200.
        const QColor lightUnused = base(form.Gebruiker);
        EXPECT_GT(test::lightness(lightUnused), 200);
        {
            test::DarkTheme dark; // the theme changes while the dialog is open
            // The unused colour follows the theme: dark under the dark theme, but still different
            // from the palette's base colour.
            EXPECT_LT(test::lightness(base(form.Gebruiker)), 100);
            EXPECT_LT(test::lightness(base(form.Wachtwoord)), 100);
            EXPECT_NE(base(form.Gebruiker), QApplication::palette().color(QPalette::Base));
            form.clickInloggen();
            // A ticked box gives the field the theme's normal base colour, with light text on it.
            EXPECT_EQ(base(form.Gebruiker), QApplication::palette().color(QPalette::Base));
            EXPECT_GT(test::lightness(form.Gebruiker.palette().color(QPalette::Text)), 150);
            // Unticked again, so the field is unused when the theme is restored.
            form.clickInloggen();
        }
        // With the theme restored, the unused colour is the light one from before.
        EXPECT_EQ(base(form.Gebruiker), lightUnused);
        form.cancel();
    });
}

TEST_F(SmtpSettingsDialogTest, TickingTheBoxAgainShowsTheStoredLogInNotTheTypedOne) {
    start(storedLogin("sint", password));
    withDialog([&](Form& form) {
        // Typed but never stored: unticking drops the typed values, and ticking again reloads the
        // settings, not the typing.
        Form::type(form.Gebruiker, "ander");
        Form::type(form.Wachtwoord, "anders");
        form.clickInloggen();
        form.clickInloggen();
        EXPECT_TRUE(form.Inloggen.isChecked());
        EXPECT_TRUE(form.GroupBox1.isEnabled());
        EXPECT_EQ(Form::text(form.Gebruiker), "sint");
        EXPECT_EQ(Form::text(form.Wachtwoord), password);
        form.cancel();
    });
}

TEST_F(SmtpSettingsDialogTest, EditsWithoutOkAreGoneAndNoPasswordStaysBehind) {
    start(storedLogin("sint", password));
    const std::string fileBefore = settingsFile();
    // Queues a click on btnNee in the question box that the closings below trigger.
    const auto answerNee = [this] {
        program->dialogs.expect([](QWidget& box) {
            QTest::mouseClick(&child<QPushButton>(box, "btnNee"), Qt::LeftButton);
        });
    };
    // Closed with the close box and with Escape, both answering "Nee" to the
    // question about the changes, and with Annuleren.
    const std::function<void(Form&)> closings[] = {[&](Form& form) {
                                                       answerNee();
                                                       form.dialog.close();
                                                   },
                                                   [&](Form& form) {
                                                       answerNee();
                                                       QTest::keyClick(&form.Antwoord,
                                                                       Qt::Key_Escape);
                                                   },
                                                   [](Form& form) { form.cancel(); }};
    // Each closing gets the same edits. The dialog is then opened again to show that the stored
    // values came back.
    for (const auto& closeIt : closings) {
        withDialog([&](Form& form) {
            // Edits on every kind of control, so the question about changes has something to ask
            // about.
            form.fill("andere.example.org", "2525", "ander@example.org");
            Form::type(form.Gebruiker, "ander");
            form.clickInloggen();
            // The focus is put in a field first, so Escape and the close box act from a focused
            // field.
            QTest::mouseClick(&form.Antwoord, Qt::LeftButton);
            ASSERT_EQ(QApplication::focusWidget(), &form.Antwoord);
            closeIt(form);
        });
        EXPECT_EQ(passwordField(), ""); // the settings hold it, the hidden dialog does not

        withDialog([&](Form& form) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form.dialog));
            EXPECT_EQ(QApplication::focusWidget(), &form.Server);
            EXPECT_EQ(Form::text(form.Server), "smtp.example.org");
            EXPECT_EQ(Form::text(form.Poort), "587");
            EXPECT_EQ(Form::text(form.Antwoord), "sint@example.org");
            EXPECT_TRUE(form.Inloggen.isChecked());
            EXPECT_EQ(Form::text(form.Gebruiker), "sint");
            EXPECT_EQ(Form::text(form.Wachtwoord), password);
            form.cancel();
        });
    }
    EXPECT_EQ(settings().smtpServernaam, "smtp.example.org");
    // Three closings, and the file is byte for byte the same as before.
    EXPECT_EQ(settingsFile(), fileBefore);
    EXPECT_TRUE(program->messages.entries().empty());
}

// The server is trimmed as Test trims it: a blank typed after it cannot make every lot fail later.
TEST_F(SmtpSettingsDialogTest, OkStoresTheFieldsAsTypedButTheServerTrimmed) {
    // No Antwoordadres, so start accepts the reminder; the file starts with the [Debug] section
    // and [Smtp] is appended after it.
    start("[Debug]\nLogging=1\n");
    withDialog([&](Form& form) {
        form.fill("  mail.example.org ", "465", " sint@example.org  ");
        form.clickInloggen();
        Form::type(form.Gebruiker, " sint ");
        Form::type(form.Wachtwoord, password);
        QTest::keyClick(&form.Wachtwoord, Qt::Key_Return); // Enter presses OK
    });
    EXPECT_EQ(settings().smtpServernaam, "mail.example.org");
    EXPECT_EQ(settings().smtpPoort, 465);
    // The reply address keeps its blanks exactly as typed; only the server is trimmed.
    EXPECT_EQ(settings().smtpAntwoordadres, " sint@example.org  ");
    EXPECT_TRUE(settings().smtpInloggen);
    EXPECT_EQ(settings().smtpGebruikersNaam, " sint ");
    EXPECT_EQ(settings().smtpWachtwoord, password);
    // In quotes, so the blanks read back; the server is trimmed.
    EXPECT_EQ(settingsFile(), "[Debug]\nLogging=1\n[Smtp]\nServernaam=mail.example.org\n"
                              "Poort=465\nAntwoordadres=\" sint@example.org  \"\nInloggen=1\n"
                              "GebruikersNaam=\" sint \"\nWachtwoord=" +
                                  scramblePassword(password) + "\n");
    // The file holds only the scrambled form, never the plain password.
    EXPECT_EQ(settingsFile().find(password), std::string::npos);
    // After OK the hidden dialog's password field is emptied too.
    EXPECT_EQ(passwordField(), "");
    EXPECT_TRUE(program->messages.entries().empty());
}

TEST_F(SmtpSettingsDialogTest, SearchingFillsTheFieldsAndStoresNothingBeforeOk) {
    start(storedSmtp);
    const std::string fileBefore = settingsFile();
    withDialog([&](Form& form) {
        auto& outcome = child<QLabel>(form.dialog, "zoekUitslag");
        auto& advice = child<QLabel>(form.dialog, "inlogAdvies");
        // The wachtwoordPlek label is empty while no password advice applies.
        EXPECT_EQ(child<QLabel>(form.dialog, "wachtwoordPlek").text(), QString()); // no password
        EXPECT_EQ(advice.text(), QString());

        Form::type(form.Antwoord, "sint@yahoo.com");
        // The advice follows the typed address right away, before Zoeken is clicked.
        EXPECT_EQ(advice.text().toStdString(),
                  "Yahoo: een app-wachtwoord, niet uw gewone wachtwoord (zie Help)");
        // Yahoo comes from the built-in table: server, port 465 and the log-in box are filled in.
        QTest::mouseClick(&child<QPushButton>(form.dialog, "btnZoeken"), Qt::LeftButton);
        EXPECT_EQ(Form::text(form.Server), "smtp.mail.yahoo.com");
        EXPECT_EQ(Form::text(form.Poort), "465");
        EXPECT_TRUE(form.Inloggen.isChecked());
        EXPECT_EQ(outcome.text().toStdString(), "Ingevuld uit de lijst van bekende providers.");

        // Outlook.com takes no password: the sign-in at its website.
        Form::type(form.Antwoord, "sint@hotmail.com");
        QTest::mouseClick(&child<QPushButton>(form.dialog, "btnZoeken"), Qt::LeftButton);
        EXPECT_EQ(Form::text(form.Server), "smtp-mail.outlook.com");
        EXPECT_FALSE(form.Inloggen.isChecked());
        EXPECT_TRUE(child<QCheckBox>(form.dialog, "InloggenViaProvider").isChecked());
        EXPECT_EQ(advice.text().toStdString(),
                  "Outlook.com neemt geen wachtwoord aan: inloggen via de website van de provider");
        form.cancel();
    });
    // The fields changed, but the dialog was cancelled, so file and memory still hold the stored
    // values.
    EXPECT_EQ(settingsFile(), fileBefore);
    EXPECT_EQ(settings().smtpServernaam, "smtp.example.org");
    EXPECT_EQ(settings().smtpAntwoordadres, "sint@example.org");

    // Beyond the table, the lookup runs on a worker thread while the dialog paints.
    std::vector<bool> onWindowThread;
    dialog().setLookupServices(
        {.resolver =
             [&](const std::string&) {
                 onWindowThread.push_back(QThread::currentThread() == qApp->thread());
                 return std::optional<std::vector<unsigned char>>();
             },
         .autoconfig = [](const std::string& domain) -> std::optional<std::string> {
             // Only familie.nl has a configuration; any other domain gets nothing.
             if (domain != "familie.nl") {
                 return std::nullopt;
             }
             return "<clientConfig><emailProvider><outgoingServer type=\"smtp\">"
                    "<hostname>mail.familie.nl</hostname><port>587</port>"
                    "<socketType>STARTTLS</socketType><authentication>none</authentication>"
                    "</outgoingServer></emailProvider></clientConfig>";
         }});
    withDialog([&](Form& form) {
        auto& outcome = child<QLabel>(form.dialog, "zoekUitslag");
        // No configuration for onbekend.nl: the outcome label says so and the fields keep their
        // values.
        Form::type(form.Antwoord, "sint@onbekend.nl");
        QTest::mouseClick(&child<QPushButton>(form.dialog, "btnZoeken"), Qt::LeftButton);
        EXPECT_EQ(outcome.text().toStdString(),
                  "Geen instellingen gevonden voor onbekend.nl; de velden zijn niet veranderd.");
        EXPECT_EQ(Form::text(form.Server), "smtp.example.org");
        EXPECT_EQ(Form::text(form.Poort), "587");

        // The box is ticked first, so the untick checked below can only come from the
        // configuration's authentication none.
        form.clickInloggen();
        Form::type(form.Antwoord, "sint@familie.nl");
        QTest::mouseClick(&child<QPushButton>(form.dialog, "btnZoeken"), Qt::LeftButton);
        EXPECT_EQ(outcome.text().toStdString(),
                  "Ingevuld uit het instellingenbestand van familie.nl.");
        EXPECT_EQ(Form::text(form.Server), "mail.familie.nl");
        EXPECT_FALSE(form.Inloggen.isChecked()); // the file says: no log-in
        // OK stores the looked-up server and the typed reply address.
        form.clickOk();
    });
    // One resolver call per lookup beyond the table, two in all, both off the window thread.
    EXPECT_EQ(onWindowThread, (std::vector<bool>{false, false}));
    EXPECT_EQ(settings().smtpServernaam, "mail.familie.nl");
    EXPECT_EQ(settings().smtpAntwoordadres, "sint@familie.nl");
}

// A server named outside the address's domain, by an answer nobody signed,
// is proposed only when the user says so; Nee, the default, changes nothing.
TEST_F(SmtpSettingsDialogTest, AServerOutsideTheDomainIsProposedOnlyAfterAsking) {
    start(storedSmtp);
    // Returns the same configuration for any domain, naming a server whose name does not end in
    // the address's domain.
    dialog().setLookupServices(
        {.resolver = [](const std::string&) { return std::optional<std::vector<unsigned char>>(); },
         .autoconfig = [](const std::string&) -> std::optional<std::string> {
             return "<clientConfig><emailProvider><outgoingServer type=\"smtp\">"
                    "<hostname>smtp.attacker.example</hostname><port>465</port>"
                    "<socketType>SSL</socketType><authentication>password-cleartext"
                    "</authentication></outgoingServer></emailProvider></clientConfig>";
         }});
    const std::string question =
        "De server smtp.attacker.example hoort niet bij familie-jansen.nl. Toch gebruiken?";
    withDialog([&](Form& form) {
        auto& outcome = child<QLabel>(form.dialog, "zoekUitslag");
        Form::type(form.Antwoord, "sint@familie-jansen.nl");
        // The first pass answers no and must leave the fields unchanged. The second answers yes
        // and must fill them.
        for (const bool yes : {false, true}) {
            // The recorder gives this answer to any question the dialog asks through it.
            program->messages.answer = [yes](const std::string&) { return yes; };
            QTest::mouseClick(&child<QPushButton>(form.dialog, "btnZoeken"), Qt::LeftButton);
            EXPECT_EQ(program->messages.questions().back(), question);
            if (!yes) {
                EXPECT_EQ(outcome.text().toStdString(),
                          "De server smtp.attacker.example is niet overgenomen; de velden zijn "
                          "niet veranderd.");
                EXPECT_EQ(Form::text(form.Server), "smtp.example.org");
                EXPECT_EQ(Form::text(form.Poort), "587");
                EXPECT_FALSE(form.Inloggen.isChecked());
            }
        }
        // One question per search: the yes pass asked again rather than reusing the first answer.
        EXPECT_EQ(program->messages.questions().size(), 2u);
        EXPECT_EQ(outcome.text().toStdString(),
                  "Ingevuld uit het instellingenbestand van familie-jansen.nl.");
        EXPECT_EQ(Form::text(form.Server), "smtp.attacker.example");
        EXPECT_EQ(Form::text(form.Poort), "465");
        // password-cleartext in the configuration ticks the log-in box.
        EXPECT_TRUE(form.Inloggen.isChecked());
        form.cancel();
    });
}

TEST_F(SmtpSettingsDialogTest, OkWithTheBoxClearStoresNoLogIn) {
    start(storedLogin("sint", password));
    withDialog([&](Form& form) {
        // The typed user name is dropped along with the box: nothing of the log-in is stored.
        Form::type(form.Gebruiker, "ander");
        form.clickInloggen();
        form.clickOk();
    });
    EXPECT_FALSE(settings().smtpInloggen);
    EXPECT_EQ(settings().smtpGebruikersNaam, "");
    EXPECT_EQ(settings().smtpWachtwoord, "");
    // The keys are still written, with Inloggen=0 and empty values, after the stored [Smtp] lines.
    EXPECT_EQ(settingsFile(), storedSmtp + "Inloggen=0\nGebruikersNaam=\nWachtwoord=\n");
}

// A server name the client refuses before it goes on the network: the port
// cases never reach a real port.
const std::string unusableServer = "geen.server!";

TEST_F(SmtpSettingsDialogTest, ThePortIsTheWholeNumberTypedOr25) {
    struct Case {
        const char* typed;
        int port;
    };
    // Worked results: "abc" and "" give 25, " 2525" gives 2525 despite the blank, "99999" is taken
    // as it is, and "25a" gives 25, not the 25 prefix.
    for (const Case& c : {Case{"abc", 25}, Case{"", 25}, Case{"0", 0}, Case{" 2525", 2525},
                          Case{"99999", 99999}, Case{"25a", 25}}) {
        SCOPED_TRACE(c.typed);
        // A fresh program per case, so each port is stored from the same starting file.
        start(storedSmtp);
        const std::string line3 = "De gebruikte TCP/IP poort " + std::to_string(c.port);
        withDialog([&](Form& form) {
            // The server name cannot be used, so the test mail is built but never reaches the
            // network; only its body is read.
            form.fill(unusableServer, c.typed, "sint@example.org");
            form.clickTest();
            ASSERT_EQ(dialog().testMessage().Body.size(), 8u);
            EXPECT_EQ(dialog().testMessage().Body[2], line3);
            form.clickOk();
        });
        EXPECT_EQ(settings().smtpPoort, c.port);
        // The port stored is the same number the test mail used, e.g. "\nPoort=25\n" for "abc".
        EXPECT_NE(settingsFile().find("\nPoort=" + std::to_string(c.port) + "\n"),
                  std::string::npos);
    }
}

TEST_F(SmtpSettingsDialogTest, TestRefusesAnEmptyReplyAddressFirstThenAnEmptyServer) {
    struct Case {
        const char* server;
        const char* antwoord;
        const char* shown;
    };
    // The reply address is checked first. The first case leaves both empty and gets only the
    // reply-address message. A reply of blanks and a tab counts as empty, and so does a server of
    // two blanks.
    for (const Case& c :
         {Case{"", "", "Het antwoordadres moet ingevuld zijn"},
          Case{"smtp.example.org", " \t ", "Het antwoordadres moet ingevuld zijn"},
          Case{"  ", "sint@example.org", "De SMTP servernaam moet ingevuld zijn"}}) {
        SCOPED_TRACE(c.shown);
        start(storedSmtp);
        withDialog([&](Form& form) {
            form.fill(c.server, "25", c.antwoord);
            form.clickTest();
            EXPECT_EQ(program->messages.texts(), Texts{c.shown});
            EXPECT_TRUE(form.buttonsEnabled());
            // No recipient was added: the test stopped before building the message.
            EXPECT_EQ(dialog().testMessage().Recipients.Count(), 0u);
            form.cancel();
        });
        // Refused before anything is logged: the log file is not even created.
        EXPECT_FALSE(std::filesystem::exists(program->state.files.logFile()));
    }
}

// The eight expected body lines. Server and reply address appear exactly as passed in.
Texts bodyFor(const std::string& server, int port, const std::string& reply) {
    return {"Dit is een testbericht van het Briefels programma.",
            "Het bericht is verzonden via SMTP server " + server,
            "De gebruikte TCP/IP poort " + std::to_string(port),
            "Het gebruikte e-mail adres is " + reply + " zowel voor de ",
            "geaddresseerde, als voor de verzender.",
            "",
            "Als dit bericht normaal aankomt, dan zijn de SMTP instellingen",
            "zo ingesteld, dat het programma Briefels goed kan werken."};
}

TEST_F(SmtpSettingsDialogTest, TheTestSendsTheFieldsAsTheyStandWithoutSavingThem) {
    test::SmtpTestServer server;
    start(storedSmtp);
    const std::string fileBefore = settingsFile();
    const std::string success =
        "Het testbericht is via server 127.0.0.1 verzonden naar sint@example.org";
    withDialog([&](Form& form) {
        bool buttonsDisabledWhileShown = false;
        bool sessionEndedWhileShown = false;
        // Runs while the box is shown. It records whether both buttons are off and whether the
        // server had already seen QUIT.
        program->messages.onMessage = [&](const Entry&) {
            buttonsDisabledWhileShown = form.buttonsDisabled();
            const Texts& events = server.events();
            sessionEndedWhileShown =
                std::find(events.begin(), events.end(), "QUIT") != events.end();
        };
        // Blanks around every field. The server name in the success text and the body comes out
        // trimmed.
        form.fill("  127.0.0.1 ", " " + std::to_string(server.port()), "  sint@example.org  ");
        form.clickTest();

        EXPECT_EQ(program->messages.entries(),
                  (std::vector<Entry>{{MessageKind::Message, success}}));
        EXPECT_TRUE(buttonsDisabledWhileShown);
        // The session ends before the success box is shown.
        EXPECT_TRUE(sessionEndedWhileShown); // a box left open holds no connection
        EXPECT_TRUE(form.buttonsEnabled());
        // The log names the trimmed server and the reply address without its blanks.
        EXPECT_EQ(logTexts(),
                  Texts{"GOED: Testbericht via 127.0.0.1 naar sint@example.org is gestuurd"});
        // The recipient's address is taken as typed, blanks and all.
        EXPECT_EQ(dialog().testMessage().Recipients[0].Address, "  sint@example.org  ");
        form.cancel();
    });

    // After the dialog has closed, the server holds exactly one message, on one connection.
    const auto& received = server.waitForMessages(1);
    ASSERT_EQ(received.size(), 1u);
    const test::ReceivedMessage& message = received.front();
    EXPECT_EQ(message.mailFrom, "sint@example.org");
    EXPECT_EQ(message.rcptTos, Texts{"sint@example.org"});
    EXPECT_EQ(message.from,
              (std::vector<test::ReceivedMailbox>{{"Test Sint", "sint@example.org"}}));
    ASSERT_EQ(message.to.size(), 1u);
    EXPECT_EQ(message.to[0].name, "SMTP test");
    EXPECT_EQ(message.subject, "Testbericht");
    EXPECT_EQ(message.xMailer, "Zelmora");
    EXPECT_EQ(message.bodyLines, bodyFor("127.0.0.1", server.port(), "sint@example.org"));
    EXPECT_TRUE(message.defects.empty());
    EXPECT_EQ(server.connectionCount(), 1u);

    // A test uses the fields but stores none of them.
    EXPECT_EQ(settings().smtpServernaam, "smtp.example.org");
    EXPECT_EQ(settingsFile(), fileBefore);
}

TEST_F(SmtpSettingsDialogTest, AFailedTestIsLoggedAndReachesTheErrorReport) {
    start(storedSmtp);
    // The test server's helper gives this port; the messages expected below say nothing answers
    // there.
    const int port = test::closedPort();
    withDialog([&](Form& form) {
        std::vector<bool> buttonsEnabled;
        Texts logAtMessage;
        // Records the button state and the log at each of the three boxes, in order.
        program->messages.onMessage = [&](const Entry&) {
            buttonsEnabled.push_back(form.buttonsEnabled());
            logAtMessage = logTexts();
        };
        form.fill("127.0.0.1", std::to_string(port), " sint@example.org ");
        form.clickTest();

        EXPECT_EQ(program->messages.entries(),
                  (std::vector<Entry>{
                      {MessageKind::Message, "Fout bij verbinden met 127.0.0.1"},
                      {MessageKind::Message, "Fout bij verzenden bericht naar  sint@example.org "},
                      {MessageKind::Error, "De server is niet bereikbaar."}}));
        EXPECT_EQ(program->messages.entries()[0].details,
                  "De server is niet bereikbaar\n"
                  "Controleer de servernaam en poort in Instellingen > SMTP");
        // Off during the connect and send boxes, on again by the time the error report shows.
        EXPECT_EQ(buttonsEnabled, (std::vector<bool>{false, false, true}));
        const Texts fout = {"FOUT: Testbericht via 127.0.0.1 naar sint@example.org is NIET gestuurd"
                            " - De server is niet bereikbaar"};
        EXPECT_EQ(logAtMessage, fout); // written before the error box
        EXPECT_EQ(logTexts(), fout);
        EXPECT_TRUE(form.buttonsEnabled());
        EXPECT_TRUE(form.dialog.isVisible());
        form.cancel();
    });
}

TEST_F(SmtpSettingsDialogTest, TheTestShowsItsProgressBetweenTestAndOk) {
    start(storedSmtp);
    const int port = test::closedPort();
    withDialog([&](Form& form) {
        // The progress label sits between the Test and OK buttons and is hidden until a test runs.
        const auto& progress = child<QLabel>(form.dialog, "progressLabel");
        EXPECT_FALSE(progress.isVisible());
        EXPECT_GT(progress.x(), form.btnTest.geometry().right());
        EXPECT_LT(progress.geometry().right(), form.btnOk.x());
        Texts shown;
        program->messages.onMessage = [&](const Entry&) {
            // An empty string is recorded whenever the label is hidden while a box shows.
            shown.push_back(progress.isVisible() ? progress.text().toStdString() : "");
        };
        form.fill("127.0.0.1", std::to_string(port), "sint@example.org");
        form.clickTest();
        // Connect and send failed while it ran; the error report comes after it.
        EXPECT_EQ(shown, (Texts{"1 van 1", "1 van 1", ""}));
        form.cancel();
    });
}

TEST_F(SmtpSettingsDialogTest, AFailedSendEndsTheSessionBeforeTheErrorReport) {
    Options options;
    // The server refuses this recipient, so the connection succeeds and the send fails.
    options.rejectRecipient = "sint@example.org";
    test::SmtpTestServer server(options);
    start(storedSmtp);
    withDialog([&](Form& form) {
        bool sessionEnded = false;
        program->messages.onMessage = [&](const Entry& entry) {
            // Only at the error report: it waits for the server to see QUIT, so the session must
            // already be ending when the report shows.
            if (entry.kind == MessageKind::Error) {
                sessionEnded = server.waitForEvent("QUIT");
            }
        };
        form.fill("127.0.0.1", std::to_string(server.port()), "sint@example.org");
        form.clickTest();

        const auto& entries = program->messages.entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].text, "Fout bij verzenden bericht naar sint@example.org");
        EXPECT_EQ(entries[1].kind, MessageKind::Error);
        EXPECT_EQ(entries[1].text, "Onbekende ontvanger.");
        // The details quote the server's own reply, code 550 and all, and say where to correct the
        // address.
        EXPECT_EQ(entries[0].details, "Onbekende ontvanger\n"
                                      "Antwoord van de server: 550 5.1.1 Onbekende ontvanger\n"
                                      "Controleer het adres in Instellingen > Deelnemers");
        EXPECT_TRUE(sessionEnded);
        EXPECT_EQ(logTexts(), Texts{"FOUT: Testbericht via 127.0.0.1 naar sint@example.org "
                                    "is NIET gestuurd - 550 5.1.1 Onbekende ontvanger"});
        EXPECT_TRUE(form.buttonsEnabled());
        form.cancel();
    });
    // The refused message was never stored by the server.
    EXPECT_TRUE(server.messages().empty());
}

TEST_F(SmtpSettingsDialogTest, TheTestLogsInWithTheFieldsAsTyped) {
    Options options;
    options.tls = Options::Tls::StartTls;
    options.auth = true;
    options.user = "sint";
    options.password = password;
    test::SmtpTestServer server(options);
    // The server's limits are passed to the program, so its client talks to this TLS server under
    // the same limits.
    start(storedSmtp, server.limits());
    withDialog([&](Form& form) {
        form.fill(server.host(), std::to_string(server.port()), "sint@example.org");
        form.clickInloggen(); // nothing stored: the fields start empty
        EXPECT_EQ(Form::text(form.Gebruiker), "");
        Form::type(form.Gebruiker, "sint");
        Form::type(form.Wachtwoord, password);
        form.clickTest();
        EXPECT_EQ(program->messages.texts(),
                  Texts{"Het testbericht is via server " + server.host() +
                        " verzonden naar sint@example.org"});
        form.cancel();
    });
    const test::ReceivedMessage& message = server.waitForMessages(1).front();
    EXPECT_TRUE(message.tls);
    EXPECT_EQ(message.login, "sint");
    // The password reached the server but never the log file.
    EXPECT_EQ(test::readFile(program->state.files.logFile()).find(password), std::string::npos);

    // The typed password was for the test only: nothing keeps it.
    EXPECT_FALSE(settings().smtpInloggen);
    EXPECT_EQ(settings().smtpWachtwoord, "");
    EXPECT_EQ(passwordField(), "");
}

TEST_F(SmtpSettingsDialogTest, ALogFileThatCannotBeOpenedStopsTheTestBeforeAnythingIsSent) {
    test::SmtpTestServer server;
    start(storedSmtp);
    const std::string logFile = program->state.files.logFile();
    // A folder at the log path: opening the log fails before any connection is made.
    std::filesystem::create_directory(logFile); // a folder where the file should be
    withDialog([&](Form& form) {
        bool buttonsEnabledAtError = false;
        program->messages.onMessage = [&](const Entry&) {
            buttonsEnabledAtError = form.buttonsEnabled();
        };
        form.fill("127.0.0.1", std::to_string(server.port()), "sint@example.org");
        form.clickTest();
        const std::string shown = "Kan logbestand " + logFile + " niet openen";
        EXPECT_EQ(
            program->messages.entries(),
            (std::vector<Entry>{{MessageKind::Message, shown}, {MessageKind::Error, shown + "."}}));
        // The buttons are already usable when the failure box shows.
        EXPECT_TRUE(buttonsEnabledAtError);
        EXPECT_TRUE(form.buttonsEnabled());
        form.cancel();
    });
    // Zero connections: the log is opened before the server is contacted.
    EXPECT_EQ(server.connectionCount(), 0u);
}

TEST_F(SmtpSettingsDialogTest, ALogLineThatCannotBeWrittenLeavesTheButtonsUsable) {
    // Skipped where /dev/full does not exist, since the case depends on it.
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "needs /dev/full, a file that takes no bytes";
    }
    test::SmtpTestServer server;
    start(storedSmtp);
    const std::string logFile = program->state.files.logFile();
    // The log opens, but every write fails, so only the log line is lost.
    std::filesystem::create_symlink("/dev/full", logFile);
    withDialog([&](Form& form) {
        form.fill("127.0.0.1", std::to_string(server.port()), "sint@example.org");
        form.clickTest();
        const std::string shown = "Kan niet schrijven naar logbestand " + logFile;
        EXPECT_EQ(
            program->messages.entries(),
            (std::vector<Entry>{{MessageKind::Message, shown}, {MessageKind::Error, shown + "."}}));
        EXPECT_TRUE(form.buttonsEnabled());
        // After the failed log line the dialog still works: OK stores the fields.
        form.clickOk();
    });
    EXPECT_EQ(server.waitForMessages(1).size(), 1u); // sent, only the log line failed
    EXPECT_EQ(settings().smtpServernaam, "127.0.0.1");
}

TEST_F(SmtpSettingsDialogTest, OkClosesTheDialogEvenWhenStoringFails) {
    // The program's folder is given as plain.txt/briefels. plain.txt is then written as a regular
    // file, so the settings file cannot be written.
    start("", {}, "plain.txt/briefels");
    test::writeFile(program->dir.file("plain.txt"), "not a folder\n");

    withDialog([&](Form& form) {
        form.fill("smtp.example.org", "587", "sint@example.org");
        form.clickOk();
    });
    const std::string settingsFile = program->state.files.settingsFile();
    // One box names the key that could not be written; the error report names the file.
    EXPECT_EQ(
        program->messages.entries(),
        (std::vector<Entry>{{MessageKind::Message, "Kan Servernaam niet naar INI-file schrijven"},
                            {MessageKind::Error, "Unable to write to " + settingsFile + "."}}));
    // Memory holds the new values although the file could not be written, and withDialog confirms
    // the dialog closed.
    EXPECT_EQ(settings().smtpServernaam, "smtp.example.org");
    EXPECT_EQ(settings().smtpAntwoordadres, "sint@example.org");
}

// A server that takes the provider's tokens with these mechanisms, over STARTTLS.
Options takingTokensOf(test::OAuthTestServer& provider, const std::string& mechanisms) {
    // A server that wants STARTTLS, requires log-in, offers only the given mechanisms and checks
    // tokens at the provider's introspection URL.
    Options options;
    options.tls = Options::Tls::StartTls;
    options.auth = true;
    options.mechanisms = mechanisms;
    options.introspectionUrl = provider.introspectionUrl();
    return options;
}

// The third way to log in, as the user goes: the provider's page in the
// browser, Test and the lots over XOAUTH2, and OK storing the choice, the
// provider and the refresh token, which never shows in the clear.
TEST_F(SmtpSettingsDialogTest, SigningInAtTheProvidersWebsiteSendsTheTestAndTheLots) {
    test::OAuthTestServer provider; // its tokens are sint@example.org's
    test::SmtpTestServer server(takingTokensOf(provider, "XOAUTH2"));
    start(storedSmtp + "[Deelnemers]\nAantal=3\nNaam0=A\nEmail0=a@example.org\n"
                       "Naam1=B\nEmail1=b@example.org\nNaam2=C\nEmail2=c@example.org\n",
          server.limits());
    test::writeFile(program->state.files.templateFile(), "Dag {naam}, jij trekt {briefel}.");
    // The test provider is made to cover the test server's host, so the dialog offers it for this
    // server.
    OAuthProvider registered = provider.provider();
    registered.smtpHosts = {server.host()};
    program->state.oauthProviders = {registered};
    test::TestBrowser browser;
    const std::string signedIn = "Ingelogd bij Testprovider als sint@example.org.";

    withDialog([&](Form& form) {
        // Set inside the dialog callback: the sign-in page goes to the test browser, not a real
        // one.
        dialog().setBrowser([&](const std::string& url) { browser.open(url); });
        auto& viaProvider = child<QCheckBox>(form.dialog, "InloggenViaProvider");
        auto& signIn = child<QPushButton>(form.dialog, "btnAanmelden");
        auto& note = child<QLabel>(form.dialog, "aanmeldStatus");
        form.fill(server.host(), std::to_string(server.port()), "sint@example.org");
        form.clickInloggen();
        // Ticked after the password box: choosing this way unticks the other, as the next check
        // shows.
        QTest::mouseClick(&viaProvider, Qt::LeftButton, {}, QPoint(6, viaProvider.height() / 2));
        EXPECT_FALSE(form.Inloggen.isChecked()); // one way at a time
        EXPECT_FALSE(form.GroupBox1.isEnabled());
        EXPECT_EQ(note.text().toStdString(),
                  "Nog niet ingelogd. Kies Inloggen\u2026 en log op de website van Testprovider "
                  "in als sint@example.org.");

        form.clickTest(); // not signed in yet: the box says what to do
        ASSERT_EQ(program->messages.entries(),
                  (std::vector<Entry>{
                      {MessageKind::Message, "Fout bij verzenden bericht naar sint@example.org"},
                      {MessageKind::Error,
                       "Opnieuw inloggen via de website van de provider is nodig."}}));
        // The details tell the user to sign in at the provider first.
        EXPECT_NE(program->messages.entries().front().details.find(
                      "\nMelding: Log eerst in via de website van Testprovider (Instellingen > "
                      "SMTP)"),
                  std::string::npos);
        // Cleared, so the texts check after the second Test sees only that test's result.
        program->messages.clear();

        QTest::mouseClick(&signIn, Qt::LeftButton);
        // Sign-in goes through the browser and the provider, so the note is polled for up to 20
        // seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return note.text().toStdString() == signedIn; }, 20000))
            << note.text().toStdString();
        // The reply address is sent to the provider as the login hint.
        EXPECT_NE(browser.opened.find("&login_hint=sint@example.org&"), std::string::npos);
        // The button shows its normal label again once sign-in has finished.
        EXPECT_EQ(signIn.text(), QStringLiteral("&Inloggen\u2026"));

        form.clickTest();
        EXPECT_EQ(program->messages.texts(),
                  Texts{"Het testbericht is via server " + server.host() +
                        " verzonden naar sint@example.org"});
        form.clickOk();
    });
    EXPECT_EQ(server.waitForMessages(1).front().login, "sint@example.org");
    EXPECT_TRUE(server.waitForEvent("LOGIN ok XOAUTH2"));
    EXPECT_TRUE(settings().smtpInloggenViaProvider);
    EXPECT_EQ(settings().smtpProvider, "test");
    const std::string file = settingsFile();
    EXPECT_NE(file.find("\nInloggenViaProvider=1\nProvider=test\n"), std::string::npos);
    // No keyring in this test: the token is scrambled in the file, as a password is.
    const WipedText refreshToken = SettingsTokenStore(program->state.files.settingsFile()).load();
    // The stored refresh token starts with "rt" and does not appear in the file as plain text.
    ASSERT_TRUE(refreshToken.text().starts_with("rt")) << refreshToken.text();
    EXPECT_EQ(file.find(refreshToken.text()), std::string::npos);

    // An hour later: the run refreshes the expired token once and keeps the new one.
    provider.command("expire");
    program->messages.clear();
    program->state.drawSeed = [] { return 0u; };
    QTest::mouseClick(&program->button("btnTrek"), Qt::LeftButton);
    QTest::mouseClick(&program->button("btnStuur"), Qt::LeftButton);
    // Four messages: the dialog's test, then the three lots, so received[1] is A's lot.
    const auto& received = server.waitForMessages(4);
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[1].bodyLines, Texts{"Dag A, jij trekt B."});
    EXPECT_EQ(received[3].login, "sint@example.org");
    // One refresh for the whole run: the new token serves all three lots.
    EXPECT_EQ(provider.count("TOKEN refresh ok"), 1u);
    EXPECT_EQ(logTexts().back(), "GOED: Verzenden naar C <c@example.org>");
    EXPECT_EQ(test::readFile(program->state.files.logFile()).find(refreshToken.text()),
              std::string::npos);

    // Opened again, the dialog still shows the user as signed in, from what OK stored.
    withDialog([&](Form& form) {
        EXPECT_EQ(child<QLabel>(form.dialog, "aanmeldStatus").text().toStdString(), signedIn);
        form.cancel();
    });
}

// A provider of one's own, defined in briefels.ini by hand: the dialog
// signs in there and sends with the definition's mechanism; a broken
// definition is named where no provider covers the server.
TEST_F(SmtpSettingsDialogTest, AProviderOfOnesOwnFromTheSettingsFile) {
    test::OAuthTestServer provider;
    test::SmtpTestServer server(takingTokensOf(provider, "XOAUTH2,OAUTHBEARER"));
    const OAuthProvider& endpoints = provider.provider();
    // Two providers in [OAuth]: eigen is complete, while half has only a ClientId.
    start(storedSmtp + "[OAuth]\neigen.Naam=Eigen server\neigen.AuthorizationUrl=" +
              endpoints.authorizationUrl + "\neigen.TokenUrl=" + endpoints.tokenUrl +
              "\neigen.Scope=" + endpoints.scope + "\neigen.ClientId=" + endpoints.clientId +
              "\neigen.SmtpHosts=" + server.host() +
              "\neigen.Mechanism=OAUTHBEARER\nhalf.ClientId=briefels\n",
          server.limits());
    test::TestBrowser browser;

    withDialog([&](Form& form) {
        dialog().setBrowser([&](const std::string& url) { browser.open(url); });
        auto& viaProvider = child<QCheckBox>(form.dialog, "InloggenViaProvider");
        auto& signIn = child<QPushButton>(form.dialog, "btnAanmelden");
        auto& note = child<QLabel>(form.dialog, "aanmeldStatus");
        QTest::mouseClick(&viaProvider, Qt::LeftButton, {}, QPoint(6, viaProvider.height() / 2));
        form.fill("smtp.elders.nl", "587", "sint@example.org");
        // For a server that no provider covers, the note names the incomplete definition and every
        // missing key, and sign-in is off.
        EXPECT_EQ(note.text().toStdString(),
                  "De provider \"half\" in briefels.ini werkt niet: half.AuthorizationUrl "
                  "ontbreekt; half.TokenUrl ontbreekt; half.SmtpHosts ontbreekt.");
        EXPECT_FALSE(signIn.isEnabled());

        // The test server's host is in eigen.SmtpHosts, so the dialog offers eigen.
        form.fill(server.host(), std::to_string(server.port()), "sint@example.org");
        QTest::mouseClick(&signIn, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return note.text().toStdString() ==
                       "Ingelogd bij Eigen server als sint@example.org.";
            },
            20000))
            << note.text().toStdString();
        form.clickTest();
        EXPECT_EQ(program->messages.texts(),
                  Texts{"Het testbericht is via server " + server.host() +
                        " verzonden naar sint@example.org"});
        form.clickOk();
    });
    // The server takes both mechanisms, so the use of OAUTHBEARER comes from eigen.Mechanism.
    EXPECT_TRUE(server.waitForEvent("LOGIN ok OAUTHBEARER"));
    EXPECT_EQ(settings().smtpProvider, "eigen");
    EXPECT_NE(settingsFile().find("\nInloggenViaProvider=1\nProvider=eigen\n"), std::string::npos);
}

// Gmail takes both: the sign-in where this copy is registered with Google,
// else an app password.
TEST_F(SmtpSettingsDialogTest, SearchingChoosesTheSignInWhereThisCopyIsRegistered) {
    start(storedSmtp);
    for (const bool registered : {true, false}) {
        SCOPED_TRACE(registered ? "registered" : "not registered");
        OAuthProvider google = *findOAuthProvider(builtInOAuthProviders(), "google");
        // A non-empty client ID counts as registered; the search then picks sign-in at the
        // provider over the password box.
        google.clientId = registered ? "123.apps.googleusercontent.com" : "";
        program->state.oauthProviders = {google};
        withDialog([&](Form& form) {
            Form::type(form.Antwoord, "sint@gmail.com");
            QTest::mouseClick(&child<QPushButton>(form.dialog, "btnZoeken"), Qt::LeftButton);
            EXPECT_EQ(Form::text(form.Server), "smtp.gmail.com");
            EXPECT_EQ(child<QCheckBox>(form.dialog, "InloggenViaProvider").isChecked(), registered);
            EXPECT_EQ(form.Inloggen.isChecked(), !registered);
            form.cancel();
        });
    }
}

// Whether the sign-in's loopback listener, named in the page's redirect, still takes connections.
bool listenerOpen(const std::string& signInPage) {
    // Looks for the loopback redirect in the page address. std::stoi reads only the leading
    // digits, so whatever follows the port is ignored.
    const std::string redirect = "redirect_uri=http://127.0.0.1:";
    const std::size_t at = signInPage.find(redirect);
    if (at == std::string::npos) {
        // Without a loopback redirect nothing can be checked, so the helper throws rather than
        // answer false.
        throw std::logic_error("no loopback redirect in " + signInPage);
    }
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"),
                         quint16(std::stoi(signInPage.substr(at + redirect.size()))));
    // Connected within two seconds means the listener is still open.
    return socket.waitForConnected(2000);
}

// A browser step that never ends: the same button stops the waiting, and
// closing the dialog while it waits stops it too; the listener closes.
TEST_F(SmtpSettingsDialogTest, TheSignInThatNeverEndsIsStoppedByTheButtonOrByClosing) {
    test::OAuthTestServer provider;
    // With the browser never command, the sign-in page never finishes, so the dialog keeps
    // waiting.
    provider.command("browser never");
    start(storedSmtp);
    OAuthProvider registered = provider.provider();
    registered.smtpHosts = {"127.0.0.1"};
    program->state.oauthProviders = {registered};
    test::TestBrowser browser;
    // The first pass stops the waiting with the button; the second closes the dialog while it
    // waits.
    for (const bool byClosing : {false, true}) {
        SCOPED_TRACE(byClosing ? "closed" : "stopped");
        withDialog([&](Form& form) {
            dialog().setBrowser([&](const std::string& url) { browser.open(url); });
            auto& viaProvider = child<QCheckBox>(form.dialog, "InloggenViaProvider");
            auto& signIn = child<QPushButton>(form.dialog, "btnAanmelden");
            auto& note = child<QLabel>(form.dialog, "aanmeldStatus");
            form.fill("127.0.0.1", "587", "sint@example.org");
            QTest::mouseClick(&viaProvider, Qt::LeftButton, {},
                              QPoint(6, viaProvider.height() / 2));
            QTest::mouseClick(&signIn, Qt::LeftButton);
            // Waits until the test browser has the page, which shows the dialog is now waiting.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !browser.page.empty(); }, 10000));
            EXPECT_EQ(signIn.text(), QStringLiteral("Inloggen a&fbreken"));
            EXPECT_EQ(note.text().toStdString(),
                      "Log in op de website van Testprovider die in uw browser is geopend. "
                      "Briefels wacht hoogstens 5 minuten.");
            // While the dialog waits, its listener takes connections.
            EXPECT_TRUE(listenerOpen(browser.opened));
            if (byClosing) {
                form.cancel();
                // Returns from the callback only; withDialog then checks that the dialog has
                // closed.
                return;
            }
            QTest::mouseClick(&signIn, Qt::LeftButton);
            EXPECT_EQ(note.text().toStdString(),
                      "Inloggen bij Testprovider is afgebroken\nNog niet ingelogd. Kies "
                      "Inloggen\u2026 en log op de website van Testprovider in als "
                      "sint@example.org.");
            EXPECT_EQ(signIn.text(), QStringLiteral("&Inloggen\u2026"));
            EXPECT_TRUE(signIn.isEnabled());
            form.cancel();
        });
        // After either way of stopping, the listener is closed.
        EXPECT_FALSE(listenerOpen(browser.opened));
        // Emptied, so the next pass waits for its own page.
        browser.page.clear();
    }
    // Two sign-ins started, and no code was exchanged for a token.
    EXPECT_EQ(provider.count("AUTHORIZE never"), 2u);
    EXPECT_EQ(provider.count("TOKEN code ok"), 0u);
    EXPECT_FALSE(settings().smtpInloggenViaProvider);
}

TEST_F(SmtpSettingsDialogTest, TheProviderChoiceSaysWhenThisCopyCannotSignInThere) {
    start(storedSmtp);
    OAuthProvider unregistered = *findOAuthProvider(builtInOAuthProviders(), "microsoft");
    // An empty client ID makes the built-in Microsoft entry unregistered.
    unregistered.clientId.clear();
    OAuthProvider registered = *findOAuthProvider(builtInOAuthProviders(), "google");
    registered.clientId = "123.apps.googleusercontent.com";
    program->state.oauthProviders = {unregistered, registered};
    struct Case {
        const char* server;
        const char* address;
        std::string note;
        bool signInOffered;
    };
    const Case cases[] = {
        {"smtp-mail.outlook.com", "sint@outlook.com",
         "Deze versie van Briefels is niet bij Microsoft geregistreerd en kan daarom niet via de "
         "website van Microsoft inloggen. Waar de provider een app-wachtwoord toestaat, kies dan "
         "\"Gebruikersnaam en wachtwoord\" met een app-wachtwoord (zie Help).",
         false},
        {"smtp.example.net", "sint@example.net",
         "Deze versie van Briefels is niet bij smtp.example.net geregistreerd en kan daarom niet "
         "via de website van smtp.example.net inloggen. Waar de provider een app-wachtwoord "
         "toestaat, kies dan \"Gebruikersnaam en wachtwoord\" met een app-wachtwoord (zie Help).",
         false},
        {"smtp.gmail.com", "",
         "Vul eerst uw e-mailadres bij Google in als Antwoordadres: met dat adres logt u in.",
         false},
        {"smtp.gmail.com", "sint@gmail.com",
         "Nog niet ingelogd. Kies Inloggen\u2026 en log op de website van Google in als "
         "sint@gmail.com.",
         true},
    };
    withDialog([&](Form& form) {
        auto& viaProvider = child<QCheckBox>(form.dialog, "InloggenViaProvider");
        // Ticked once. Each case then changes only the server and the address, and the note and
        // button follow.
        QTest::mouseClick(&viaProvider, Qt::LeftButton, {}, QPoint(6, viaProvider.height() / 2));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.server);
            form.fill(c.server, "587", c.address);
            EXPECT_EQ(child<QLabel>(form.dialog, "aanmeldStatus").text().toStdString(), c.note);
            EXPECT_EQ(child<QPushButton>(form.dialog, "btnAanmelden").isEnabled(), c.signInOffered);
        }
        // The password advice stays hidden while sign-in at the provider is chosen.
        EXPECT_FALSE(child<QLabel>(form.dialog, "wachtwoordPlek").isVisible());
        form.cancel();
    });
}

} // namespace
} // namespace briefels
