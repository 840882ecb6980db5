#pragma once

#include <functional>
#include <string>

#include <QTableWidget>

namespace briefels {

// A two-column string grid for typing participants, with the events of a
// classic string grid: a veto on every move of the current cell, the key-down
// and key-press handlers that run before the grid's own key handling (also
// while a cell is being edited), and focus in and out.
//
// Rows are counted as the user sees them: row 0 is the header, the cells start
// at row 1. Columns start at 0.
class ParticipantsGrid final : public QTableWidget {
    Q_OBJECT

public:
    struct Handlers {
        // Before every change of the current cell; false leaves the cell where it is.
        std::function<bool(int col, int row)> selectCell;
        // Every key, before the grid's own handling; setting the key to 0 takes it.
        std::function<void(int& key, Qt::KeyboardModifiers modifiers)> keyDown;
        // Enter ('\r') and Tab ('\t') only, after the grid's own move on Tab and
        // before Enter switches the editing; setting the key to 0 takes it.
        std::function<void(char& key)> keyPress;
        std::function<void()> enter; // the grid got the keyboard focus
        std::function<void()> exit;  // the grid lost it to another control of its window
    };

    explicit ParticipantsGrid(QWidget* parent = nullptr);

    void setHandlers(Handlers handlers);

    int col() const;
    int row() const;
    using QTableWidget::row;
    // Each is one change of the current cell, put to the veto when it is a change.
    void setCol(int col);
    void setRow(int row);
    // Moves the current cell without asking the veto.
    void setCurrentCellUnchecked(int col, int row);

    // The text as typed so far: an open cell editor's text, else the cell's.
    std::string cell(int col, int row) const;
    // Shows at once, also in an open editor of that cell.
    void setCell(int col, int row, const std::string& text);

    // What the user does not see of a row, such as a participant's wish list:
    // kept with its first cell, so it moves where a copy of the row puts it.
    QVariant rowData(int row) const;
    void setRowData(int row, const QVariant& value);

    int lastRow() const { return rowCount(); }
    // Empties every cell and leaves rows 1 to lastRow.
    void clearCells(int lastRow);
    // Adds empty rows at the bottom until lastRow exists.
    void ensureRow(int lastRow);

    // The grid itself or its open cell editor has the keyboard focus.
    bool holdsFocus() const;

signals:
    // The text typed so far in a cell editor changed, or the editor closed.
    void typedTextChanged();

protected:
    bool event(QEvent* event) override;
    using QTableWidget::edit;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    class CellVeto;
    class EditorKeys;

    bool contains(const QWidget* widget) const;
    QWidget* openEditor() const;
    bool allowMove(const QModelIndex& target);
    void moveCurrentTo(const QModelIndex& target);
    // The whole key path; false leaves the key to an open editor.
    bool handleKey(QKeyEvent* event, bool editing);
    bool runKeyDown(const QKeyEvent* event);
    bool runKeyPress(char key);
    void tabMove(bool backwards);
    void verticalMove(const QKeyEvent* event);
    void switchEditing();
    void focusMoved(QWidget* from, QWidget* to);

    Handlers handlers_;
    bool checkMoves_ = true;
    // The key being handled by the grid; an editor it opens gets it to type.
    const QKeyEvent* keyInHand_ = nullptr;
};

} // namespace briefels
