#include "log_entries.h"
#include "program_under_test.h"
#include "smtp_test_server.h"

#include <filesystem>
#include <functional>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Lines = std::vector<std::string>;
using Rows = std::vector<test::ProgramUnderTest::Row>;

// The whole road: settings and participants in the file, the draw, the send.
class SendingRunWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::useSmtpLibrary(); }

    void startWith(const std::string& extra) {
        test::writeFile(program.state.files.settingsFile(),
                        "[Smtp]\nServernaam=127.0.0.1\nPoort=" + std::to_string(server.port()) +
                            "\nAntwoordadres=sint@example.org\n" + extra +
                            "[Deelnemers]\nAantal=3\n"
                            "Naam0=A\nEmail0=a@example.org\n"
                            "Naam1=B\nEmail1=b@example.org\n"
                            "Naam2=C\nEmail2=c@example.org\n");
        test::writeFile(program.state.files.templateFile(), "Dag {naam}, jij trekt {briefel}.");
        program.start();
        program.state.drawSeed = [] { return 0u; }; // A draws B, B draws C, C draws A
        draw();
        ASSERT_TRUE(program.button("btnStuur").isEnabled());
    }

    void draw() { QTest::mouseClick(&program.button("btnTrek"), Qt::LeftButton); }
    void send() { QTest::mouseClick(&program.button("btnStuur"), Qt::LeftButton); }
    QString progressText() { return program.window().findChild<QLabel*>("progressLabel")->text(); }

    Lines log() { return test::logEntries(program.state.files.logFile()); }
    QString statusText() {
        return program.window().findChild<QStatusBar*>("StatusBar1")->currentMessage();
    }

    test::SmtpTestServer server;
    test::ProgramUnderTest program;
    const Rows abc = {{"A", "a@example.org"}, {"B", "b@example.org"}, {"C", "c@example.org"}};
};

TEST_F(SendingRunWindowTest, TheSendButtonMailsEveryParticipant) {
    startWith("");
    send();

    const auto& received = server.waitForMessages(3);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].bodyLines, Lines{"Dag A, jij trekt B."});
    EXPECT_EQ(received[1].bodyLines, Lines{"Dag B, jij trekt C."});
    EXPECT_EQ(received[2].bodyLines, Lines{"Dag C, jij trekt A."});
    EXPECT_EQ(received[0].xMailer, "Zelmora");
    EXPECT_EQ(log(), (Lines{"GOED: Verzenden naar A <a@example.org>",
                            "GOED: Verzenden naar B <b@example.org>",
                            "GOED: Verzenden naar C <c@example.org>"}));
    EXPECT_EQ(program.rows(), abc);
    EXPECT_TRUE(statusText().isEmpty());
    EXPECT_TRUE(program.button("btnTrek").isEnabled());
    EXPECT_FALSE(program.button("btnStuur").isEnabled());
    EXPECT_TRUE(program.messages.entries().empty());
}

TEST_F(SendingRunWindowTest, TheRunsCountStaysUntilTheNextDrawOrEdit) {
    struct Case {
        const char* action;
        std::function<void()> act;
        QString textAfter; // the draw says it is ready instead
    };
    const Case cases[] = {
        {"draw", [this] { draw(); }, QStringLiteral("3 briefels getrokken, klaar om te versturen")},
        {"participants editor",
         [this] {
             program.dialogs.expectAndAccept();
             program.trigger("deelnemers");
         },
         QString()},
    };
    startWith("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        if (!program.button("btnStuur").isEnabled()) {
            draw();
        }
        send();
        EXPECT_EQ(progressText(), QStringLiteral("3 verstuurd, 0 mislukt"));
        program.dialogs.expectAndAccept(); // the about box is no next action
        program.trigger("About");
        EXPECT_EQ(progressText(), QStringLiteral("3 verstuurd, 0 mislukt"));
        c.act();
        EXPECT_EQ(progressText(), c.textAfter);
    }
}

TEST_F(SendingRunWindowTest, AMissingTemplateLeavesBothButtonsOff) {
    startWith("");
    std::filesystem::remove(program.state.files.templateFile());
    send();

    const std::string box =
        "Kan bestand " + program.state.files.templateFile() + " niet openen voor lezen";
    EXPECT_EQ(
        program.messages.entries(),
        (std::vector<test::MessageRecorder::Entry>{
            {MessageKind::Message, box}, {MessageKind::Error, "Kan invoerbestand niet lezen."}}));
    EXPECT_FALSE(program.button("btnTrek").isEnabled());
    EXPECT_FALSE(program.button("btnStuur").isEnabled());
    EXPECT_EQ(server.connectionCount(), 0u);
    EXPECT_TRUE(log().empty());
}

TEST_F(SendingRunWindowTest, AnUnknownPlaceholderIsAskedAboutBeforeAnythingGoesOut) {
    startWith("");
    test::writeFile(program.state.files.templateFile(), "Dag {naam}, jij trekt {brifel}.");
    std::vector<QString> questions;
    const auto answer = [&](const char* button) {
        program.dialogs.expect([&questions, button](QWidget& box) {
            questions.push_back(qobject_cast<QMessageBox*>(&box)->text());
            box.findChild<QPushButton*>(QString::fromUtf8(button))->click();
        });
    };
    answer("btnNee");
    send();
    EXPECT_EQ(server.connectionCount(), 0u);
    EXPECT_TRUE(program.button("btnStuur").isEnabled()); // the draw waits

    answer("btnJa");
    send();
    const auto& received = server.waitForMessages(3);
    EXPECT_EQ(received[0].bodyLines, Lines{"Dag A, jij trekt {brifel}."});
    const QString question =
        QStringLiteral("Het sjabloon bevat {brifel}, dat niets wordt. Toch versturen?");
    EXPECT_EQ(questions, (std::vector<QString>{question, question}));
    EXPECT_EQ(program.dialogs.shown(), (Lines{"ConfirmBox", "ConfirmBox"}));
}

TEST_F(SendingRunWindowTest, TheDiagnosticModeLogsThePairsInstead) {
    startWith("[Debug]\nLogging=1\n");
    EXPECT_EQ(program.button("btnStuur").text(), QStringLiteral("Briefels loggen"));
    send();

    EXPECT_EQ(log(), (Lines{"A trekt B", "B trekt C", "C trekt A"}));
    EXPECT_EQ(server.connectionCount(), 0u);
    EXPECT_TRUE(program.button("btnTrek").isEnabled());
    EXPECT_FALSE(program.button("btnStuur").isEnabled());
}

} // namespace
} // namespace briefels
