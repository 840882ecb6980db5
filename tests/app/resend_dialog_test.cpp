/*
 * Tests resending lots whose mail failed. After a run in which the server refuses Bert's address,
 * the resend window opens by itself and takes a corrected address. It marks any correction that is
 * not a plain mailbox and sends only the failed lot. The grid and settings file then take the new
 * address. The "opnieuw" action is enabled only between a failed run and the next draw or
 * participants edit. SetUp writes settings and a template, starts the program and fixes the draw
 * seed. Each modal window is handled by a callback queued with program.dialogs.expect before the
 * action that opens it.
 */
#include "log_entries.h"
#include "program_under_test.h"
#include "smtp_test_server.h"

#include <functional>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Lines = std::vector<std::string>;

test::SmtpServerOptions refusingBert() {
    test::SmtpServerOptions options;
    options.rejectRecipient = "bert@example.org";
    return options;
}

// Anna drew Bert, Bert drew Cees, Cees drew Anna; the server refuses Bert's address.
class ResendDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::useSmtpLibrary(); }

    void SetUp() override {
        test::writeFile(program.state.files.settingsFile(),
                        "[Smtp]\nServernaam=127.0.0.1\nPoort=" + std::to_string(server.port()) +
                            "\nAntwoordadres=sint@example.org\n"
                            "[Deelnemers]\nAantal=3\n"
                            "Naam0=Anna de Vries\nEmail0=anna@example.org\n"
                            "Naam1=Bert Jansen\nEmail1=bert@example.org\n"
                            "Naam2=Cees van Dam\nEmail2=cees@example.org\n");
        // With the fixed draw this gives Bert's lot as "Dag Bert Jansen, jij trekt Cees van Dam."
        test::writeFile(program.state.files.templateFile(), "Dag {naam}, jij trekt {briefel}.");
        program.start();
        // A fixed seed makes every draw give the same pairs, so each test knows which lot failed.
        program.state.drawSeed = [] { return 0u; };
    }

    void draw() { QTest::mouseClick(&program.button("btnTrek"), Qt::LeftButton); }
    // The resend window, when it opens, opens once the click is over.
    void send() {
        QTest::mouseClick(&program.button("btnStuur"), Qt::LeftButton);
        // Processing events lets the resend window, queued during the click, open before send
        // returns.
        QCoreApplication::processEvents();
    }
    bool resendEnabled() {
        return program.window().findChild<QAction*>(QStringLiteral("opnieuw"))->isEnabled();
    }
    QString progressText() {
        return program.window().findChild<QLabel*>(QStringLiteral("progressLabel"))->text();
    }

    // Declared before program, so the server exists when program is built and outlives it at
    // teardown.
    test::SmtpTestServer server{refusingBert()};
    test::ProgramUnderTest program;
};

// It opens by itself at the end of the run, with the reason and the
// participant's own name; the name drawn shows nowhere.
TEST_F(ResendDialogTest, TheFailedLotGoesToTheCorrectedAddressWithoutShowingTheDraw) {
    draw();
    program.dialogs.expect([](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Mislukte briefels opnieuw sturen"));
        const auto fields = dialog.findChildren<QLineEdit*>();
        ASSERT_EQ(fields.size(), 1);
        EXPECT_EQ(fields[0]->text(), QStringLiteral("bert@example.org"));
        QStringList shown;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            shown.append(label->text());
        }
        EXPECT_TRUE(shown.contains(QStringLiteral("Deelnemer 2, Bert Jansen:")))
            << shown.join('|').toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("550 5.1.1 Onbekende ontvanger")))
            << shown.join('|').toStdString();
        for (const char* name : {"Anna", "Cees"}) { // Cees is the one Bert drew
            EXPECT_FALSE(shown.join('|').contains(QString::fromLatin1(name))) << name;
        }
        // Nothing in progress yet: the buttons keep their own size on the right.
        auto* opnieuw = dialog.findChild<QPushButton*>(QStringLiteral("btnOpnieuw"));
        // With no progress shown yet, the button keeps exactly its own preferred width.
        EXPECT_EQ(opnieuw->width(), opnieuw->sizeHint().width());
        // Ctrl+A selects the whole field so the typing replaces the old address.
        QTest::keyClick(fields[0], Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(fields[0], QStringLiteral("bert@example.net"));
        QTest::mouseClick(opnieuw, Qt::LeftButton);
    });
    send();
    // No steps pending means the queued callback did run.
    EXPECT_EQ(program.dialogs.pendingSteps(), 0u);
    EXPECT_TRUE(program.dialogs.forgotten().empty());

    const auto& received = server.waitForMessages(3);
    ASSERT_EQ(received.size(), 3u);
    // The third mail goes only to the corrected address and carries Bert's own lot.
    EXPECT_EQ(received[2].rcptTos, Lines{"bert@example.net"});
    EXPECT_EQ(received[2].bodyLines, Lines{"Dag Bert Jansen, jij trekt Cees van Dam."});
    EXPECT_EQ(test::logEntries(program.state.files.logFile()),
              (Lines{"GOED: Verzenden naar Anna de Vries <anna@example.org>",
                     "FOUT: Verzenden naar Bert Jansen <bert@example.org> - 550 5.1.1 "
                     "Onbekende ontvanger",
                     "GOED: Verzenden naar Cees van Dam <cees@example.org>",
                     "GOED: Verzenden naar Bert Jansen <bert@example.net>"}));
    // Row 1 (zero-based) is Bert, now with the corrected address, which is also written to the
    // settings file as Email1.
    EXPECT_EQ(program.rows()[1], (test::ProgramUnderTest::Row{"Bert Jansen", "bert@example.net"}));
    EXPECT_NE(test::readFile(program.state.files.settingsFile()).find("Email1=bert@example.net"),
              std::string::npos);
    // After the resend all three went out and none failed, so there is nothing left to resend.
    EXPECT_EQ(progressText(), QStringLiteral("3 verstuurd, 0 mislukt"));
    EXPECT_FALSE(resendEnabled());
}

// The address as corrected follows the rule of the sending: what would not
// be sent gets the warning sign as it is typed, and is not sent.
TEST_F(ResendDialogTest, ACorrectionThatIsNoMailboxIsMarkedAndNotSent) {
    draw();
    std::vector<bool> marked;
    program.dialogs.expect([&](QWidget& dialog) {
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("adres2"));
        ASSERT_NE(field, nullptr);
        auto* warning = field->findChild<QAction*>(QStringLiteral("ongeldig"));
        ASSERT_NE(warning, nullptr);
        // The prefilled address is not marked before anything is typed.
        marked.push_back(warning->isVisible());
        // A display name with angle brackets is marked, the bare address is not, and "bert@x" is
        // marked again with a tooltip, giving true, false, true.
        for (const char* typed : {"Bert <bert@example.net>", "bert@example.net", "bert@x"}) {
            field->setText(QString::fromUtf8(typed));
            marked.push_back(warning->isVisible() && !field->toolTip().isEmpty());
        }
        // Sending with "bert@x" still in the field fails without a connection and logs the address
        // as invalid.
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnOpnieuw")),
                          Qt::LeftButton);
    });
    send();
    EXPECT_EQ(marked, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(server.connectionCount(), 3u); // the run's three, nothing for "bert@x"
    EXPECT_EQ(test::logEntries(program.state.files.logFile()).back(),
              "FOUT: Verzenden naar Bert Jansen <bert@x> - Het e-mailadres is ongeldig");
    EXPECT_TRUE(resendEnabled()); // offered again, to be corrected
}

TEST_F(ResendDialogTest, OnlyAfterAFailedRunAndUntilTheNextDrawOrEdit) {
    EXPECT_FALSE(resendEnabled());
    struct Case {
        const char* action;
        std::function<void()> act;
    };
    // Each case ends in a way that must switch the resend action off.
    const Case cases[] = {
        {"draw", [this] { draw(); }},
        {"participants editor",
         [this] {
             program.dialogs.expectAndAccept();
             program.trigger("deelnemers");
         }},
        {"cancelled resend",
         [this] {
             program.dialogs.expect([](QWidget& dialog) { dialog.close(); });
             program.trigger("opnieuw");
             EXPECT_TRUE(resendEnabled());
             draw();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Stuur can be off after a previous case, in which case a draw is made first to allow the
        // send below.
        if (!program.button("btnStuur").isEnabled()) {
            draw();
        }
        // The resend window opens after each failed run, so it is expected and closed.
        program.dialogs.expect([](QWidget& dialog) { dialog.close(); }); // it opens by itself
        send();
        EXPECT_EQ(progressText(), QStringLiteral("2 verstuurd, 1 mislukt"));
        EXPECT_TRUE(resendEnabled());
        c.act();
        EXPECT_FALSE(resendEnabled());
    }
    // Three runs of three mails give nine connections, so no case sent anything again.
    EXPECT_EQ(server.connectionCount(), 9u); // three runs of three, nothing sent again
}

// A second draw after lots went out gives everybody another name: asked
// first, and Nee (the default) keeps the draw and the resend as they are.
TEST_F(ResendDialogTest, DrawingAgainAfterLotsWentOutAsksFirst) {
    draw();
    program.dialogs.expect([](QWidget& dialog) { dialog.close(); });
    send();
    // Answers Nee to the redraw question.
    program.messages.answer = [](const std::string&) { return false; };
    draw();
    // The count of 2 is the lots sent in the run above: Anna's and Cees's.
    const std::string question = "Er zijn al 2 briefels verstuurd. Opnieuw trekken geeft "
                                 "iedereen een ander lootje. Toch opnieuw trekken?";
    EXPECT_EQ(program.messages.questions(), Lines{question});
    EXPECT_TRUE(resendEnabled());
    EXPECT_EQ(progressText(), QStringLiteral("2 verstuurd, 1 mislukt"));

    // Ja draws again, so the failed lot no longer stands and sending is possible once more.
    program.messages.answer = [](const std::string&) { return true; };
    draw();
    EXPECT_EQ(program.messages.questions(), (Lines{question, question}));
    EXPECT_FALSE(resendEnabled());
    EXPECT_TRUE(program.button("btnStuur").isEnabled());
}

} // namespace
} // namespace briefels
