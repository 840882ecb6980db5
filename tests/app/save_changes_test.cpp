/*
 * Tests the "Wijzigingen bewaren?" box and how the smtp, deelnemers and uitsluitingen windows use
 * it when closed. The first test drives askSaveChanges directly and checks each answer's
 * SaveChoice. SaveChangesTest starts the program, opens a window through its action, changes it or
 * not, and closes it by Escape or by the close box. It then answers the question and checks
 * whether the window stayed and whether the change reached the state. AskingWindow bundles a
 * window's action name, how to change it and how to see the change stored.
 */
#include "confirm_box.h"
#include "every_window.h"
#include "participants_editor_fixture.h"
#include "program_under_test.h"

#include <functional>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace briefels {
namespace {

// The ASSERT here ends only this helper, so the calling callback carries on after a missing
// button.
void click(QWidget& window, const char* button) {
    auto* found = window.findChild<QPushButton*>(QString::fromUtf8(button));
    ASSERT_NE(found, nullptr) << button;
    QTest::mouseClick(found, Qt::LeftButton);
}

struct QuestionCase {
    const char* name;
    std::function<void(QWidget& box)> answer;
    SaveChoice choice;
};

TEST(SaveChangesQuestionTest, EachAnswerGivesItsChoice) {
    const QuestionCase cases[] = {
        {"Ja", [](QWidget& box) { click(box, "btnJa"); }, SaveChoice::Save},
        {"Nee", [](QWidget& box) { click(box, "btnNee"); }, SaveChoice::Discard},
        {"Annuleren", [](QWidget& box) { click(box, "btnAnnuleren"); }, SaveChoice::Cancel},
        {"Escape", [](QWidget& box) { QTest::keyClick(&box, Qt::Key_Escape); }, SaveChoice::Cancel},
        {"Enter", [](QWidget& box) { QTest::keyClick(&box, Qt::Key_Return); }, SaveChoice::Save},
    };
    QWidget parent;
    for (const QuestionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh driver for each case keeps the forgotten check to this case's box alone.
        test::ModalDialogDriver boxes;
        QString question;
        boxes.expect([&](QWidget& box) {
            // The box's message text is read before answering, since the answer closes the box.
            question = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
            c.answer(box);
        });
        // Enter gives Save, as Ja does, while Escape gives Cancel.
        EXPECT_EQ(askSaveChanges(&parent), c.choice);
        EXPECT_EQ(question, "Wijzigingen bewaren?");
        EXPECT_TRUE(boxes.forgotten().empty());
    }
}

// A window of the program that asks before it throws changes away.
struct AskingWindow {
    const char* action;
    std::function<void(QWidget& window)> change;
    std::function<bool(const AppState& state)> stored;
};

const AskingWindow smtp{
    "smtp",
    [](QWidget& window) {
        auto& server = *window.findChild<QLineEdit*>(QStringLiteral("Server"));
        server.selectAll();
        // With all text selected the typing replaces the server name.
        QTest::keyClicks(&server, QStringLiteral("smtp.nieuw.nl"));
    },
    [](const AppState& state) { return state.settings.smtpServernaam == "smtp.nieuw.nl"; }};
const AskingWindow participants{
    "deelnemers",
    [](QWidget& window) {
        // Types a fourth participant and commits the row with Return; stored then looks for four
        // entries in the list.
        test::runSteps(window, {"Ctrl+End", "=Dirk", "Tab", "=dirk@x.nl", "Return"});
    },
    [](const AppState& state) { return state.deelnemerLijst.size() == 4; }};
const AskingWindow exclusions{
    "uitsluitingen", [](QWidget& window) { click(window, "btnToevoegen"); },
    [](const AppState& state) { return state.uitsluitingen.size() == 1; }};

// Escape goes to the current focus widget, which can be a field or cell inside the window.
void escape(QWidget& /*window*/) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
}
void closeBox(QWidget& window) {
    window.close();
}

struct ClosingCase {
    const char* name;
    const AskingWindow& window;
    void (*closeIt)(QWidget& window);
    const char* answer; // the question's button; nullptr when no question may come
    bool changed;
    bool stays;
    bool stored;
};

class SaveChangesTest : public ::testing::TestWithParam<ClosingCase> {};

void PrintTo(const ClosingCase& c, std::ostream* out) {
    *out << c.name;
}

TEST_P(SaveChangesTest, TheQuestionDecidesWhatIsKept) {
    const ClosingCase& c = GetParam();
    test::ProgramUnderTest program;
    test::startForEveryWindow(program);
    // Whether the window is still open right after the close attempt, as after Annuleren.
    bool stayed = false;
    program.dialogs.expect([&](QWidget& window) {
        if (c.changed) {
            c.window.change(window);
        }
        c.closeIt(window);
        stayed = window.isVisible();
        if (stayed) {
            // A window that stayed is closed here, so trigger can return and the test can finish.
            static_cast<QDialog&>(window).done(QDialog::Rejected);
        }
    });
    if (c.answer != nullptr) {
        // Queued second, for the question box that opens once the window is being closed.
        program.dialogs.expect([&](QWidget& box) { click(box, c.answer); });
    }
    program.trigger(c.window.action);

    const std::size_t questions = c.answer != nullptr ? 1 : 0;
    // Only the window is shown when no question may come, otherwise the window and then the
    // question box.
    ASSERT_EQ(program.dialogs.shown().size(), 1 + questions);
    if (questions != 0) {
        EXPECT_EQ(program.dialogs.shown()[1], "SaveChangesBox");
    }
    EXPECT_TRUE(program.dialogs.forgotten().empty());
    EXPECT_EQ(stayed, c.stays);
    // Ja stores the change; Nee, Annuleren or no change leave the state without it.
    EXPECT_EQ(c.window.stored(program.state), c.stored);
}

// clang-format off
const ClosingCase closingCases[] = {
    {"SmtpEscapeJa", smtp, escape, "btnJa", true, false, true},
    {"SmtpCloseBoxNee", smtp, closeBox, "btnNee", true, false, false},
    {"SmtpEscapeAnnuleren", smtp, escape, "btnAnnuleren", true, true, false},
    {"SmtpUnchangedEscape", smtp, escape, nullptr, false, false, false},
    {"ParticipantsCloseBoxJa", participants, closeBox, "btnJa", true, false, true},
    {"ParticipantsEscapeNee", participants, escape, "btnNee", true, false, false},
    {"ParticipantsEscapeJa", participants, escape, "btnJa", true, false, true},
    {"ParticipantsCloseBoxAnnuleren", participants, closeBox, "btnAnnuleren", true, true, false},
    {"ParticipantsUnchangedCloseBox", participants, closeBox, nullptr, false, false, false},
    {"ExclusionsEscapeJa", exclusions, escape, "btnJa", true, false, true},
    {"ExclusionsCloseBoxNee", exclusions, closeBox, "btnNee", true, false, false},
    {"ExclusionsEscapeAnnuleren", exclusions, escape, "btnAnnuleren", true, true, false},
    {"ExclusionsUnchangedEscape", exclusions, escape, nullptr, false, false, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Windows, SaveChangesTest, ::testing::ValuesIn(closingCases),
                         [](const ::testing::TestParamInfo<ClosingCase>& param) {
                             return std::string(param.param.name);
                         });

// The button says what it does: no question, nothing kept.
TEST(SaveChangesAnnulerenTest, TheAnnulerenButtonLeavesWithoutAQuestion) {
    // For these windows a changed field followed by the Annuleren button must neither ask nor
    // store.
    for (const AskingWindow* window : {&smtp, &exclusions}) {
        SCOPED_TRACE(window->action);
        test::ProgramUnderTest program;
        test::startForEveryWindow(program);
        program.dialogs.expect([window](QWidget& dialog) {
            window->change(dialog);
            click(dialog, "btnAnnuleren");
        });
        program.trigger(window->action);
        // Only the window itself was shown: no question box followed.
        EXPECT_EQ(program.dialogs.shown().size(), 1u);
        EXPECT_TRUE(program.dialogs.forgotten().empty());
        EXPECT_FALSE(window->stored(program.state));
    }
}

} // namespace
} // namespace briefels
