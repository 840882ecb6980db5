/*
 * Starts the whole program through test::ProgramUnderTest on a settings file written beforehand
 * and checks the main window: the participant list view, the draw (btnTrek) and send (btnStuur)
 * buttons, the progress label, the help window and the dialogs its actions and shortcuts open. A
 * modal dialog runs inside the action that opens it, so each one is met by a step queued on
 * program.dialogs before that action, and shown() then lists the dialogs' names in order. Draws
 * are made repeatable by replacing state.drawSeed. Messages the program would show are collected
 * in program.messages for comparison.
 */
#include "exception.h"
#include "paint_counter.h"
#include "program_under_test.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Row = test::ProgramUnderTest::Row;
using Rows = std::vector<Row>;
using Names = std::vector<std::string>;

// Three participants with distinct names and addresses, plus an SMTP section with a server and a
// reply address. That is enough for a draw to succeed and for btnTrek to be enabled, which two
// participants are not (see the hint and editor tests).
const std::string settingsWithThree = "[Smtp]\nServernaam=smtp.example.org\n"
                                      "Antwoordadres=sint@example.org\n"
                                      "[Deelnemers]\nAantal=3\n"
                                      "Naam0=A\nEmail0=a@example.org\n"
                                      "Naam1=B\nEmail1=b@example.org\n"
                                      "Naam2=C\nEmail2=c@example.org\n";
// The list view's rows for settingsWithThree. A draw leaves them like this, because the view shows
// the participants and never whom they drew.
const Rows abc = {{"A", "a@example.org"}, {"B", "b@example.org"}, {"C", "c@example.org"}};

// Holds one program per test, built with the fixture. The helpers below reach its widgets by
// object name.
class MainWindowTest : public ::testing::Test {
protected:
    // The file is written before start() because start() reads the settings; a file written
    // afterwards would not be seen by this start.
    void startWith(const std::string& iniFile) {
        test::writeFile(program.state.files.settingsFile(), iniFile);
        program.start();
    }

    // Fixes the seed the draw asks for, so its outcome repeats. With settingsWithThree, seed 0
    // gives A drawing B, B drawing C and C drawing A, as drawnNames() reads back.
    void drawWithSeed(std::uint32_t seed) {
        program.state.drawSeed = [seed] { return seed; };
        QTest::mouseClick(&program.button("btnTrek"), Qt::LeftButton);
    }

    // Reads the drawn names from the program's state in participant order, since the list view
    // shows only the participants.
    Names drawnNames() const {
        Names names;
        for (const DEELNEMER& deelnemer : program.state.deelnemerLijst) {
            names.push_back(deelnemer.getrokkenNaam);
        }
        return names;
    }

    bool trekEnabled() { return program.button("btnTrek").isEnabled(); }
    bool stuurEnabled() { return program.button("btnStuur").isEnabled(); }

    // Looks the label up by object name among all of the window's descendants. Callers pass only
    // names the window has, because the pointer is dereferenced as it is.
    QLabel& label(const char* name) {
        return *program.window().findChild<QLabel*>(QString::fromUtf8(name));
    }

    // Null until help is first opened. Once the help is closed it is still found, only hidden,
    // which the ending tests rely on when they call isVisible() on it.
    QWidget* helpWindow() {
        return program.window().findChild<QWidget*>(QStringLiteral("HelpWindow"));
    }

    test::ProgramUnderTest program;
};

// The column count and the hidden header are disturbed first. The assertions then show that
// resetList() itself puts back two headed columns of 240 and 480 pixels.
TEST_F(MainWindowTest, ResetLeavesExactlyTheTwoColumnsAndNoRows) {
    startWith(settingsWithThree);
    QTreeWidget& list = program.listView();
    list.setColumnCount(3);
    list.setHeaderHidden(true);
    program.window().resetList();

    EXPECT_EQ(list.columnCount(), 2);
    EXPECT_EQ(list.headerItem()->text(0), QStringLiteral("Naam"));
    EXPECT_EQ(list.headerItem()->text(1), QStringLiteral("E-mail"));
    EXPECT_EQ(list.columnWidth(0), 240);
    EXPECT_EQ(list.columnWidth(1), 480);
    EXPECT_FALSE(list.isHeaderHidden());
    EXPECT_EQ(list.topLevelItemCount(), 0);
}

// Each shortcut is pressed once with the list view focused and once with the draw button focused,
// showing it works from anywhere in the window. Ctrl+S gives Form2, the SMTP settings; Ctrl+D
// gives Form3, the participants editor; Ctrl+E ends the program.
TEST_F(MainWindowTest, ShortCutsOpenTheirDialogsFromAnywhereInTheWindow) {
    startWith(settingsWithThree);
    const auto press = [&](QWidget* target, Qt::Key key) {
        // Window shortcuts fire only in the active window, so each press first waits until the
        // main window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window()));
        QTest::keyClick(target, key, Qt::ControlModifier);
    };
    for (QWidget* target : {static_cast<QWidget*>(&program.listView()),
                            static_cast<QWidget*>(&program.button("btnTrek"))}) {
        // Queued before the press, since the modal dialog opens and runs inside keyClick.
        program.dialogs.expectAndAccept();
        press(target, Qt::Key_S);
        program.dialogs.expectAndAccept();
        press(target, Qt::Key_D);
    }
    EXPECT_EQ(program.dialogs.shown(), (Names{"Form2", "Form3", "Form2", "Form3"}));
    EXPECT_TRUE(program.dialogs.forgotten().empty());

    press(&program.listView(), Qt::Key_E);
    EXPECT_FALSE(program.window().isVisible());
}

TEST_F(MainWindowTest, TheDrawFromTheButtonShowsOnlyTheParticipants) {
    // Each seed gets a program of its own. For three participants both seeds arrive at the same
    // pairing, so the expectations below hold for either.
    for (const std::uint32_t seed : {0u, 1u}) { // seed 1 needs three attempts
        test::ProgramUnderTest fresh;
        test::writeFile(fresh.state.files.settingsFile(), settingsWithThree);
        fresh.start();
        fresh.state.drawSeed = [seed] { return seed; };
        QTest::mouseClick(&fresh.button("btnTrek"), Qt::LeftButton);

        const DeelnemerLijst& lijst = fresh.state.deelnemerLijst;
        EXPECT_EQ(lijst[0].getrokkenNaam, "B");
        EXPECT_EQ(lijst[1].getrokkenNaam, "C");
        EXPECT_EQ(lijst[2].getrokkenNaam, "A");
        EXPECT_EQ(lijst[2].getrokkenEmail, "a@example.org");
        EXPECT_EQ(fresh.rows(), abc);
        EXPECT_EQ(fresh.listView().columnCount(), 2);
        // After a successful draw only sending is left: btnTrek is off and btnStuur is on.
        EXPECT_FALSE(fresh.button("btnTrek").isEnabled());
        EXPECT_TRUE(fresh.button("btnStuur").isEnabled());
        EXPECT_TRUE(fresh.messages.entries().empty());
    }
}

TEST_F(MainWindowTest, TheParticipantsReminderIsShownModally) {
    startWith(settingsWithThree);
    program.dialogs.expectAndAccept();
    program.window().showParticipantsReminder();
    EXPECT_EQ(program.dialogs.shown(), Names{"Form5"});
}

// Even an editor closed with nothing changed voids the draw: sending goes off and drawing comes
// back on. When the editor leaves two participants, drawing stays off as well.
TEST_F(MainWindowTest, ClosingTheParticipantsEditorAsksForANewDraw) {
    startWith(settingsWithThree);
    drawWithSeed(0);
    ASSERT_TRUE(stuurEnabled());

    program.dialogs.expectAndAccept(); // nothing changed
    program.trigger("deelnemers");
    EXPECT_FALSE(stuurEnabled());
    EXPECT_TRUE(trekEnabled());
    EXPECT_EQ(program.rows(), abc);
    EXPECT_EQ(program.state.deelnemersAantal, 3);

    // The editor replaces the list.
    program.dialogs.expect([&](QWidget& dialog) {
        // The step sets the list itself before closing. What is checked is how the window reads
        // the list once the editor returns: its rows, its count and its buttons.
        program.state.deelnemerLijst = {DEELNEMER("Zoë", "zoe@example.org"),
                                        DEELNEMER("Jan", "jan@example.org")};
        dialog.close();
    });
    program.trigger("deelnemers");
    EXPECT_EQ(program.rows(), (Rows{{"Zoë", "zoe@example.org"}, {"Jan", "jan@example.org"}}));
    EXPECT_EQ(program.state.deelnemersAantal, 2);
    EXPECT_FALSE(trekEnabled());
    EXPECT_FALSE(stuurEnabled());
    EXPECT_EQ(program.listView().columnCount(), 2);
}

// Unlike the participants editor, the SMTP dialog and About leave a finished draw standing, with
// rows, drawn names and buttons as before.
TEST_F(MainWindowTest, SmtpSettingsAndAboutLeaveTheWindowAsItIs) {
    startWith(settingsWithThree);
    drawWithSeed(0);
    program.dialogs.expectAndAccept();
    program.trigger("smtp");
    program.dialogs.expectAndAccept();
    program.trigger("About");

    EXPECT_EQ(program.dialogs.shown(), (Names{"Form2", "AboutBox"}));
    EXPECT_EQ(program.rows(), abc);
    EXPECT_FALSE(trekEnabled());
    EXPECT_TRUE(stuurEnabled());
    EXPECT_EQ(drawnNames(), (Names{"B", "C", "A"}));
}

// Help opens as a window of its own rather than a modal dialog, so dialogs.shown() stays empty.
// The streamed topic tells which required topic is missing from the text on failure.
TEST_F(MainWindowTest, HelpExplainsTheProgramInItsOwnWindow) {
    startWith(settingsWithThree);
    program.trigger("HelpContents1");
    ASSERT_NE(helpWindow(), nullptr);
    EXPECT_TRUE(helpWindow()->isVisible());
    EXPECT_TRUE(program.dialogs.shown().empty()); // the main window stays usable

    const std::string text = helpWindow()->findChild<QTextBrowser*>()->toPlainText().toStdString();
    for (const char* topic :
         {"Trek briefels", "Stuur briefels", "Servernaam", "Poort 465", "TLS", "versleuteld",
          "{naam}", "{briefel}", "{NAAM}", "{BRIEFEL}", "{voornaam}", "{wensen}", "Verlanglijstjes",
          "Sjabloon bewerken", "Iedere invulplek op een regel", ".ini", ".txt", ".log", "[Debug]",
          "Logging=1", "Briefels loggen", "Uitsluitingen"}) {
        EXPECT_NE(text.find(topic), std::string::npos) << topic;
    }
}

// The help window must be hidden both when the program ends through FileExit1 and when the main
// window's close box is used. The same program object is started again for the second way.
TEST_F(MainWindowTest, EndingTheProgramClosesTheHelpWindow) {
    startWith(settingsWithThree);
    program.trigger("HelpContents1");
    program.trigger("FileExit1");
    EXPECT_FALSE(program.window().isVisible());
    EXPECT_FALSE(helpWindow()->isVisible());

    program.start();
    program.trigger("HelpContents1");
    program.window().close(); // the window's close box
    EXPECT_FALSE(helpWindow()->isVisible());
}

// F1 works from a focused button. The help window then holds activation, so the main window is
// activated again before Ctrl+Q, which must close both windows.
TEST_F(MainWindowTest, F1OpensTheHelpAndCtrlQEndsTheProgram) {
    startWith(settingsWithThree);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window()));
    QTest::keyClick(&program.button("btnTrek"), Qt::Key_F1);
    ASSERT_NE(helpWindow(), nullptr);
    EXPECT_TRUE(helpWindow()->isVisible());

    program.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window()));
    QTest::keyClick(&program.listView(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(program.window().isVisible());
    EXPECT_FALSE(helpWindow()->isVisible());
}

// With two participants a hint sits on the list view's viewport, so it is drawn over the empty
// rows. It goes once the editor returns three participants and comes back when it returns none.
TEST_F(MainWindowTest, AHintSaysWhereToAddParticipantsUntilThereAreThree) {
    startWith("[Smtp]\nServernaam=smtp.example.org\nAntwoordadres=sint@example.org\n"
              "[Deelnemers]\nAantal=2\nNaam0=A\nEmail0=a@example.org\n"
              "Naam1=B\nEmail1=b@example.org\n");
    QLabel& hint = label("participantsHint");
    EXPECT_TRUE(hint.isVisible());
    EXPECT_EQ(hint.text(), "Voeg deelnemers toe via Instellingen > Deelnemers (Ctrl+D)");
    EXPECT_EQ(hint.parentWidget(), program.listView().viewport());
    EXPECT_EQ(program.rows(), (Rows{{"A", "a@example.org"}, {"B", "b@example.org"}}));

    // Queues an editor step that puts lijst into the state and closes the dialog, then opens the
    // editor; the step runs during trigger().
    const auto closeEditorWith = [&](const DeelnemerLijst& lijst) {
        program.dialogs.expect([&, lijst](QWidget& dialog) {
            program.state.deelnemerLijst = lijst;
            dialog.close();
        });
        program.trigger("deelnemers");
    };
    closeEditorWith({{"A", "a@example.org"}, {"B", "b@example.org"}, {"C", "c@example.org"}});
    EXPECT_FALSE(hint.isVisible());
    EXPECT_EQ(program.rows(), abc);
    closeEditorWith({});
    EXPECT_TRUE(hint.isVisible());
    EXPECT_EQ(program.listView().topLevelItemCount(), 0);
}

// Logging=1 makes btnStuur only log the pairs, so it can be pressed without a mail server. The
// label appears with the draw, changes once sending is pressed, and hides when the participants
// editor voids a second draw.
TEST_F(MainWindowTest, TheStatusBarSaysWhenTheLotsAreReadyUntilTheNextAction) {
    startWith(settingsWithThree + "[Debug]\nLogging=1\n");
    QLabel& progress = label("progressLabel");
    EXPECT_FALSE(progress.isVisible());
    drawWithSeed(0);
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.text(), "3 briefels getrokken, klaar om te versturen");

    QTest::mouseClick(&program.button("btnStuur"), Qt::LeftButton); // logs the pairs only
    EXPECT_NE(progress.text(), "3 briefels getrokken, klaar om te versturen");

    drawWithSeed(0);
    ASSERT_TRUE(progress.isVisible());
    program.dialogs.expectAndAccept();
    program.trigger("deelnemers"); // the draw is void now
    EXPECT_FALSE(progress.isVisible());
}

// With three participants all named Jan the draw is refused with one message, and the progress
// label must not claim that anything is ready.
TEST_F(MainWindowTest, ARefusedDrawSaysNothingIsReady) {
    startWith("[Smtp]\nServernaam=smtp.example.org\nAntwoordadres=sint@example.org\n"
              "[Deelnemers]\nAantal=3\n"
              "Naam0=Jan\nEmail0=jan1@example.org\nNaam1=Jan\nEmail1=jan2@example.org\n"
              "Naam2=Jan\nEmail2=jan3@example.org\n");
    drawWithSeed(0);
    EXPECT_EQ(program.messages.entries().size(), 1u);
    EXPECT_FALSE(label("progressLabel").isVisible());
}

TEST_F(MainWindowTest, HelpOpensOverTheMainWindowAndClosesWithEscapeOrCtrlW) {
    startWith(settingsWithThree);
    // Moved off the screen's centre, so a help window centred on the screen would fail the check
    // and only one centred on the main window passes.
    program.window().move(40, 30); // away from the middle of the screen
    for (const QKeyCombination key :
         {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
        program.trigger("HelpContents1");
        QWidget* help = helpWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(help));
        // A Manhattan distance of 1 leaves room for half a pixel of rounding when the two windows'
        // sizes differ by an odd number.
        const QPoint offset = help->geometry().center() - program.window().geometry().center();
        EXPECT_LE(offset.manhattanLength(), 1);

        // The text takes the keys, to scroll.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return help->isAncestorOf(QApplication::focusWidget()); }));
        // The key goes to the focused widget inside the help, so Escape and Ctrl+W must close the
        // window from the text browser itself.
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
        EXPECT_FALSE(help->isVisible());
        EXPECT_TRUE(program.window().isVisible());
    }
}

// No settings file is written, so start() shows the settings reminder Form4. Both steps are queued
// before start() because the reminder, and the SMTP dialog its button opens, run inside it. The
// second step checks that the SMTP dialog opens with the server field focused.
TEST(SettingsReminderInTheProgramTest, ItsSecondButtonOpensTheSmtpSettings) {
    test::ProgramUnderTest program;
    program.dialogs.expect([](QWidget& reminder) {
        auto* button = reminder.findChild<QPushButton*>(QStringLiteral("btnInstellingen"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), "&Instellingen openen");
        QTest::mouseClick(button, Qt::LeftButton);
    });
    program.dialogs.expect([](QWidget& settings) {
        EXPECT_TRUE(settings.findChild<QLineEdit*>(QStringLiteral("Server"))->hasFocus());
        settings.close();
    });
    program.start();
    EXPECT_EQ(program.dialogs.shown(), (Names{"Form4", "Form2"}));
    EXPECT_TRUE(program.dialogs.forgotten().empty());
    EXPECT_TRUE(program.messages.entries().empty());
}

TEST_F(MainWindowTest, AnErrorLeavingAHandlerIsReportedAndTheProgramGoesOn) {
    // Three participants of one name: the draw refuses them with a message. The
    // first time, showing that message fails.
    startWith("[Smtp]\nServernaam=smtp.example.org\nAntwoordadres=sint@example.org\n"
              "[Deelnemers]\nAantal=3\n"
              "Naam0=Jan\nEmail0=jan1@example.org\nNaam1=Jan\nEmail1=jan2@example.org\n"
              "Naam2=Jan\nEmail2=jan3@example.org\n");
    // Size 1 means the first message only. The reported error that follows (size 2) and the repeat
    // on the second click (size 3) pass through, so the thrown Exception must come back as an
    // Error that carries its text.
    program.messages.onMessage = [&](const test::MessageRecorder::Entry& entry) {
        if (program.messages.entries().size() == 1) {
            throw Exception("Het scherm is verdwenen: " + entry.text);
        }
    };
    QTest::mouseClick(&program.button("btnTrek"), Qt::LeftButton);
    QTest::mouseClick(&program.button("btnTrek"), Qt::LeftButton);

    const auto& entries = program.messages.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].kind, MessageKind::Message);
    EXPECT_EQ(entries[1].kind, MessageKind::Error);
    EXPECT_EQ(entries[1].text, "Het scherm is verdwenen: " + entries[0].text);
    EXPECT_EQ(entries[2], entries[0]); // the second click ran the draw again
    EXPECT_TRUE(program.window().isVisible());
    // The refused draw leaves btnTrek enabled, which is what let the second click run it again.
    EXPECT_TRUE(trekEnabled());
}

// Sixty participants would show a repaint per row. Start-up and an unchanged editor must each
// paint the list fewer than ten times, and the draw at least once but fewer than sixty times.
TEST_F(MainWindowTest, StartUpAndTheEditorPaintTheListOnceWhileTheDrawPaintsAsItGoes) {
    std::string file = "[Smtp]\nServernaam=smtp.example.org\nAntwoordadres=sint@example.org\n"
                       "[Deelnemers]\nAantal=60\n";
    for (int i = 0; i < 60; ++i) {
        const std::string n = std::to_string(i);
        file += "Naam" + n + "=Deelnemer " + n + "\nEmail" + n + "=d" + n + "@example.org\n";
    }
    // The counter watches the viewport from before start(), so the paints of start-up itself are
    // counted.
    test::PaintCounter counter(*program.listView().viewport());
    startWith(file);
    ASSERT_EQ(program.rows().size(), 60u);
    EXPECT_LT(counter.count(), 10); // showing the window paints a few times too

    counter.reset();
    program.dialogs.expectAndAccept();
    program.trigger("deelnemers");
    EXPECT_EQ(program.rows().size(), 60u);
    EXPECT_LT(counter.count(), 10);

    // The first row at once, then no more often than a screen shows a picture:
    // sixty rows go in well within one.
    counter.reset();
    drawWithSeed(0);
    EXPECT_GE(counter.count(), 1);
    EXPECT_LT(counter.count(), 60);
    EXPECT_EQ(program.rows().size(), 60u);
}

} // namespace
} // namespace briefels
