#include "participants_grid.h"

#include "files/ini_file.h"

#include <utility>

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace briefels {

namespace {

constexpr Qt::KeyboardModifiers commandModifiers =
    Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool isEnter(const QKeyEvent& event) {
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           !(event.modifiers() & commandModifiers);
}

bool isTab(const QKeyEvent& event) {
    return (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab) &&
           !(event.modifiers() & commandModifiers);
}

bool isBackTab(const QKeyEvent& event) {
    return event.key() == Qt::Key_Backtab || (event.modifiers() & Qt::ShiftModifier);
}

bool isVerticalMove(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

// Keys that would reach the system clipboard through the view or the line
// editor. The grid has its own one-cell buffer and never touches that clipboard.
bool isClipboardKey(const QKeyEvent& event) {
    if (event.modifiers() & Qt::ControlModifier) {
        switch (event.key()) {
        case Qt::Key_C:
        case Qt::Key_V:
        case Qt::Key_X:
            return true;
        default:
            break;
        }
    }
    return event.matches(QKeySequence::Copy) || event.matches(QKeySequence::Cut) ||
           event.matches(QKeySequence::Paste);
}

// Keys the grid's handlers may take: a window shortcut must not steal them.
bool isGridKey(const QKeyEvent& event) {
    if (isEnter(event) || isTab(event) || isClipboardKey(event)) {
        return true;
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::ControlModifier) {
        return event.key() == Qt::Key_Home || event.key() == Qt::Key_End;
    }
    if (modifiers & Qt::ShiftModifier) {
        return event.key() == Qt::Key_Insert || event.key() == Qt::Key_Delete;
    }
    return false;
}

} // namespace

// Puts every change of the current cell to the veto: mouse presses, the view's
// keyboard moves and code all come through setCurrentIndex. Only the current
// cell is ever selected, so a refused click selects nothing either.
class ParticipantsGrid::CellVeto final : public QItemSelectionModel {
public:
    CellVeto(QAbstractItemModel* model, ParticipantsGrid& grid)
        : QItemSelectionModel(model, &grid), grid_(grid) {}

    void setCurrentIndex(const QModelIndex& index, SelectionFlags command) override {
        if (index != currentIndex() && !grid_.allowMove(index)) {
            return;
        }
        QItemSelectionModel::setCurrentIndex(index, command);
    }

    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, SelectionFlags command) override {
        if (command & (Select | Toggle)) {
            const QModelIndexList indexes = selection.indexes();
            for (const QModelIndex& index : indexes) {
                if (index != currentIndex()) {
                    return;
                }
            }
        }
        QItemSelectionModel::select(selection, command);
    }

private:
    ParticipantsGrid& grid_;
};

// An open cell editor gets its keys through here first, so that the grid's
// handlers see them before the editor and the delegate act on them.
class ParticipantsGrid::EditorKeys final : public QStyledItemDelegate {
public:
    explicit EditorKeys(ParticipantsGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride &&
            isGridKey(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // The key that opened this editor was handled by the grid already.
            if (key == grid_.keyInHand_) {
                return false;
            }
            if (grid_.handleKey(key, true)) {
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // No longer than the settings file reads back.
            line->setMaxLength(static_cast<int>(maxStoredValueLength));
            connect(line, &QLineEdit::textChanged, &grid_, &ParticipantsGrid::typedTextChanged);
        }
        return editor;
    }

private:
    ParticipantsGrid& grid_;
};

ParticipantsGrid::ParticipantsGrid(QWidget* parent) : QTableWidget(parent) {
    setSelectionModel(new CellVeto(model(), *this));
    setItemDelegate(new EditorKeys(*this));
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setEditTriggers(AnyKeyPressed | EditKeyPressed | DoubleClicked);
    // Tab is handled by the grid itself and never leaves it.
    setTabKeyNavigation(false);
    connect(qApp, &QApplication::focusChanged, this, &ParticipantsGrid::focusMoved);
    // After the view's own handling, so the editor is gone and its cell counts.
    connect(itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            &ParticipantsGrid::typedTextChanged);
}

void ParticipantsGrid::setHandlers(Handlers handlers) {
    handlers_ = std::move(handlers);
}

int ParticipantsGrid::col() const {
    return currentColumn();
}

int ParticipantsGrid::row() const {
    return currentRow() + 1;
}

void ParticipantsGrid::setCol(int col) {
    setCurrentCell(currentRow(), col);
}

void ParticipantsGrid::setRow(int row) {
    setCurrentCell(row - 1, currentColumn());
}

void ParticipantsGrid::setCurrentCellUnchecked(int col, int row) {
    checkMoves_ = false;
    setCurrentCell(row - 1, col);
    checkMoves_ = true;
}

std::string ParticipantsGrid::cell(int col, int row) const {
    const QModelIndex index = model()->index(row - 1, col);
    if (const auto* editor = qobject_cast<const QLineEdit*>(indexWidget(index))) {
        return editor->text().toStdString();
    }
    if (const QTableWidgetItem* cellItem = item(row - 1, col)) {
        return cellItem->text().toStdString();
    }
    return {};
}

void ParticipantsGrid::setCell(int col, int row, const std::string& text) {
    const QString value = QString::fromStdString(text);
    const QModelIndex index = model()->index(row - 1, col);
    if (auto* editor = qobject_cast<QLineEdit*>(indexWidget(index))) {
        editor->setText(value);
    }
    if (QTableWidgetItem* cellItem = item(row - 1, col)) {
        cellItem->setText(value);
    } else {
        setItem(row - 1, col, new QTableWidgetItem(value));
    }
}

QVariant ParticipantsGrid::rowData(int row) const {
    const QTableWidgetItem* cellItem = item(row - 1, 0);
    return cellItem != nullptr ? cellItem->data(Qt::UserRole) : QVariant();
}

void ParticipantsGrid::setRowData(int row, const QVariant& value) {
    QTableWidgetItem* cellItem = item(row - 1, 0);
    if (cellItem == nullptr) {
        cellItem = new QTableWidgetItem;
        setItem(row - 1, 0, cellItem);
    }
    cellItem->setData(Qt::UserRole, value);
}

void ParticipantsGrid::clearCells(int lastRow) {
    if (QWidget* editor = openEditor()) {
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
    clearContents();
    setRowCount(lastRow);
}

void ParticipantsGrid::ensureRow(int lastRow) {
    if (rowCount() < lastRow) {
        setRowCount(lastRow);
    }
}

bool ParticipantsGrid::holdsFocus() const {
    return contains(QApplication::focusWidget());
}

bool ParticipantsGrid::contains(const QWidget* widget) const {
    return widget != nullptr && (widget == this || isAncestorOf(widget));
}

QWidget* ParticipantsGrid::openEditor() const {
    return indexWidget(currentIndex());
}

bool ParticipantsGrid::allowMove(const QModelIndex& target) {
    if (!checkMoves_ || !target.isValid() || !currentIndex().isValid() || !handlers_.selectCell) {
        return true;
    }
    return handlers_.selectCell(target.column(), target.row() + 1);
}

void ParticipantsGrid::moveCurrentTo(const QModelIndex& target) {
    if (target.isValid() && target != currentIndex()) {
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    }
}

bool ParticipantsGrid::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && isGridKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // A key that an open editor let pass has been through the handlers there.
        if (QApplication::focusWidget() != this && holdsFocus()) {
            event->accept();
            return true;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeyEvent* outer = std::exchange(keyInHand_, key);
        const bool handled = handleKey(key, false);
        keyInHand_ = outer;
        // Arrows, paging and typing go to the view; typing opens an editor.
        return handled || QTableWidget::event(event);
    }
    return QTableWidget::event(event);
}

bool ParticipantsGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // A double click on a cell the veto kept the current cell from reaching.
    if (index != currentIndex()) {
        return false;
    }
    return QTableWidget::edit(index, trigger, event);
}

bool ParticipantsGrid::handleKey(QKeyEvent* event, bool editing) {
    event->accept();
    if (runKeyDown(event) || isClipboardKey(*event)) {
        return true;
    }
    if (isTab(*event)) {
        tabMove(isBackTab(*event));
        runKeyPress('\t');
        return true;
    }
    if (isEnter(*event)) {
        if (!runKeyPress('\r')) {
            switchEditing();
        }
        return true;
    }
    if (editing && isVerticalMove(*event)) {
        verticalMove(event);
        return true;
    }
    return false;
}

bool ParticipantsGrid::runKeyDown(const QKeyEvent* event) {
    if (!handlers_.keyDown) {
        return false;
    }
    int key = event->key();
    handlers_.keyDown(key, event->modifiers());
    return key == 0;
}

bool ParticipantsGrid::runKeyPress(char key) {
    if (!handlers_.keyPress) {
        return false;
    }
    handlers_.keyPress(key);
    return key == 0;
}

// Tab goes from column 0 to column 1 and from column 1 to column 0 of the
// next row, in one move; at either end of the grid it stays put.
void ParticipantsGrid::tabMove(bool backwards) {
    const int c = col();
    const int r = row();
    if (!backwards) {
        moveCurrentTo(c == 0 ? model()->index(r - 1, 1) : model()->index(r, 0));
    } else {
        moveCurrentTo(c == 1 ? model()->index(r - 1, 0) : model()->index(r - 2, 1));
    }
}

// Up, Down and the page keys leave the editor for the next cell, as without one.
void ParticipantsGrid::verticalMove(const QKeyEvent* event) {
    CursorAction action = MoveDown;
    switch (event->key()) {
    case Qt::Key_Up:
        action = MoveUp;
        break;
    case Qt::Key_PageUp:
        action = MovePageUp;
        break;
    case Qt::Key_PageDown:
        action = MovePageDown;
        break;
    default:
        break;
    }
    moveCurrentTo(moveCursor(action, event->modifiers()));
}

void ParticipantsGrid::switchEditing() {
    if (QWidget* editor = openEditor()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    } else if (currentIndex().isValid()) {
        edit(currentIndex());
    }
}

void ParticipantsGrid::focusMoved(QWidget* from, QWidget* to) {
    const bool had = contains(from);
    const bool has = contains(to);
    if (!had && has) {
        if (handlers_.enter) {
            handlers_.enter();
        }
    } else if (had && !has && to != nullptr && to->window() == window()) {
        if (handlers_.exit) {
            handlers_.exit();
        }
    }
}

} // namespace briefels
