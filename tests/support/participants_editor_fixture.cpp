/*
 * Drives the participants dialog from tests with simulated input: keys go to whichever widget has
 * the focus at that moment, clicks land on the centre of a grid cell or on a named button. The
 * fixture builds an AppState on a temporary folder and the dialog on that state; open() fills the
 * participant list, then shows and activates the dialog, so it shows those rows.
 */
#include "participants_editor_fixture.h"

#include "participants_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QPushButton>
#include <QTest>

namespace briefels::test {

namespace {

void pressKey(QKeyCombination combination) {
    Qt::Key key = combination.key();
    // Shift+Tab arrives as Backtab from a real keyboard.
    if (key == Qt::Key_Tab && (combination.keyboardModifiers() & Qt::ShiftModifier)) {
        key = Qt::Key_Backtab;
    }
    QTest::keyClick(QApplication::focusWidget(), key, combination.keyboardModifiers());
}

} // namespace

void clickCell(ParticipantsGrid& grid, int col, int row) {
    // Rows count from 1 here and from 0 in the model, so cell (1, 2) is model row 1, column 1;
    // scrolling first puts the cell's rectangle inside the viewport so the click lands on it.
    const QModelIndex index = grid.model()->index(row - 1, col);
    grid.scrollTo(index);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(index).center());
}

void runSteps(QWidget& dialog, const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
        if (step.starts_with("=")) {
            // Each character is a separate click to the focus as it is at that moment, so when the
            // first key opens a cell editor, that editor gets the rest.
            for (char ch : step.substr(1)) {
                QTest::keyClick(QApplication::focusWidget(), ch);
            }
        } else if (step.starts_with("@")) {
            const auto comma = step.find(',');
            // "@1,3" splits at the comma into column 1 and row 3.
            clickCell(*dialog.findChild<ParticipantsGrid*>("Grid1"),
                      std::stoi(step.substr(1, comma - 1)), std::stoi(step.substr(comma + 1)));
        } else if (step == "out") {
            QTest::mouseClick(dialog.findChild<QPushButton*>("btnTest"), Qt::LeftButton);
        } else if (step.starts_with("!")) {
            auto* button = dialog.findChild<QPushButton*>(QString::fromStdString(step.substr(1)));
            ASSERT_NE(button, nullptr) << step;
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            // Only the first key of the sequence is pressed, e.g. the single combination in
            // "Ctrl+V".
            pressKey(QKeySequence::fromString(QString::fromStdString(step))[0]);
        }
    }
}

// Each test starts from an empty clipboard: what an earlier test copied must not paste here.
ParticipantsEditorFixture::ParticipantsEditorFixture()
    : state(AppFiles(dir.file("briefels"))), dialog(state) {
    QApplication::clipboard()->clear();
}

ParticipantsEditorFixture::~ParticipantsEditorFixture() {
    dialog.hide();
}

ParticipantsGrid& ParticipantsEditorFixture::grid() {
    return *dialog.findChild<ParticipantsGrid*>("Grid1");
}

QPushButton& ParticipantsEditorFixture::button(const char* name) {
    return *dialog.findChild<QPushButton*>(name);
}

void ParticipantsEditorFixture::open(const Rows& participants) {
    state.deelnemerLijst = listOf(participants);
    reopen();
}

void ParticipantsEditorFixture::reopen() {
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Handles pending events so that activation has taken effect before the check.
    QApplication::processEvents();
    ASSERT_TRUE(dialog.isActiveWindow());
}

Rows ParticipantsEditorFixture::gridRows() {
    Rows rows;
    for (int row = 1; row <= grid().lastRow(); ++row) {
        rows.push_back(grid().cell(0, row) + "|" + grid().cell(1, row));
    }
    // Trailing rows with both cells empty read as "|" and are dropped, so an empty grid gives no
    // rows.
    while (!rows.empty() && rows.back() == "|") {
        rows.pop_back();
    }
    return rows;
}

} // namespace briefels::test
