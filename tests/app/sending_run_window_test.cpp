/*
 * Drives the main window end to end, from the settings file to mail received by a local test SMTP
 * server. The fixture's startWith must run first in each test: it writes the settings (SMTP
 * pointed at the server, three participants A, B and C) and a template, starts the program, fixes
 * the draw seed and draws. Each test then clicks the send button and checks what the server
 * received, the log file, the rows, the progress and status texts and which buttons are enabled.
 * RunEndTest takes a table of ways to spoil the template or the log file; outside Windows it adds
 * symbolic links, FIFOs and /dev/full. For each case it checks the two boxes shown, then the way
 * back: mend the file, accept the participants dialog, draw and send again.
 */
#include "log_entries.h"
#include "program_under_test.h"
#include "smtp_test_server.h"

#include <filesystem>
#include <functional>
#include <ostream>
#ifndef _WIN32
#include <sys/stat.h>
#endif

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
    // Runs once, before the first fixture of the suite is built, so every test sends through the
    // same SMTP library.
    static void SetUpTestSuite() { test::useSmtpLibrary(); }

    // The extra text goes between the Antwoordadres line and the [Deelnemers] section. It can add
    // keys to [Smtp] or start a section of its own, as "[Debug]\nLogging=1\n" does. The ASSERT at
    // the end marks the test failed but returns only from this helper.
    void startWith(const std::string& extra) {
        // The port comes from the running test server, so the settings always point at this
        // fixture's own server.
        test::writeFile(program.state.files.settingsFile(),
                        "[Smtp]\nServernaam=127.0.0.1\nPoort=" + std::to_string(server.port()) +
                            "\nAntwoordadres=sint@example.org\n" + extra +
                            "[Deelnemers]\nAantal=3\n"
                            "Naam0=A\nEmail0=a@example.org\n"
                            "Naam1=B\nEmail1=b@example.org\n"
                            "Naam2=C\nEmail2=c@example.org\n");
        // {naam} is filled with the sender's own name and {briefel} with the name drawn, as the
        // expected bodies "Dag A, jij trekt B." show.
        test::writeFile(program.state.files.templateFile(), "Dag {naam}, jij trekt {briefel}.");
        // Both files are in place before start().
        program.start();
        // The seed function always returns 0, so every later draw in a test, including the redraws
        // after a failed run, gives the same pairs.
        program.state.drawSeed = [] { return 0u; }; // A draws B, B draws C, C draws A
        draw();
        // Each test begins with a finished draw, ready to send.
        ASSERT_TRUE(program.button("btnStuur").isEnabled());
    }

    void draw() { QTest::mouseClick(&program.button("btnTrek"), Qt::LeftButton); }
    void send() { QTest::mouseClick(&program.button("btnStuur"), Qt::LeftButton); }
    // The progress label holds the count after a run, e.g. "3 verstuurd, 0 mislukt", or the text a
    // draw sets.
    QString progressText() { return program.window().findChild<QLabel*>("progressLabel")->text(); }

    // Reads the log file back as one string per entry, so whole runs can be compared as lists.
    Lines log() { return test::logEntries(program.state.files.logFile()); }
    // The status bar's currentMessage; the tests expect it empty after a run, whether the run
    // succeeded or ended early.
    QString statusText() {
        return program.window().findChild<QStatusBar*>("StatusBar1")->currentMessage();
    }

    // Declared before program, so the server is built first and its port exists when startWith
    // writes it. Members are destroyed in reverse order, so the program goes before the server.
    test::SmtpTestServer server;
    test::ProgramUnderTest program;
    // The participants in file order; program.rows() must still show them after a run, finished or
    // ended early.
    const Rows abc = {{"A", "a@example.org"}, {"B", "b@example.org"}, {"C", "c@example.org"}};
};

// With seed 0 the lots go out in participant order, so received[i] is the lot of participant i.
TEST_F(SendingRunWindowTest, TheSendButtonMailsEveryParticipant) {
    startWith("");
    send();

    // ASSERT before indexing: a shorter list stops the test instead of reading past its end.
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
    // After a run the draw is open again and sending is off, so the same draw cannot be sent
    // twice.
    EXPECT_TRUE(program.button("btnTrek").isEnabled());
    EXPECT_FALSE(program.button("btnStuur").isEnabled());
    EXPECT_TRUE(program.messages.entries().empty());
}

// The count of a run stays through unrelated dialogs, such as the about box, until a new draw or
// an accepted participants editor replaces or clears it.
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
             // The answer is queued before the trigger, because the trigger opens the dialog and
             // returns only after it has closed.
             program.dialogs.expectAndAccept();
             program.trigger("deelnemers");
         },
         QString()},
    };
    startWith("");
    // The first case starts from startWith's draw. Its own act is a draw, so the second case finds
    // sending still on. The draw inside the loop runs only when a case starts with sending off.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        if (!program.button("btnStuur").isEnabled()) {
            draw();
        }
        send();
        EXPECT_EQ(progressText(), QStringLiteral("3 verstuurd, 0 mislukt"));
        // The about box is accepted the same way: the answer is queued first, then the trigger
        // opens it.
        program.dialogs.expectAndAccept(); // the about box is no next action
        program.trigger("About");
        EXPECT_EQ(progressText(), QStringLiteral("3 verstuurd, 0 mislukt"));
        // Either the draw (which sets its own text) or the participants editor (which leaves the
        // label empty) ends the count shown.
        c.act();
        EXPECT_EQ(progressText(), c.textAfter);
    }
}

// A lot without the drawn name, or with a placeholder that fills in nothing,
// goes out only when the user says so; "Nee" sends nothing and keeps the draw.
TEST_F(SendingRunWindowTest, ATemplateWithoutTheDrawnNameOrWithAnUnknownPlaceholderIsAskedAbout) {
    // Expected question texts. Both are compared in full, in the order the program asks them.
    const QString noDrawnName = QStringLiteral("Het sjabloon bevat geen {briefel}: niemand leest "
                                               "wie hij of zij getrokken heeft. Toch versturen?");
    const QString unknown =
        QStringLiteral("Het sjabloon bevat {brifel}, dat niets wordt. Toch versturen?");
    std::string highBytes; // no text in any word, but text: Windows-1252
    // Bytes 0x80 to 0xFF, repeated over 16 KB: no byte below 128, so there is no placeholder in
    // it.
    for (int i = 0; i < 16 * 1024; ++i) {
        highBytes += char(0x80 + i % 128);
    }
    struct Case {
        const char* name;
        std::string text;
        std::vector<QString> questions;
        // The first lot of the case is received[sent - 3], the lot for A.
        Lines firstBody; // empty: not compared
    };
    // The misspelt case asks twice, about the missing {briefel} and then about {brifel}. The
    // capitals case asks nothing, so {BRIEFEL} counts as the drawn name.
    const Case cases[] = {
        {"a misspelt placeholder", "Dag {naam}, jij trekt {brifel}.", {noDrawnName, unknown},
         {"Dag A, jij trekt {brifel}."}},
        {"an empty template", "", {noDrawnName}, {}},
        {"only the own name", "Dag {naam}.", {noDrawnName}, {"Dag A."}},
        {"16 KB of bytes above 127", highBytes, {noDrawnName}, {}},
        {"the drawn name in capitals", "Dag {naam}, jij trekt {BRIEFEL}.", {},
         {"Dag A, jij trekt B."}},
    };
    startWith("");
    std::vector<QString> asked;
    // Queues a handler for the next dialog. It records the box's text and clicks the button with
    // the given object name. button is a string literal, so capturing the pointer by value is
    // enough.
    const auto answer = [&](const char* button) {
        program.dialogs.expect([&asked, button](QWidget& box) {
            asked.push_back(qobject_cast<QMessageBox*>(&box)->text());
            box.findChild<QPushButton*>(QString::fromUtf8(button))->click();
        });
    };
    // The server keeps every message across cases, so the wanted total grows by 3 each case. The
    // third case waits for 9 messages and compares received[6].
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(program.state.files.templateFile(), c.text);
        // First a "Nee" pass, for cases that ask. Only the first question must appear; no new
        // connection may be opened; the draw must stay sendable.
        if (!c.questions.empty()) {
            const std::size_t connections = server.connectionCount();
            answer("btnNee");
            send();
            EXPECT_EQ(asked, std::vector<QString>{c.questions.front()}); // nothing after a Nee
            EXPECT_EQ(server.connectionCount(), connections);
            EXPECT_TRUE(program.button("btnStuur").isEnabled()); // the draw waits
            asked.clear();
        }
        // One "Ja" per expected question, queued in order before the send that asks them.
        for (std::size_t i = 0; i < c.questions.size(); ++i) {
            answer("btnJa");
        }
        send();
        EXPECT_EQ(asked, c.questions);
        asked.clear();
        sent += 3;
        const auto& received = server.waitForMessages(sent);
        ASSERT_EQ(received.size(), sent);
        if (!c.firstBody.empty()) {
            EXPECT_EQ(received[sent - 3].bodyLines, c.firstBody);
        }
        // A finished run turns sending off, so each case after this one needs a fresh draw.
        draw();
    }
    // Every queued answer was used, and no dialog appeared that had no answer waiting.
    EXPECT_TRUE(program.dialogs.forgotten().empty());
    EXPECT_EQ(program.dialogs.pendingSteps(), 0u);
}

TEST_F(SendingRunWindowTest, TheDiagnosticModeLogsThePairsInstead) {
    // Logging=1 under [Debug] turns the send button into a log button; the pairs go to the log
    // file instead of the server.
    startWith("[Debug]\nLogging=1\n");
    EXPECT_EQ(program.button("btnStuur").text(), QStringLiteral("Briefels &loggen"));
    send();

    EXPECT_EQ(log(), (Lines{"A trekt B", "B trekt C", "C trekt A"}));
    // Zero connections: the diagnostic run never touches the network.
    EXPECT_EQ(server.connectionCount(), 0u);
    EXPECT_TRUE(program.button("btnTrek").isEnabled());
    EXPECT_FALSE(program.button("btnStuur").isEnabled());
}

// A run ended by a file it cannot use: the template or the log as a user may
// leave it. What the file's reader or writer shows first, and the error box
// after it, are the Part's; then the way on, which must work.
struct RunEndCase {
    const char* name;
    bool log; // else the template
    // Turns the file at the given path into something the run cannot use, before the send.
    std::function<void(const std::string& file)> spoil;
    // Builds the text of the first box from the file's path. For log cases the error box repeats
    // it with a full stop.
    std::function<std::string(const std::string& file)> box;
    std::size_t sentFirst = 0; // lots that went out before the end
};

// GoogleTest calls this to print a parameter in failure output; the case's name is enough to tell
// them apart.
void PrintTo(const RunEndCase& c, std::ostream* out) {
    *out << c.name;
}

std::string cannotOpen(const std::string& file) {
    return "Kan bestand " + file + " niet openen voor lezen";
}

std::string cannotOpenLog(const std::string& file) {
    return "Kan logbestand " + file + " niet openen";
}

// Text with zero bytes in it, as an image or a word processor's file has.
std::string binaryBytes() {
    // i = 0 already gives a zero byte, and the values cycle through the whole byte range.
    std::string bytes;
    for (int i = 0; i < 16 * 1024; ++i) {
        bytes += char((i * 7919) % 256);
    }
    return bytes;
}

class RunEndTest : public SendingRunWindowTest,
                   public ::testing::WithParamInterface<RunEndCase> {};

// Every case ends the run with the rows still listed, the status empty and both buttons off. Only
// the recovery path below turns drawing back on.
TEST_P(RunEndTest, ListsEveryoneClearsTheStatusAndSaysHowToGoOn) {
    const RunEndCase& c = GetParam();
    startWith("");
    const AppFiles& files = program.state.files;
    // The spoiled file is the log file or the template, chosen by the case's log flag.
    const std::string file = c.log ? files.logFile() : files.templateFile();
    c.spoil(file);
    send();

    // A log failure repeats the first box's text with a full stop. A template failure always gives
    // the same fixed text, whatever the reason.
    const std::string error = c.log ? c.box(file) + "." : "Kan invoerbestand niet lezen.";
    ASSERT_EQ(program.messages.entries(),
              (std::vector<test::MessageRecorder::Entry>{{MessageKind::Message, c.box(file)},
                                                         {MessageKind::Error, error}}));
    const std::string drawAgain =
        " en sluit daarna Instellingen > Deelnemers met OK; dan kan er opnieuw getrokken worden.";
    // The details name the file to mend and the way to draw again: close the participants dialog
    // with OK.
    EXPECT_EQ(program.messages.entries()[1].details,
              c.log ? "Zorg dat het logbestand in de map " + files.folder() +
                          " geschreven kan worden en dat er schijfruimte vrij is," + drawAgain
                    : "Herstel het sjabloon (Bestand > Sjabloon bewerken)" + drawAgain);
    EXPECT_EQ(program.rows(), abc);
    EXPECT_TRUE(statusText().isEmpty());
    EXPECT_FALSE(program.button("btnTrek").isEnabled());
    EXPECT_FALSE(program.button("btnStuur").isEnabled());
    // For LogDevFull one lot went out before the log write failed; the others expect none.
    EXPECT_EQ(server.waitForMessages(c.sentFirst).size(), c.sentFirst);

    // The way on: the file mended, the participants dialog closed, a draw and a run.
    std::filesystem::remove_all(file);
    // Only the template is written back. The log is left absent, and the next run writes it again,
    // as its last three entries show.
    if (!c.log) {
        test::writeFile(file, "Dag {naam}, jij trekt {briefel}.");
    }
    // Cleared, so the check at the end sees only what the second run shows.
    program.messages.clear();
    program.dialogs.expectAndAccept();
    // Accepting the participants dialog is what turns drawing back on after an ended run.
    program.trigger("deelnemers");
    ASSERT_TRUE(program.button("btnTrek").isEnabled());
    draw();
    send();
    // The total counts lots sent before the end, if any, plus the three of the new run.
    const auto& received = server.waitForMessages(c.sentFirst + 3);
    ASSERT_EQ(received.size(), c.sentFirst + 3);
    EXPECT_EQ(received.back().bodyLines, Lines{"Dag C, jij trekt A."});
    const Lines entries = log();
    // Checked first, so that entries.end() - 3 stays inside the list.
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(Lines(entries.end() - 3, entries.end()),
              (Lines{"GOED: Verzenden naar A <a@example.org>",
                     "GOED: Verzenden naar B <b@example.org>",
                     "GOED: Verzenden naar C <c@example.org>"}));
    EXPECT_TRUE(program.messages.entries().empty());
    EXPECT_TRUE(program.button("btnTrek").isEnabled());
}

// std::filesystem::remove returns false when nothing is there, so spoiling a missing file is
// harmless.
const auto removed = [](const std::string& file) { std::filesystem::remove(file); };
// Leaves a folder where the program expects a regular file.
const auto aFolder = [](const std::string& file) {
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
};

std::vector<RunEndCase> runEndCases() {
    std::vector<RunEndCase> cases = {
        {"TemplateMissing", false, removed, cannotOpen},
        {"TemplateAFolder", false, aFolder, cannotOpen},
        {"TemplateOfBinaryBytes", false,
         [](const std::string& file) { test::writeFile(file, binaryBytes()); },
         [](const std::string& file) { return "Bestand " + file + " is geen tekstbestand"; }},
        {"TemplateOver1MB", false,
         [](const std::string& file) {
             test::writeFile(file, "{briefel}" + std::string(1024 * 1024, '.'));
         },
         [](const std::string& file) {
             return "Bestand " + file + " is te groot voor een sjabloon (meer dan 1 MB)";
         }},
        {"LogAFolder", true, aFolder, cannotOpenLog},
    };
#ifndef _WIN32
    // Linux alone: symbolic links, FIFOs and /dev/full.
    const auto linkedTo = [](const char* target) {
        // Replaces the file by a symbolic link to target. "nergens.txt" is resolved next to the
        // link and names nothing, so the link dangles.
        return [target](const std::string& file) {
            std::filesystem::remove(file);
            std::filesystem::create_symlink(target, file);
        };
    };
    const auto aPipe = [](const std::string& file) {
        std::filesystem::remove(file);
        // An ASSERT inside a lambda returns only from the lambda; the test is still marked failed.
        ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    };
    // Added to the end, after the common cases, so the common cases run the same way on every
    // platform.
    cases.insert(cases.end(),
                 {
                     {"TemplateADanglingLink", false, linkedTo("nergens.txt"), cannotOpen},
                     {"TemplateAPipe", false, aPipe, cannotOpen},
                     {"TemplateDevZero", false, linkedTo("/dev/zero"), cannotOpen},
                     {"LogAPipe", true, aPipe, cannotOpenLog},
                     {"LogDevFull", true, linkedTo("/dev/full"), // opens, never writes
                      [](const std::string& file) {
                          return "Kan niet schrijven naar logbestand " + file;
                      },
                      1},
                 });
#endif
    return cases;
}

// Test names come from each case's name, so every name must stay a valid identifier and be unique.
INSTANTIATE_TEST_SUITE_P(Files, RunEndTest, ::testing::ValuesIn(runEndCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace briefels
