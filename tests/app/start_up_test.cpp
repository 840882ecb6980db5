/*
 * Checks what the program does at start-up for a range of settings files: whether the Form4
 * reminder appears, whether the draw and send buttons are enabled, the send button's caption, and
 * which participants fill the list. Small helpers build the settings text from its section and key
 * names, so each parameterised case states only how its file differs. One test pins every default
 * when no file exists. Another shows that a second start, after the window was hidden and the file
 * rewritten, loads nothing again.
 */
#include "program_under_test.h"

#include <optional>

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Row = test::ProgramUnderTest::Row;
using Rows = std::vector<Row>;

const std::string completeSmtp = "[Smtp]\nServernaam=smtp.example.org\nPoort=587\n"
                                 "Antwoordadres=sint@example.org\n";

// The numbered keys of the participants.
std::string entries(const Rows& rows) {
    // Numbers the rows from zero in their order, so two rows give Naam0, Email0, Naam1, Email1.
    std::string keys;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        keys += "Naam" + std::to_string(i) + "=" + rows[i].first + "\n";
        keys += "Email" + std::to_string(i) + "=" + rows[i].second + "\n";
    }
    return keys;
}

std::string participants(const Rows& rows) {
    // Puts the count ahead of the entries. The bad-count cases skip this helper and write their
    // own Aantal line above entries().
    return "[Deelnemers]\nAantal=" + std::to_string(rows.size()) + "\n" + entries(rows);
}

const Rows two = {{"Jan", "jan@example.org"}, {"Zoë", "zoe@example.org"}};
const Rows three = {
    {"Jan", "jan@example.org"}, {"Zoë", "zoe@example.org"}, {"Piet", "piet@example.org"}};

// One start-up scenario: the settings text to write before start, and what the window and state
// must show afterwards.
struct StartUpCase {
    const char* name;
    std::optional<std::string> iniFile; // none: there is no settings file
    // When true, the test accepts the Form4 dialog and expects it to be the only one shown.
    bool reminderShown;
    bool trekEnabled;
    const char* stuurCaption;
    Rows rows;
};

// Lets gtest print a failing parameter by its case name instead of its raw bytes.
void PrintTo(const StartUpCase& c, std::ostream* out) {
    *out << c.name;
}

class StartUpTest : public ::testing::TestWithParam<StartUpCase> {
protected:
    test::ProgramUnderTest program;
};

TEST_P(StartUpTest, LoadsTheFileAndSetsUpTheWindow) {
    const StartUpCase& c = GetParam();
    if (c.iniFile) {
        test::writeFile(program.state.files.settingsFile(), *c.iniFile);
    }
    // Registered before start() so that the modal dialog raised during start-up finds a handler
    // waiting.
    if (c.reminderShown) {
        program.dialogs.expectAndAccept();
    }
    program.start();

    EXPECT_EQ(program.dialogs.shown(),
              c.reminderShown ? std::vector<std::string>{"Form4"} : std::vector<std::string>{});
    EXPECT_TRUE(program.dialogs.forgotten().empty());
    EXPECT_EQ(program.button("btnTrek").isEnabled(), c.trekEnabled);
    // The send button is disabled after start-up in every case, whatever its caption.
    EXPECT_FALSE(program.button("btnStuur").isEnabled());
    EXPECT_EQ(program.button("btnStuur").text().toStdString(), c.stuurCaption);
    EXPECT_EQ(program.rows(), c.rows);
    EXPECT_EQ(program.listView().columnCount(), 2);
    // The stored count must match the rows actually listed, not the Aantal in the file: a count of
    // 4 with one incomplete entry still gives 3.
    EXPECT_EQ(program.state.deelnemersAantal, int(c.rows.size()));
}

// The last lambda turns each case name into the test name. In these cases the reminder appears
// when the server name or reply address is blank or absent, three participants enable drawing
// while two do not, and Logging=1 renames the send button.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpTest,
    ::testing::Values(
        StartUpCase{"NoSettingsFile", std::nullopt, true, false, "&Stuur briefels", {}},
        // Blanks around a value are no part of it, as with the Windows profile functions.
        StartUpCase{"ServerNameOfBlanksIsNone",
                    "[Smtp]\nServernaam=   \nAntwoordadres=sint@example.org\n" +
                        participants(three),
                    true, true, "&Stuur briefels", three},
        StartUpCase{"ReplyAddressMissing",
                    "[Smtp]\nServernaam=smtp.example.org\n" + participants(three), true, true,
                    "&Stuur briefels", three},
        StartUpCase{"EmptyReplyAddress",
                    "[Smtp]\nServernaam=smtp.example.org\nAntwoordadres=\n" + participants(three),
                    true, true, "&Stuur briefels", three},
        StartUpCase{"DiagnosticMode", completeSmtp + "[Debug]\nLogging=1\n" + participants(three),
                    false, true, "Briefels &loggen", three},
        StartUpCase{"TwoParticipantsCannotDraw", completeSmtp + participants(two), false, false,
                    "&Stuur briefels", two},
        // A count that is no usable whole number reads as absent: the entries there count.
        StartUpCase{"CountTooLargeForANumber",
                    completeSmtp + "[Deelnemers]\nAantal=99999999999999999999\n" + entries(three),
                    false, true, "&Stuur briefels", three},
        StartUpCase{"CountBelowZero",
                    completeSmtp + "[Deelnemers]\nAantal=-5\n" + entries(three),
                    false, true, "&Stuur briefels", three},
        StartUpCase{"IncompleteParticipantsAreSkipped",
                    completeSmtp + "[Deelnemers]\nAantal=4\n"
                                   "Naam0=Jan\nEmail0=jan@example.org\n"
                                   "Naam1=Kees\nEmail1=\n"
                                   "Naam2=Zoë\nEmail2=zoe@example.org\n"
                                   "Naam3=Piet\nEmail3=piet@example.org\n",
                    false, true, "&Stuur briefels", three}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Starting without a file still raises the reminder, which is accepted here. Afterwards every
// setting holds its default, including port 25, and no participants are loaded.
TEST(StartUpDefaultsTest, WithoutASettingsFileEverySettingHasItsDefault) {
    test::ProgramUnderTest program;
    program.dialogs.expectAndAccept();
    program.start();
    const Settings& s = program.state.settings;
    EXPECT_EQ(s.smtpServernaam, "");
    EXPECT_EQ(s.smtpPoort, 25);
    EXPECT_EQ(s.smtpAntwoordadres, "");
    EXPECT_FALSE(s.smtpInloggen);
    EXPECT_FALSE(s.debugLogging);
    EXPECT_TRUE(program.state.deelnemerLijst.empty());
}

// The first start loads three complete participants. The file is then rewritten with two
// participants and no Smtp section, and the window is hidden and shown again.
TEST(StartUpOnceTest, RunsOnlyOnceWhateverShowsTheWindowAgain) {
    test::ProgramUnderTest program;
    test::writeFile(program.state.files.settingsFile(), completeSmtp + participants(three));
    program.start();

    // Anything loaded now would show.
    test::writeFile(program.state.files.settingsFile(), participants(two));
    // Only the About box may appear. The reminder would also show if the new file, which lacks a
    // server name, were loaded.
    program.dialogs.expectAndAccept();
    program.trigger("About");
    program.window().hide();
    // Waits until the window is really unexposed, so the next start() is a genuine re-show rather
    // than a call on a window that is still visible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program.window().windowHandle()->isExposed(); }));
    program.start();

    EXPECT_EQ(program.dialogs.shown(), std::vector<std::string>{"AboutBox"});
    EXPECT_EQ(program.rows(), three);
    EXPECT_EQ(program.state.deelnemerLijst.size(), 3u);
    EXPECT_EQ(program.state.settings.smtpServernaam, "smtp.example.org");
}

} // namespace
} // namespace briefels
