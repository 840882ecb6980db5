/*
 * Tests the participants editor, TForm3, mostly through its grid. The fixture opens the dialog on
 * a list of 'name|address' rows, and run() replays steps: key names, '=text' to type into the
 * current cell, '@col,row' to click a cell, '!name' to click a button and 'out' to take the focus
 * away. Grid rows count from 1, and the row after the last participant is the entry row for a new
 * one. Each test compares the grid, the current cell, participantRows(), the working list
 * state.werkLijst and, after OK, state.deelnemerLijst and the settings file.
 */
#include "app_state.h"
#include "confirm_box.h"
#include "message_recorder.h"
#include "participants_dialog.h"
#include "participants_editor_fixture.h"
#include "participants_grid.h"
#include "program_under_test.h"
#include "quiet_settings_load.h"
#include "temp_dir.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using test::listOf;
using test::Rows;
using test::rowsOf;
using test::runSteps;

const Rows threeParticipants = {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl"};
const Rows fourParticipants = {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl",
                               "Dirk|dirk@x.nl"};

Rows numbered(int count) {
    Rows rows;
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        rows.push_back("Naam " + n + "|mail" + n + "@x.nl");
    }
    return rows;
}

// The key=value lines of one section of a settings file, in file order.
Rows sectionLines(const std::string& fileName, const std::string& section) {
    // Reads the whole file and keeps the non-empty lines between the named header and the next
    // header. A trailing CR is dropped first, so a file with CRLF ends compares the same. Lines
    // before any header are never inside, and a section that appears twice contributes both parts.
    std::istringstream in(test::readFile(fileName));
    Rows lines;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.starts_with("[")) {
            inside = line == "[" + section + "]";
        } else if (inside && !line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// A grid position as (column, row), the order in which the grid's col() and row() are compared.
// The defaulted == lets EXPECT_EQ compare cells.
struct Cell {
    int col;
    int row;
    bool operator==(const Cell&) const = default;
};

// GoogleTest finds this through argument-dependent lookup, so a failing comparison prints a cell
// as (col, row).
void PrintTo(const Cell& cell, std::ostream* out) {
    *out << "(" << cell.col << ", " << cell.row << ")";
}

class ParticipantsDialogTest : public test::ParticipantsEditorFixture {
protected:
    void click(int col, int row) { test::clickCell(grid(), col, row); }

    // Uses the grid's own col() and row(), whose rows count from 1 like the '@col,row' steps.
    Cell current() { return {grid().col(), grid().row()}; }

    void clickOk() { QTest::mouseClick(&button("btnOk"), Qt::LeftButton); }

    // The close box, answering "Nee" when the editor asks about its changes.
    void closeDiscarding() {
        test::ModalDialogDriver boxes;
        boxes.expect([](QWidget& box) {
            QTest::mouseClick(box.findChild<QPushButton*>("btnNee"), Qt::LeftButton);
        });
        dialog.close();
    }

    QStatusBar& statusBar() { return *dialog.findChild<QStatusBar*>("StatusBar1"); }
};

// One row of the key table: the list opened with, the steps, then the grid rows, current cell,
// participantRows() (rijAantal) and working list expected after the steps.
struct KeyCase {
    const char* name;
    Rows participants;
    std::vector<std::string> steps;
    Rows grid;
    Cell current;
    int rijAantal;
    Rows werkLijst;
};

// Prints only the case name, so a failure says which row of the table failed.
void PrintTo(const KeyCase& keyCase, std::ostream* out) {
    *out << keyCase.name;
}

class KeySequenceTest : public ParticipantsDialogTest,
                        public ::testing::WithParamInterface<KeyCase> {};

// Take 'Opening' on three participants as an example: no step runs, the grid shows them, the
// cursor is at (0,1), participantRows() is 3, and the entry row that Ctrl+End reaches in other
// cases is row 4.
TEST_P(KeySequenceTest, LeavesGridCurrentCellAndWorkingList) {
    const KeyCase& c = GetParam();
    open(c.participants);
    run(c.steps);
    EXPECT_EQ(gridRows(), c.grid);
    EXPECT_EQ(current(), c.current);
    EXPECT_EQ(dialog.participantRows(), c.rijAantal);
    EXPECT_EQ(rowsOf(state.werkLijst), c.werkLijst);
    // Nothing reaches the participant list before OK, and no key closed the dialog.
    EXPECT_EQ(rowsOf(state.deelnemerLijst), c.participants);
    EXPECT_TRUE(dialog.isVisible());
}

const Rows abc = threeParticipants;
const Rows abcd = fourParticipants;

// clang-format off
const KeyCase keyCases[] = {
    {"Opening", abc, {}, abc, {0, 1}, 3, abc},
    {"EntryRowWithOnlyANameCannotBeLeft", abc,
     {"Ctrl+End", "=Els", "Up", "Down", "@0,1", "Ctrl+Home"},
     {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl", "Els|"}, {0, 4}, 3, abc},
    {"EnterOnAHalfEntryRowOnlyEndsTheEditing", abc,
     {"Ctrl+End", "Tab", "=els@x.nl", "Return", "Return", "Up"},
     {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl", "|els@x.nl"}, {1, 4}, 3, abc},
    {"FilledEntryRowRefusesDown", abc,
     {"Ctrl+End", "=Els", "Tab", "=els@x.nl", "Down", "@1,5"},
     {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl", "Els|els@x.nl"}, {1, 4}, 3, abc},
    {"FilledEntryRowIsTakenInUpward", abc,
     {"Ctrl+End", "=Els", "Tab", "=els@x.nl", "Up"},
     {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl", "Els|els@x.nl"}, {1, 3}, 4, abc},
    {"FilledEntryRowIsTakenInByAClickAbove", abc,
     {"Ctrl+End", "=Els", "Tab", "=els@x.nl", "@0,2"},
     {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl", "Els|els@x.nl"}, {0, 2}, 4, abc},
    {"EnterTakesInTheEntryRow", abc,
     {"Ctrl+End", "=Els", "Tab", "=els@x.nl", "Return"},
     {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl", "Els|els@x.nl"}, {0, 5}, 4, abc},
    {"TabFromTheAddressTakesInTheEntryRow", abc,
     {"Ctrl+End", "=Els", "Tab", "=els@x.nl", "Tab", "=Fien"},
     {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl", "Els|els@x.nl", "Fien|"}, {0, 5}, 4,
     abc},
    {"TabOntoAFilledAddressTakesInTheEntryRow", abc,
     {"Ctrl+End", "Tab", "=els@x.nl", "Shift+Tab", "=Els", "Tab"},
     {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl", "Els|els@x.nl"}, {0, 5}, 4, abc},
    {"EmptyEntryRowIsLeftUpward", abc, {"Ctrl+End", "Up"}, abc, {0, 3}, 3, abc},
    {"EnterInAParticipantRowGoesToTheNextRow", abc, {"Tab", "Return"}, abc, {0, 2}, 3, abc},
    {"TypingReplacesACellAndAMoveKeepsIt", abc, {"=Ada", "Down"},
     {"Ada|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl"}, {0, 2}, 3, abc},
    {"EscapeRevertsTheTypingAndKeepsTheDialog", abc, {"=Ada", "Escape"}, abc, {0, 1}, 3, abc},
    {"AddressCutByCtrlXCannotBeLeft", abc,
     {"Down", "Tab", "Ctrl+X", "Down", "Up", "@0,3", "Ctrl+Home", "Ctrl+End", "Return"},
     {"Anna|anna@x.nl", "Bert|", "Cees|cees@x.nl"}, {0, 2}, 3, abc},
    {"AddressPastedBackLetsTheRowGo", abc, {"Tab", "Ctrl+X", "Down", "Ctrl+V", "Down"}, abc,
     {1, 2}, 3, abc},
    {"CutWhileEditingEmptiesTheEditor", abc, {"=Ada", "Ctrl+X", "Down"},
     {"|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl"}, {0, 1}, 3, abc},
    {"PasteWhileEditingInsertsAtTheCursor", abc, {"=Ada", "Ctrl+X", "=Bob", "Ctrl+V", "Down"},
     {"BobAda|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl"}, {0, 2}, 3, abc},
    {"BlankOnlyEntryRowCountsAsEmpty", abc, {"Ctrl+End", "=   ", "Tab", "=  ", "Up"},
     {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl", "   |  "}, {1, 3}, 3, abc},
    {"BlankOnlyAddressCountsAsEmpty", abc, {"Ctrl+End", "=Els", "Tab", "=   ", "Up", "Return"},
     {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl", "Els|   "}, {1, 4}, 3, abc},
    {"RebuiltWorkingListIsTrimmed", abc,
     {"Ctrl+End", "=  Els ", "Tab", "= els@x.nl  ", "Return", "out"},
     {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl", "  Els | els@x.nl  "}, {0, 5}, 4,
     {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl", "Els|els@x.nl"}},
    {"CtrlEndGoesToTheEntryRow", abc, {"Down", "Tab", "Ctrl+End"}, abc, {0, 4}, 3, abc},
    {"CtrlHomeGoesToTheFirstRow", abc, {"Ctrl+End", "Up", "Tab", "Ctrl+Home"}, abc, {0, 1}, 3,
     abc},
    {"ShiftDeleteThenShiftInsertWithFourParticipants", abcd,
     {"Down", "Shift+Del"},
     {"Anna|anna@x.nl", "Cees|cees@x.nl", "Dirk|dirk@x.nl"}, {0, 2}, 3, abcd},
    {"ShiftInsertPutsTheSavedRowBack", abcd,
     {"Down", "Shift+Del", "Ctrl+Home", "Shift+Ins"},
     {"Bert|bert@x.nl", "Anna|anna@x.nl", "Cees|cees@x.nl", "Dirk|dirk@x.nl"}, {0, 1}, 4, abcd},
    {"ShiftInsertOnTheEntryRowAddsTheSavedRow", abcd,
     {"Shift+Del", "Ctrl+End", "Shift+Ins", "Down"},
     {"Bert|bert@x.nl", "Cees|cees@x.nl", "Dirk|dirk@x.nl", "Anna|anna@x.nl"}, {0, 5}, 4, abcd},
    {"ShiftInsertWithoutASavedRowDoesNothing", abc, {"Shift+Ins"}, abc, {0, 1}, 3, abc},
    {"ShiftDeleteOnTheEntryRowDoesNothing", abcd,
     {"Down", "Shift+Del", "Ctrl+End", "=Els", "Shift+Del"},
     {"Anna|anna@x.nl", "Cees|cees@x.nl", "Dirk|dirk@x.nl", "Els|"}, {0, 4}, 3, abcd},
    {"ShiftDeleteOnARowWithAnEmptyCellKeepsTheSavedRow", abcd,
     {"Down", "Shift+Del", "Tab", "Ctrl+X", "Shift+Del", "Shift+Ins"},
     {"Anna|anna@x.nl", "Bert|bert@x.nl", "Dirk|dirk@x.nl"}, {1, 2}, 3, abcd},
    {"ShiftDeleteMovesTheEntryRowTextUpAndLeavesIt", abcd,
     {"Down", "Tab", "Ctrl+X", "out", "@1,2", "Ctrl+V", "Shift+Del"},
     {"Anna|anna@x.nl", "Cees|cees@x.nl", "Dirk|dirk@x.nl", "Dirk|dirk@x.nl"}, {1, 2}, 2,
     {"Anna|anna@x.nl", "Cees|cees@x.nl", "Dirk|dirk@x.nl"}},
    {"CtrlCOnAnEmptyCellKeepsTheBuffer", abc, {"Ctrl+C", "Ctrl+End", "Ctrl+C", "Ctrl+V"},
     {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl", "Anna|"}, {0, 4}, 3, abc},
    {"CopyTakesTheTrimmedTextAsTyped", abc, {"=  Ada  ", "Ctrl+C", "Tab", "Ctrl+V"},
     {"  Ada  |Ada", "Bert|bert@x.nl", "Cees|cees@x.nl"}, {1, 1}, 3, abc},
    {"CtrlVWithAnEmptyBufferLeavesTheCell", abc, {"Ctrl+V", "=x", "Ctrl+V"},
     {"x|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl"}, {0, 1}, 3, abc},
    {"FocusOutDropsAnIncompleteRow", abc, {"Tab", "Ctrl+X", "out"},
     {"Anna|", "Bert|bert@x.nl", "Cees|cees@x.nl"}, {1, 1}, 2,
     {"Bert|bert@x.nl", "Cees|cees@x.nl"}},
    {"FocusOutReadsAnOpenEditor", abc, {"Ctrl+End", "=Els", "Tab", "=els@x.nl", "out"},
     {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl", "Els|els@x.nl"}, {1, 4}, 4,
     {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl", "Els|els@x.nl"}},
    {"ClicksBelowTheEntryRowAreRefused", abc, {"@1,3", "@0,5", "@1,9", "@0,4"}, abc, {0, 4}, 3,
     abc},
    {"PageDownPastTheEntryRowIsRefused", abc, {"PgDown", "End"}, abc, {1, 1}, 3, abc},
    {"TabStaysInsideTheGrid", abc, {"Shift+Tab", "Tab", "Tab", "Shift+Tab"}, abc, {1, 1}, 3, abc},
    {"EmptyListStartsAtTheEntryRow", {}, {"=Els", "Tab", "=e@x.nl", "Return", "Up", "Down"},
     {"Els|e@x.nl"}, {0, 2}, 1, {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Editor, KeySequenceTest, ::testing::ValuesIn(keyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& param) {
                             // GoogleTest uses the returned string as the test name, so each case
                             // name must be unique and contain only letters, digits and
                             // underscores.
                             return std::string(param.param.name);
                         });

// With three participants the grid still runs to row 99, a size it only exceeds for longer lists.
// The grid does not pass Tab on, so the tab order is checked from btnTest: Tab goes to OK and then
// round to the grid.
TEST_F(ParticipantsDialogTest, HasItsCaptionControlsAndTabOrder) {
    open(threeParticipants);
    EXPECT_EQ(dialog.windowTitle(), "Deelnemers instellingen");
    EXPECT_EQ(grid().columnCount(), 2);
    EXPECT_EQ(grid().lastRow(), 99);
    EXPECT_EQ(grid().horizontalHeaderItem(0)->text(), "naam");
    EXPECT_EQ(grid().horizontalHeaderItem(1)->text(), "e-mail");
    EXPECT_EQ(grid().columnWidth(0), 240);
    EXPECT_EQ(grid().columnWidth(1), 460);
    EXPECT_EQ(grid().rowHeight(98), 30);
    EXPECT_EQ(grid().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(button("btnTest").text(), "&Test");
    EXPECT_EQ(button("btnOk").text(), "&OK");
    EXPECT_TRUE(button("btnOk").isDefault());
    EXPECT_EQ(QApplication::focusWidget(), &grid());
    // The grid keeps Tab for itself; from the buttons it goes round.
    button("btnTest").setFocus();
    run({"Tab"});
    EXPECT_EQ(QApplication::focusWidget(), &button("btnOk"));
    run({"Tab"});
    EXPECT_EQ(QApplication::focusWidget(), &grid());
}

// Two participants are added and the editor is closed without storing. Neither the participant
// list nor the working list may change, and no settings file may appear. Reopening must rebuild
// the grid from the list, put the cursor back at (0,1) and clear the status bar.
TEST_F(ParticipantsDialogTest, OpeningStartsAfreshAfterTheCloseBox) {
    open(threeParticipants);
    run({"Ctrl+End", "=Dirk", "Tab", "=dirk@x.nl", "Return", "=Els", "Tab", "=els@x.nl", "Return"});
    ASSERT_EQ(current(), (Cell{0, 6}));
    ASSERT_EQ(dialog.participantRows(), 5);
    // A status message set by hand, to see that reopening clears it.
    statusBar().showMessage(QStringLiteral("bezig"));
    closeDiscarding();

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(rowsOf(state.deelnemerLijst), threeParticipants);
    // Closing without storing is no focus out: the additions are only in the grid.
    EXPECT_EQ(rowsOf(state.werkLijst), threeParticipants);
    EXPECT_FALSE(std::filesystem::exists(state.files.settingsFile()));

    reopen();
    EXPECT_EQ(gridRows(), threeParticipants);
    EXPECT_EQ(current(), (Cell{0, 1}));
    EXPECT_EQ(dialog.participantRows(), 3);
    EXPECT_TRUE(statusBar().currentMessage().isEmpty());
}

// Counts clicks on OK through its signal, so any way Return or Tab could press the default button
// would show. The keys mix editing, the entry row and plain moves.
TEST_F(ParticipantsDialogTest, EnterAndTabNeverPressTheDefaultButton) {
    int okClicks = 0;
    QObject::connect(&button("btnOk"), &QPushButton::clicked, [&] { ++okClicks; });
    open(threeParticipants);
    run({"Return", "=Ada", "Return", "Tab", "Return", "Return", "Ctrl+End", "Return", "Return",
         "=Els", "Return", "Tab", "Return", "=els@x.nl", "Tab", "Tab", "Return", "Shift+Tab"});
    EXPECT_EQ(okClicks, 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(grid().holdsFocus());
}

// Nine dialog-wide actions claim the grid's own keys. None of them may fire, and the grid must
// still act on each key, ending with a fifth row 'Anna|e' built from the copied name and the typed
// address.
TEST_F(ParticipantsDialogTest, WindowShortcutsDoNotStealTheGridKeys) {
    int triggered = 0;
    for (const char* keys : {"Ctrl+C", "Ctrl+V", "Ctrl+X", "Ctrl+Home", "Ctrl+End", "Shift+Ins",
                             "Shift+Del", "Return", "Tab"}) {
        // Each action is owned by the dialog and added to it, so its shortcut is live while the
        // dialog is active.
        auto* action = new QAction(&dialog);
        action->setShortcut(QKeySequence::fromString(QString::fromLatin1(keys)));
        QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
        dialog.addAction(action);
    }
    open(fourParticipants);
    run({"Ctrl+C", "Ctrl+End", "Ctrl+V", "Tab", "=e", "Ctrl+X", "Ctrl+V", "Ctrl+Home", "Tab",
         "Ctrl+X", "Ctrl+V", "Shift+Del", "Shift+Ins", "Return"});
    EXPECT_EQ(triggered, 0);
    EXPECT_EQ(gridRows(), (Rows{"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl",
                                "Dirk|dirk@x.nl", "Anna|e"}));
    EXPECT_EQ(current(), (Cell{0, 2}));
    EXPECT_EQ(dialog.participantRows(), 5);
}

// With a name alone on the entry row, a move up is refused, and the double-click on grid row 2
// must neither select that row nor open an editor there. A model row is the grid row minus one:
// index(1,0) is grid row 2 and index(3,0) is entry row 4.
TEST_F(ParticipantsDialogTest, ARefusedClickNeitherSelectsNorEditsTheCell) {
    open(threeParticipants);
    run({"Ctrl+End", "=Els", "@0,2"});
    const QModelIndex refused = grid().model()->index(1, 0);
    QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, grid().visualRect(refused).center());
    EXPECT_EQ(current(), (Cell{0, 4}));
    EXPECT_EQ(grid().selectionModel()->selectedIndexes(),
              QModelIndexList{grid().model()->index(3, 0)});
    EXPECT_EQ(grid().indexWidget(refused), nullptr);
    EXPECT_EQ(grid().cell(0, 4), "Els");
}

// The row saved by Shift+Delete, Bert, survives closing and reopening. Shift+Insert at row 1 then
// puts it above the reopened list, making five rows.
TEST_F(ParticipantsDialogTest, SavedRowOutlivesTheOpening) {
    open(fourParticipants);
    run({"Down", "Shift+Del"});
    closeDiscarding();
    reopen();
    run({"Shift+Ins"});
    EXPECT_EQ(gridRows(), (Rows{"Bert|bert@x.nl", "Anna|anna@x.nl", "Bert|bert@x.nl",
                                "Cees|cees@x.nl", "Dirk|dirk@x.nl"}));
    EXPECT_EQ(dialog.participantRows(), 5);
}

// The file holds an old fourth participant and a Debug section. Bert is deleted, Els is added with
// blanks around both fields, and 'Half' is left alone on the entry row. OK must then store three
// trimmed participants numbered 0 to 2, drop Naam3 and Email3, leave the half row out and keep the
// Debug section.
TEST_F(ParticipantsDialogTest, OkStoresTheTrimmedRowsAndCloses) {
    test::writeFile(state.files.settingsFile(), "[Debug]\nLogging=1\n[Deelnemers]\nAantal=4\n"
                                                "Naam3=Oud\nEmail3=oud@x.nl\n");
    open(threeParticipants);
    run({"Down", "Shift+Del", "Ctrl+End", "=  Els ", "Tab", "= els@x.nl ", "Return", "=Half"});
    clickOk();

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const Rows stored = {"Anna|anna@x.nl", "Cees|cees@x.nl", "Els|els@x.nl"};
    EXPECT_EQ(rowsOf(state.deelnemerLijst), stored);
    EXPECT_EQ(sectionLines(state.files.settingsFile(), "Deelnemers"),
              (Rows{"Aantal=3", "Naam0=Anna", "Email0=anna@x.nl", "Naam1=Cees", "Email1=cees@x.nl",
                    "Naam2=Els", "Email2=els@x.nl"}));
    EXPECT_EQ(sectionLines(state.files.settingsFile(), "Debug"), Rows{"Logging=1"});
    EXPECT_TRUE(messages.entries().empty());
}

// Each wish list must move with its participant. Bert, removed and put back on top, keeps boek and
// sjaal; Cees, who had none, goes; new Els gets none. Stored lists are joined with ' | ', and a
// participant without wishes gets no Wensen line.
TEST_F(ParticipantsDialogTest, AWishListFollowsItsParticipantThroughTheRowCommands) {
    state.deelnemerLijst = listOf(fourParticipants);
    state.deelnemerLijst[0].wensen = {"fiets"};
    state.deelnemerLijst[1].wensen = {"boek", "sjaal"};
    state.deelnemerLijst[3].wensen = {"thee"};
    reopen();
    // Bert goes and comes back above Anna, Cees goes for good, Els is new.
    run({"Down", "Shift+Del", "Ctrl+Home", "Shift+Ins", "Down", "Down", "Shift+Del", "Ctrl+End",
         "=Els", "Tab", "=els@x.nl", "Return"});
    clickOk();

    EXPECT_EQ(rowsOf(state.deelnemerLijst),
              (Rows{"Bert|bert@x.nl", "Anna|anna@x.nl", "Dirk|dirk@x.nl", "Els|els@x.nl"}));
    const std::vector<Verlanglijstje> wensen = {{"boek", "sjaal"}, {"fiets"}, {"thee"}, {}};
    for (std::size_t i = 0; i < wensen.size(); ++i) {
        EXPECT_EQ(state.deelnemerLijst[i].wensen, wensen[i]) << state.deelnemerLijst[i].naam;
    }
    EXPECT_EQ(sectionLines(state.files.settingsFile(), "Deelnemers"),
              (Rows{"Aantal=4", "Naam0=Bert", "Email0=bert@x.nl", "Wensen0=boek | sjaal",
                    "Naam1=Anna", "Email1=anna@x.nl", "Wensen1=fiets", "Naam2=Dirk",
                    "Email2=dirk@x.nl", "Wensen2=thee", "Naam3=Els", "Email3=els@x.nl"}));
}

// Shift+Delete at row 1 three times removes everyone, since each row moves up in turn. The stored
// section is then only the count, Aantal=0.
TEST_F(ParticipantsDialogTest, OkAfterDeletingEveryoneStoresOnlyTheCount) {
    test::writeFile(state.files.settingsFile(),
                    "[Deelnemers]\nAantal=3\nNaam0=Anna\nEmail0=anna@x.nl\nNaam1=Bert\n"
                    "Email1=bert@x.nl\nNaam2=Cees\nEmail2=cees@x.nl\n");
    open(threeParticipants);
    run({"Shift+Del", "Shift+Del", "Shift+Del"});
    EXPECT_EQ(dialog.participantRows(), 0);
    clickOk();

    EXPECT_TRUE(state.deelnemerLijst.empty());
    EXPECT_EQ(sectionLines(state.files.settingsFile(), "Deelnemers"), Rows{"Aantal=0"});
}

// Every opening gives the grid the focus, so OK stores the grid as it shows,
// also when the last opening ended with the focus on OK.
TEST_F(ParticipantsDialogTest, OkAfterReopeningStoresTheGridAsShown) {
    open(threeParticipants);
    clickOk();
    reopen();
    EXPECT_EQ(QApplication::focusWidget(), &grid());
    clickOk();

    EXPECT_EQ(rowsOf(state.deelnemerLijst), threeParticipants);
    EXPECT_EQ(sectionLines(state.files.settingsFile(), "Deelnemers").front(), "Aantal=3");
}

// click() presses OK without moving the focus, so the grid still holds an open editor with the
// address. OK must read the grid before storing, which gives four participants.
TEST_F(ParticipantsDialogTest, OkActingWhileTheGridKeepsTheFocusRebuildsFirst) {
    open(threeParticipants);
    run({"Ctrl+End", "=Els", "Tab", "=els@x.nl"});
    button("btnOk").click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(rowsOf(state.deelnemerLijst),
              (Rows{"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl", "Els|els@x.nl"}));
}

// The settings path lies below an ordinary file, so its directory cannot exist and writing fails.
// The dialog still closes as Accepted with the list kept in memory, and two messages are recorded:
// a plain message, then the error naming the file.
TEST_F(ParticipantsDialogTest, AFailedStoreIsReportedAndTheDialogClosesAllTheSame) {
    test::writeFile(dir.file("plain.txt"), "");
    AppState blocked(AppFiles(dir.file("plain.txt") + "/briefels"));
    blocked.deelnemerLijst = listOf(threeParticipants);
    TForm3 form(blocked);
    form.show();
    QApplication::setActiveWindow(&form);
    QTest::mouseClick(form.findChild<QPushButton*>("btnOk"), Qt::LeftButton);

    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(rowsOf(blocked.deelnemerLijst), threeParticipants);
    ASSERT_EQ(messages.entries().size(), 2u);
    EXPECT_EQ(messages.entries()[0].kind, MessageKind::Message);
    EXPECT_EQ(messages.entries()[1],
              (test::MessageRecorder::Entry{
                  MessageKind::Error, "Unable to write to " + blocked.files.settingsFile() + "."}));
}

// 120 participants pass the grid's 99 rows, so the grid grows to row 121, one entry row past them.
// After one more is added the cursor lands on row 122, and reloading the stored file shows that
// every row was written.
TEST_F(ParticipantsDialogTest, AListLongerThanTheGridOpensAndStoresWhole) {
    const Rows many = numbered(120);
    open(many);
    EXPECT_EQ(gridRows(), many);
    EXPECT_EQ(grid().lastRow(), 121);
    EXPECT_EQ(dialog.participantRows(), 120);
    run({"Ctrl+End", "=Nieuw", "Tab", "=nieuw@x.nl", "Return"});
    EXPECT_EQ(current(), (Cell{0, 122}));
    EXPECT_EQ(dialog.participantRows(), 121);
    clickOk();

    // A fresh AppState on the same files reads back what was stored, not what the dialog holds in
    // memory.
    AppState reloaded(state.files);
    test::loadSettingsQuietly(reloaded);
    Rows expected = many;
    expected.push_back("Nieuw|nieuw@x.nl");
    EXPECT_EQ(rowsOf(reloaded.deelnemerLijst), expected);
}

// At 10,000 participants no row comes in, by Enter, Tab, a move or Shift+Insert;
// the status bar says why, and a row removed makes room again.
TEST_F(ParticipantsDialogTest, TheListStopsAtTheLimitAndSaysSo) {
    const auto status = [&] { return statusBar().currentMessage().toStdString(); };
    const std::string full =
        "Een lijst heeft hoogstens 10.000 deelnemers: deze deelnemer kan er niet bij";
    // Converted to int for the comparisons with participantRows() and with row numbers.
    const int limit = int(maxDeelnemers);
    open(numbered(limit - 1));
    run({"Ctrl+End", "=Nieuw", "Tab", "=nieuw@x.nl", "Return"});
    EXPECT_EQ(dialog.participantRows(), limit);

    run({"=Meer", "Tab", "=meer@x.nl"});
    for (const char* key : {"Return", "Tab", "Up", "Down"}) {
        SCOPED_TRACE(key);
        run({key});
        EXPECT_EQ(dialog.participantRows(), limit);
        EXPECT_EQ(current().row, limit + 1);
        EXPECT_EQ(status(), full);
    }
    // Emptied, the entry row lets go; a row removed is room for the one saved.
    run({"Ctrl+X", "Shift+Tab", "Ctrl+X", "Ctrl+Home", "Shift+Del"});
    EXPECT_EQ(dialog.participantRows(), limit - 1);
    run({"Ctrl+End", "Shift+Ins", "Ctrl+Home", "Shift+Ins"});
    EXPECT_EQ(dialog.participantRows(), limit);
    EXPECT_EQ(status(), full);
    clickOk();

    AppState reloaded(state.files);
    test::loadSettingsQuietly(reloaded);
    ASSERT_EQ(reloaded.deelnemerLijst.size(), maxDeelnemers);
    EXPECT_EQ(rowsOf(reloaded.deelnemerLijst).back(), "Naam 1|mail1@x.nl");
}

// With 98 participants the entry row is row 99, the grid's last. Taking in a 99th participant by
// Tab, Return or Up, or reaching the entry row after 99 participants, must add a grid row rather
// than lose one. The last case inserts twice to reach 100 participants with an entry row at 101.
TEST_F(ParticipantsDialogTest, TheGridGrowsInsteadOfLosingARowAtItsEnd) {
    struct GrowCase {
        int participants;
        std::vector<std::string> steps;
        Cell current;
        int rijAantal;
    };
    const GrowCase cases[] = {
        {98, {"Ctrl+End", "=Nieuw", "Tab", "=n@x.nl", "Tab"}, {0, 100}, 99},
        {98, {"Ctrl+End", "=Nieuw", "Tab", "=n@x.nl", "Return"}, {0, 100}, 99},
        {98, {"Ctrl+End", "=Nieuw", "Tab", "=n@x.nl", "Up", "Ctrl+End"}, {0, 100}, 99},
        {99, {"Ctrl+End"}, {0, 100}, 99},
        {99, {"Shift+Del", "Ctrl+End", "Shift+Ins", "Ctrl+End"}, {0, 100}, 99},
        {99,
         {"Shift+Del", "Ctrl+End", "Shift+Ins", "Down", "Ctrl+Home", "Shift+Ins", "Ctrl+End"},
         {0, 101},
         100},
    };
    for (const GrowCase& c : cases) {
        SCOPED_TRACE(c.steps.back() + " after " + std::to_string(c.participants));
        open(numbered(c.participants));
        run({"@0,1"}); // the previous round left the focus on a button
        run(c.steps);
        EXPECT_EQ(current(), c.current);
        EXPECT_EQ(dialog.participantRows(), c.rijAantal);
        EXPECT_GE(grid().lastRow(), c.rijAantal + 1);
        // Focus out rebuilds the working list, so its size must then match the count of
        // participant rows.
        run({"out"});
        EXPECT_EQ(static_cast<int>(state.werkLijst.size()), c.rijAantal);
        closeDiscarding();
    }
}

// The row buttons run the code of Shift+Insert and Shift+Delete: the same
// steps give the same grid, current cell, rows and saved row either way, also
// while a cell is being edited. (There Shift+Insert pastes the clipboard, as in
// any text field, so it is pressed once the editing has ended.)
TEST_F(ParticipantsDialogTest, RowButtonsDoWhatTheirKeysDo) {
    // The outcome string holds every grid row up to and including the entry row, plus the current
    // cell, participantRows() and the saved row, so the two runs are compared on all of them at
    // once.
    const std::vector<std::vector<std::string>> keySteps = {
        {"Down", "Shift+Del", "Ctrl+Home", "Shift+Ins"},
        {"Shift+Del", "Ctrl+End", "Shift+Ins", "Down"},
        {"Down", "Shift+Del", "Tab", "Ctrl+X", "Shift+Del", "Shift+Ins"},
        {"Down", "=Bob", "Shift+Del", "=Ada", "Return", "Shift+Ins"},
        {"Ctrl+End", "=Els", "Shift+Del", "Return", "Shift+Ins"},
        {"Down", "Tab", "Ctrl+X", "out", "@1,2", "Ctrl+V", "Shift+Del"},
    };
    // Each run on a dialog of its own, so that no saved row is left from before.
    const auto outcome = [&](const std::vector<std::string>& steps) {
        // Each call builds its own TForm3 on the shared state, so the key run and the button run
        // both start without a saved row.
        TForm3 form(state);
        form.show();
        QApplication::setActiveWindow(&form);
        runSteps(form, steps);
        const auto& g = *form.findChild<ParticipantsGrid*>("Grid1");
        std::ostringstream out;
        for (int row = 1; row <= form.participantRows() + 1; ++row) {
            out << g.cell(0, row) << "|" << g.cell(1, row) << " ";
        }
        out << "at " << g.col() << "," << g.row() << " rows " << form.participantRows() << " saved "
            << form.savedRow().naam << "|" << form.savedRow().email;
        return out.str();
    };
    state.deelnemerLijst = listOf(fourParticipants);
    for (const auto& steps : keySteps) {
        std::vector<std::string> clicks;
        for (const std::string& step : steps) {
            // Only the two row keys become button clicks; every other step is replayed unchanged.
            clicks.push_back(step == "Shift+Del"   ? "!btnRijVerwijderen"
                             : step == "Shift+Ins" ? "!btnRijInvoegen"
                                                   : step);
        }
        EXPECT_EQ(outcome(clicks), outcome(steps));
    }
}

// The tooltips must name Shift+Insert and Shift+Delete. The Insert button is off until a
// Shift+Delete saves a row, and on afterwards.
TEST_F(ParticipantsDialogTest, RowButtonsNameTheirKeysAndInsertWaitsForASavedRow) {
    open(fourParticipants);
    EXPECT_NE(button("btnRijInvoegen").toolTip().indexOf("Shift+Insert"), -1);
    EXPECT_NE(button("btnRijVerwijderen").toolTip().indexOf("Shift+Delete"), -1);
    EXPECT_FALSE(button("btnRijInvoegen").isEnabled()); // its key would do nothing yet
    run({"Shift+Del"});
    EXPECT_TRUE(button("btnRijInvoegen").isEnabled());
}

// With the focus away from the grid a button still acts on its current row, and
// gives the grid the focus back, so that OK rebuilds the list from it.
TEST_F(ParticipantsDialogTest, ARowButtonActsOnTheGridAlsoWhenItHasNoFocus) {
    // 'out' takes the focus off the grid while the cursor is on Bert. The delete button must still
    // remove Bert and give the grid the focus back, so OK stores three participants.
    open(fourParticipants);
    run({"Down", "out", "!btnRijVerwijderen"});
    EXPECT_TRUE(grid().holdsFocus());
    clickOk();
    EXPECT_EQ(rowsOf(state.deelnemerLijst),
              (Rows{"Anna|anna@x.nl", "Cees|cees@x.nl", "Dirk|dirk@x.nl"}));
}

// The label counts the entry row as soon as text is typed there, before Enter: 'Els' plus 'e' make
// two, and Escape or cutting the text makes one again. One participant reads singular; zero and
// two read plural.
TEST_F(ParticipantsDialogTest, TheCountFollowsTheRowsAsTyped) {
    const auto count = [&] {
        return dialog.findChild<QLabel*>("participantCount")->text().toStdString();
    };
    open({"Anna|anna@x.nl"});
    EXPECT_EQ(count(), "1 deelnemer");
    run({"Ctrl+End", "=Els", "Tab", "=e"});
    EXPECT_NE(grid().indexWidget(grid().currentIndex()), nullptr); // still typing
    EXPECT_EQ(count(), "2 deelnemers");
    run({"Escape"}); // the typing is undone
    EXPECT_EQ(count(), "1 deelnemer");
    run({"=e"});
    EXPECT_EQ(count(), "2 deelnemers");
    run({"Ctrl+X"});
    EXPECT_EQ(count(), "1 deelnemer");
    run({"Ctrl+V", "Return", "Ctrl+Home", "Shift+Del", "Shift+Del"});
    EXPECT_EQ(count(), "0 deelnemers");

    closeDiscarding();
    open(threeParticipants);
    EXPECT_EQ(count(), "3 deelnemers");
}

// A refused move leaves a reason in the status bar until a move succeeds, even a move within the
// row. A half-filled row gives the 'fill in both' reason, and Down from a filled entry row points
// to Enter. A click below the entry row names the first empty row, and a cut address on row 1
// keeps the cursor at (1,1) until the address is pasted back.
TEST_F(ParticipantsDialogTest, ARefusedMoveSaysWhyUntilAMoveSucceeds) {
    const auto status = [&] { return statusBar().currentMessage().toStdString(); };
    const std::string incomplete = "Vul naam en e-mailadres allebei in, of maak de rij leeg";
    open(threeParticipants);
    run({"Ctrl+End", "=Els", "Up"});
    EXPECT_EQ(status(), incomplete);
    run({"Tab"}); // a move within the row succeeds
    EXPECT_EQ(status(), "");

    run({"=els@x.nl", "Down"});
    EXPECT_EQ(status(), "Druk op Enter om de nieuwe deelnemer toe te voegen");
    run({"Return"});
    EXPECT_EQ(status(), "");
    run({"@1,9"});
    EXPECT_EQ(status(), "Een nieuwe deelnemer typt u in de eerste lege rij");
    run({"Ctrl+Home", "Tab", "Ctrl+X", "@0,3"});
    EXPECT_EQ(status(), incomplete);
    EXPECT_EQ(current(), (Cell{1, 1}));
    run({"Ctrl+V", "@0,3"});
    EXPECT_EQ(status(), "");
    EXPECT_EQ(current(), (Cell{0, 3}));
}

TEST_F(ParticipantsDialogTest, AnAddressThatCannotBeOneIsMarkedInItsCell) {
    // A cell is marked when its address item carries both an icon and a tooltip. Grid row r is
    // model row r - 1.
    const auto marked = [&](int row) {
        const QTableWidgetItem* address = grid().item(row - 1, 1);
        return !address->icon().isNull() && !address->toolTip().isEmpty();
    };
    // By the rule of the sending: a name or a second address with it is not sent.
    open({"Anna|anna@x.nl", "Bert|bert at x.nl", "Cees|Cees <cees@x.nl>",
          "Dora|dora@x.nl, evil@attacker.example"});
    // On opening, the plain address is unmarked, while an address with a space, a display name or
    // a second address is marked. 'els@localhost' is marked once taken in, and correcting it
    // removes the mark.
    EXPECT_FALSE(marked(1));
    EXPECT_TRUE(marked(2));
    EXPECT_TRUE(marked(3));
    EXPECT_TRUE(marked(4));
    run({"Ctrl+End", "=Els", "Tab", "=els@localhost", "Return"});
    EXPECT_TRUE(marked(5));
    run({"Up", "Tab", "=els@x.nl", "Return"});
    EXPECT_FALSE(marked(5));
}

// With two unusable addresses, OK asks once and lists each address as 'Name <address>'. 'Nee'
// keeps the dialog open and stores nothing, not even a settings file. 'Ja' stores all five,
// including the Fien row that OK takes in from the entry row.
TEST_F(ParticipantsDialogTest, OkAsksOnceBeforeStoringAddressesThatCannotBeOne) {
    test::ModalDialogDriver boxes;
    std::string question;
    const auto answer = [&](const char* buttonName) {
        // The lambda copies buttonName, a literal from answer()'s caller, and holds question by
        // reference to record the box's text.
        boxes.expect([&question, buttonName](QWidget& box) {
            question = static_cast<QMessageBox&>(box).text().toStdString();
            QTest::mouseClick(box.findChild<QPushButton*>(buttonName), Qt::LeftButton);
        });
    };
    open(threeParticipants);
    run({"Ctrl+End", "=Els", "Tab", "=els.x.nl", "Return", "=Fien", "Tab", "=fien @x.nl"});

    answer("btnNee");
    clickOk();
    EXPECT_EQ(boxes.shown(), std::vector<std::string>{"ConfirmBox"});
    EXPECT_EQ(question, "Naar deze e-mailadressen kan Briefels niets versturen:\n\n"
                        "Els <els.x.nl>\nFien <fien @x.nl>\n\nToch zo opslaan?");
    EXPECT_TRUE(dialog.isVisible()); // nothing stored: the user can correct them
    EXPECT_EQ(rowsOf(state.deelnemerLijst), threeParticipants);
    EXPECT_FALSE(std::filesystem::exists(state.files.settingsFile()));

    answer("btnJa");
    clickOk();
    EXPECT_EQ(boxes.shown().size(), 2u);
    EXPECT_TRUE(boxes.forgotten().empty());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(rowsOf(state.deelnemerLijst).back(), "Fien|fien @x.nl");
    EXPECT_EQ(sectionLines(state.files.settingsFile(), "Deelnemers").front(), "Aantal=5");
}

// Return must choose Nee as the default button, and Escape must answer no as well.
TEST_F(ParticipantsDialogTest, TheQuestionDefaultsToNo) {
    test::ModalDialogDriver boxes;
    bool answer = true;
    boxes.expect([](QWidget& box) {
        EXPECT_EQ(box.findChild<QPushButton*>("btnJa")->text(), "Ja");
        EXPECT_EQ(box.findChild<QPushButton*>("btnNee")->text(), "Nee");
        QTest::keyClick(&box, Qt::Key_Return);
    });
    answer = askYesNo("Toch zo opslaan?", &dialog);
    EXPECT_FALSE(answer);
    boxes.expect([](QWidget& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_FALSE(askYesNo("Toch zo opslaan?", &dialog));
    EXPECT_TRUE(boxes.forgotten().empty());
}

// After the question, answered "Nee": nothing is stored.
TEST_F(ParticipantsDialogTest, EscapeClosesTheEditorAsItsCloseBoxDoes) {
    // Escape on the grid, after the row is taken in, closes the editor through the same changes
    // question as the close box, here shown as SaveChangesBox.
    open(threeParticipants);
    test::ModalDialogDriver boxes;
    boxes.expect([](QWidget& box) {
        QTest::mouseClick(box.findChild<QPushButton*>("btnNee"), Qt::LeftButton);
    });
    run({"Ctrl+End", "=Els", "Tab", "=els@x.nl", "Return", "Escape"});
    EXPECT_EQ(boxes.shown(), std::vector<std::string>{"SaveChangesBox"});
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(rowsOf(state.deelnemerLijst), threeParticipants);
    EXPECT_FALSE(std::filesystem::exists(state.files.settingsFile()));
}

// Inside the whole program the editor opens empty on the entry row. Three participants are typed,
// each taken in by Return or by Tab from the address. OK must carry them to the main window's
// list, its count, the draw button and the settings file.
TEST(ParticipantsEditorInTheProgramTest, ParticipantsTypedAndConfirmedReachTheMainWindow) {
    test::ProgramUnderTest program;
    test::writeFile(program.state.files.settingsFile(),
                    "[Smtp]\nServernaam=smtp.example.org\nAntwoordadres=sint@example.org\n");
    program.start();
    program.dialogs.expect([](QWidget& dialog) {
        runSteps(dialog, {"=Anna", "Tab", "=anna@x.nl", "Return", "=Bert", "Tab", "=bert@x.nl",
                          "Tab", "=Cees", "Tab", "=cees@x.nl", "Return"});
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    });
    program.trigger("deelnemers");

    EXPECT_EQ(program.dialogs.shown(), std::vector<std::string>{"Form3"});
    EXPECT_TRUE(program.dialogs.forgotten().empty());
    EXPECT_EQ(program.rows(),
              (std::vector<test::ProgramUnderTest::Row>{
                  {"Anna", "anna@x.nl"}, {"Bert", "bert@x.nl"}, {"Cees", "cees@x.nl"}}));
    EXPECT_EQ(program.state.deelnemersAantal, 3);
    EXPECT_TRUE(program.button("btnTrek").isEnabled());
    EXPECT_EQ(sectionLines(program.state.files.settingsFile(), "Deelnemers").front(), "Aantal=3");
}

// A longer name or address would not read back whole from the settings file.
TEST_F(ParticipantsDialogTest, ACellTakesNoMoreThanTheSettingsFileReadsBack) {
    open({"Anna|anna@x.nl"});
    // 2050 characters are typed, but the cell editor keeps only the first 2047.
    run({"Ctrl+End", "=" + std::string(2050, 'x')});
    const auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().size(), 2047);
}

} // namespace
} // namespace briefels
