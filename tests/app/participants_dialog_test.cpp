#include "app_state.h"
#include "message_recorder.h"
#include "participants_dialog.h"
#include "participants_grid.h"
#include "temp_dir.h"

#include <string>
#include <vector>

#include <QApplication>
#include <QKeySequence>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Rows = std::vector<std::string>; // "naam|email" each

const Rows threeParticipants = {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl"};
const Rows fourParticipants = {"Anna|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl",
                               "Dirk|dirk@x.nl"};

DeelnemerLijst listOf(const Rows& rows) {
    DeelnemerLijst list;
    for (const std::string& row : rows) {
        const auto bar = row.find('|');
        list.emplace_back(row.substr(0, bar), row.substr(bar + 1));
    }
    return list;
}

Rows rowsOf(const DeelnemerLijst& list) {
    Rows rows;
    for (const DEELNEMER& deelnemer : list) {
        rows.push_back(deelnemer.naam + "|" + deelnemer.email);
    }
    return rows;
}

[[maybe_unused]] Rows numbered(int count) {
    Rows rows;
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        rows.push_back("Naam " + n + "|mail" + n + "@x.nl");
    }
    return rows;
}

struct Cell {
    int col;
    int row;
    bool operator==(const Cell&) const = default;
};

void PrintTo(const Cell& cell, std::ostream* out) {
    *out << "(" << cell.col << ", " << cell.row << ")";
}

class ParticipantsDialogTest : public ::testing::Test {
protected:
    ParticipantsDialogTest()
        : state(AppFiles(dir.file("briefels")))
        , dialog(state) {}

    ~ParticipantsDialogTest() override { dialog.hide(); }

    ParticipantsGrid& grid() { return *dialog.findChild<ParticipantsGrid*>("Grid1"); }
    QPushButton& button(const char* name) { return *dialog.findChild<QPushButton*>(name); }

    void open(const Rows& participants) {
        state.deelnemerLijst = listOf(participants);
        reopen();
    }

    // Shows the dialog again on whatever the participant list holds now.
    void reopen() {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QApplication::processEvents();
        ASSERT_TRUE(dialog.isActiveWindow());
    }

    // Steps: "=text" types the text, "@c,r" clicks cell (c, r), "out" clicks
    // the Test button so that the grid loses the focus; anything else is a key
    // as QKeySequence spells it. Keys go where a keyboard sends them: to the
    // focused widget, which is the cell editor while one is open.
    void run(const std::vector<std::string>& steps) {
        for (const std::string& step : steps) {
            if (step.starts_with("=")) {
                for (char ch : step.substr(1)) {
                    QTest::keyClick(QApplication::focusWidget(), ch);
                }
            } else if (step.starts_with("@")) {
                const auto comma = step.find(',');
                click(std::stoi(step.substr(1, comma - 1)), std::stoi(step.substr(comma + 1)));
            } else if (step == "out") {
                QTest::mouseClick(&button("btnTest"), Qt::LeftButton);
            } else {
                pressKey(QKeySequence::fromString(QString::fromStdString(step))[0]);
            }
        }
    }

    void pressKey(QKeyCombination combination) {
        Qt::Key key = combination.key();
        // Shift+Tab arrives as Backtab from a real keyboard.
        if (key == Qt::Key_Tab && (combination.keyboardModifiers() & Qt::ShiftModifier)) {
            key = Qt::Key_Backtab;
        }
        QTest::keyClick(QApplication::focusWidget(), key, combination.keyboardModifiers());
    }

    void click(int col, int row) {
        const QModelIndex index = grid().model()->index(row - 1, col);
        grid().scrollTo(index);
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, grid().visualRect(index).center());
    }

    // Rows 1 onward up to the last one with any text.
    Rows gridRows() {
        Rows rows;
        for (int row = 1; row <= grid().lastRow(); ++row) {
            rows.push_back(grid().cell(0, row) + "|" + grid().cell(1, row));
        }
        while (!rows.empty() && rows.back() == "|") {
            rows.pop_back();
        }
        return rows;
    }

    Cell current() { return {grid().col(), grid().row()}; }

    test::TempDir dir;
    test::MessageRecorder messages;
    AppState state;
    TForm3 dialog;
};

struct KeyCase {
    const char* name;
    Rows participants;
    std::vector<std::string> steps;
    Rows grid;
    Cell current;
    int rijAantal;
    Rows werkLijst;
};

void PrintTo(const KeyCase& keyCase, std::ostream* out) {
    *out << keyCase.name;
}

class KeySequenceTest : public ParticipantsDialogTest,
                        public ::testing::WithParamInterface<KeyCase> {};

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
    {"EscapeRevertsTheTypingAndKeepsTheDialog", abc, {"=Ada", "Escape", "Escape"}, abc, {0, 1},
     3, abc},
    {"AddressCutByCtrlXCannotBeLeft", abc,
     {"Down", "Tab", "Ctrl+X", "Down", "Up", "@0,3", "Ctrl+Home", "Ctrl+End", "Return"},
     {"Anna|anna@x.nl", "Bert|", "Cees|cees@x.nl"}, {0, 2}, 3, abc},
    {"AddressPastedBackLetsTheRowGo", abc, {"Tab", "Ctrl+X", "Down", "Ctrl+V", "Down"}, abc,
     {1, 2}, 3, abc},
    {"CutWhileEditingEmptiesTheEditor", abc, {"=Ada", "Ctrl+X", "Down"},
     {"|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl"}, {0, 1}, 3, abc},
    {"PasteWhileEditingFillsTheEditor", abc, {"=Ada", "Ctrl+X", "=Bob", "Ctrl+V", "Down"},
     {"Ada|anna@x.nl", "Bert|bert@x.nl", "Cees|cees@x.nl"}, {0, 2}, 3, abc},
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
                             return std::string(param.param.name);
                         });

} // namespace
} // namespace briefels
