/*
 * Tests the keyboard handling of the participants editor: leaving the grid with Ctrl+Tab, where
 * focus lands on each opening, Alt accelerators pressed from inside a cell editor, and how paste,
 * copy and cut meet the system clipboard. The fixture supplies open, reopen, run, grid, button,
 * dialog and state. Each step string goes to run, and steps starting with "=" type their text. The
 * two parameterised suites take a case struct whose name becomes the test name and is all that
 * PrintTo prints.
 */
#include "participant_rows.h"
#include "participants_editor_fixture.h"
#include "participants_grid.h"

#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using test::Rows;
using test::rowsOf;

// Rows are written as "name|email", the same form rowsOf and gridRows give back, so expected lists
// compare directly.
const Rows threeParticipants = {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl"};

class ParticipantsKeyboardTest : public test::ParticipantsEditorFixture {
protected:
    // Gives an empty string when nothing has the focus, so a check against an expected object name
    // fails with a readable value.
    std::string focused() {
        QWidget* widget = QApplication::focusWidget();
        return widget == nullptr ? "" : widget->objectName().toStdString();
    }
};

// One way of leaving the grid: the keys pressed, the object name that should then hold the focus,
// and the work list expected after the grid is left.
struct LeaveCase {
    const char* name;
    std::vector<std::string> steps;
    const char* focus;
    Rows werkLijst;
};

class LeaveGridTest : public ParticipantsKeyboardTest,
                      public ::testing::WithParamInterface<LeaveCase> {};

// Printing only the name keeps gtest's failure output readable instead of a byte dump of the
// struct.
void PrintTo(const LeaveCase& c, std::ostream* out) {
    *out << c.name;
}

// Tab keeps its moves between cells; Ctrl+Tab goes on to the buttons, and the
// list is rebuilt from the grid as when a click leaves it.
TEST_P(LeaveGridTest, CtrlTabLeavesTheGridForTheNextOrPreviousControl) {
    const LeaveCase& c = GetParam();
    open(threeParticipants);
    run(c.steps);
    EXPECT_EQ(focused(), c.focus);
    // Ctrl+Tab must leave the grid entirely, not just move to another cell.
    EXPECT_FALSE(grid().holdsFocus());
    // In the cases that type Els before leaving, this shows that the text still in the open editor
    // reached the work list.
    EXPECT_EQ(rowsOf(state.werkLijst), c.werkLijst);
}

const Rows withEls = {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl", "Els|els@x.nl"};

// clang-format off
const LeaveCase leaveCases[] = {
    {"CtrlTabGoesToImporteren", {"Ctrl+Tab"}, "btnImport", threeParticipants},
    {"CtrlShiftTabGoesToOk", {"Ctrl+Shift+Tab"}, "btnOk", threeParticipants},
    {"CtrlTabThenTabGoesToTest", {"Ctrl+Tab", "Tab"}, "btnTest", threeParticipants},
    {"FromAnOpenEditorTheTypingIsKept",
     {"Ctrl+End", "=Els", "Tab", "=els@x.nl", "Ctrl+Tab"}, "btnImport", withEls},
    {"BackIntoTheGridAndOutAgain",
     {"Ctrl+Tab", "Shift+Tab", "Ctrl+End", "=Els", "Tab", "=els@x.nl", "Ctrl+Shift+Tab"}, "btnOk",
     withEls},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Grid, LeaveGridTest, ::testing::ValuesIn(leaveCases),
                         [](const ::testing::TestParamInfo<LeaveCase>& param) {
                             // The case name becomes the test name's suffix, so names must be
                             // unique and consist only of letters, digits and underscores.
                             return std::string(param.param.name);
                         });

TEST_F(ParticipantsKeyboardTest, EveryOpeningStartsInTheGridsFirstRow) {
    open(threeParticipants);
    // Closing with OK leaves focus on the OK button, so the reopen below must move the focus back
    // itself.
    QTest::mouseClick(&button("btnOk"), Qt::LeftButton); // the focus stays on OK
    ASSERT_FALSE(dialog.isVisible());
    reopen();
    EXPECT_EQ(focused(), "Grid1");
    // Column 0 and row 1 are where the typing on the next line lands as the first name.
    EXPECT_EQ(grid().col(), 0);
    EXPECT_EQ(grid().row(), 1);
    run({"=Ada", "Return"}); // typing goes into the first name
    EXPECT_EQ(grid().cell(0, 1), "Ada");

    dialog.hide();
    open({});
    EXPECT_EQ(focused(), "Grid1");
    EXPECT_EQ(grid().row(), 1); // the first empty name cell, the entry row
}

// Alt and the underlined letter press a button from anywhere, a cell's editor too.
TEST_F(ParticipantsKeyboardTest, UnderlinedLettersPressTheButtonsFromTheGrid) {
    int chosen = 0;
    dialog.setImportFileChooser([&chosen] {
        ++chosen;
        return std::string();
    });
    open(threeParticipants);
    run({"Ctrl+End", "=Els", "Alt+I"});
    // Polls while the event loop runs, because the button press need not call the chooser before
    // run returns.
    EXPECT_TRUE(QTest::qWaitFor([&chosen] { return chosen == 1; }));
    run({"Tab", "=els@x.nl", "Alt+O"});
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialog.isVisible(); }));
    // The saved list holds Els with her address, so Alt+O took over the row still being typed.
    EXPECT_EQ(rowsOf(state.deelnemerLijst), withEls);
}

struct PasteCase {
    const char* name;
    const char* clipboardBefore; // nullptr: left empty
    std::vector<std::string> steps;
    Rows grid;
    // The clipboard text expected once all steps have run.
    const char* clipboardAfter;
};

class PasteTest : public ParticipantsKeyboardTest,
                  public ::testing::WithParamInterface<PasteCase> {};

void PrintTo(const PasteCase& c, std::ostream* out) {
    *out << c.name;
}

// For example, in CtrlCPutsTheTrimmedCellOnTheClipboard, "  Ada  " is typed and copied, Escape
// drops the edit and Down moves to Bert, so the grid is unchanged and the clipboard ends as
// "Bert".
TEST_P(PasteTest, PasteAndCopyMeetTheSystemClipboard) {
    const PasteCase& c = GetParam();
    // Set before the dialog opens, so the text stands for something copied in another program
    // beforehand.
    if (c.clipboardBefore != nullptr) {
        QApplication::clipboard()->setText(QString::fromUtf8(c.clipboardBefore));
    }
    open(threeParticipants);
    for (const std::string& step : c.steps) {
        // "*text" stands for another program putting text on the clipboard.
        if (step.starts_with("*")) {
            QApplication::clipboard()->setText(QString::fromStdString(step.substr(1)));
        } else {
            // Any other step is handed to run one at a time, keeping the order relative to the
            // clipboard writes above.
            run({step});
        }
    }
    EXPECT_EQ(gridRows(), c.grid);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), c.clipboardAfter);
}

// clang-format off
const PasteCase pasteCases[] = {
    {"CtrlVInAnEditorPastesAtTheCursor", "piet@x.nl",
     {"Ctrl+End", "=Piet", "Tab", "=mail: ", "Ctrl+V"},
     {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl", "Piet|mail: piet@x.nl"}, "piet@x.nl"},
    {"ShiftInsertInAnEditorPastesEvenWithASavedRow", "piet@x.nl",
     {"Shift+Del", "Ctrl+End", "=Piet", "Tab", "=x", "Shift+Ins"},
     {"Bert|bert@x.nl", "Cees|cees@x.nl", "Piet|xpiet@x.nl"}, "piet@x.nl"},
    {"CtrlVOnACellTakesTheClipboardsFirstLine", "Piet\r\nJan\r\n",
     {"Ctrl+End", "Ctrl+V"},
     {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl", "Piet|"}, "Piet\r\nJan\r\n"},
    {"CtrlCPutsTheTrimmedCellOnTheClipboard", "oud",
     {"=  Ada  ", "Ctrl+C", "Escape", "Down", "Ctrl+C"}, threeParticipants, "Bert"},
    {"CtrlXPutsTheCellOnTheClipboard", nullptr, {"Tab", "Ctrl+X", "Ctrl+V"}, threeParticipants,
     "anna@x.nl"},
    {"CopiedElsewhereAfterCtrlCWins", nullptr,
     {"Ctrl+C", "*Zoë", "Down", "Ctrl+V"},
     {"Anna|anna@x.nl", "Zoë|bert@x.nl", "Cees|cees@x.nl"}, "Zoë"},
    {"CtrlCAfterCopyingElsewhereWins", "Zoë",
     {"Down", "Ctrl+C", "Ctrl+Home", "Ctrl+V"},
     {"Bert|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl"}, "Bert"},
    {"AnEmptyClipboardLeavesTheCell", nullptr, {"Ctrl+V"}, threeParticipants, ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Grid, PasteTest, ::testing::ValuesIn(pasteCases),
                         [](const ::testing::TestParamInfo<PasteCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
} // namespace briefels
