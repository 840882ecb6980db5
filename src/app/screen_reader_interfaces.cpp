/*
 * Installs an accessibility factory that gives Qt three answers of its own. A text browser whose
 * parent is the help window becomes a read-only, multiline document with a text interface, and the
 * help window itself becomes a plain window. A combo box with an accessible name keeps that name
 * and gives its current choice as its value. Every other object gets null, so Qt's own interface
 * stays in place.
 */
#include "screen_reader_interfaces.h"

#include "help_window.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

namespace briefels {

namespace {

// The help text as a read-only document, with the text interface through
// which a screen reader reads it, follows its cursor and selects in it.
class HelpDocument final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit HelpDocument(QTextBrowser* browser)
        : QAccessibleWidget(browser, QAccessible::Document) {}

    // Only the text interface is added; every other interface request goes to the base widget.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override { return QAccessibleWidget::text(kind); }

    QString text(int startOffset, int endOffset) const override {
        // mid clips at the end of the text; for example, offsets 3 to 7 give the four characters
        // starting at the fourth.
        return plainText().mid(startOffset, endOffset - startOffset);
    }

    int characterCount() const override { return static_cast<int>(plainText().size()); }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        const QTextCursor cursor = browser().textCursor();
        // Only index 0 can name a selection, matching a selectionCount of at most 1; with nothing
        // selected both offsets are 0, an empty range.
        const bool selected = selectionIndex == 0 && cursor.hasSelection();
        *startOffset = selected ? cursor.selectionStart() : 0;
        *endOffset = selected ? cursor.selectionEnd() : 0;
    }

    int selectionCount() const override { return browser().textCursor().hasSelection() ? 1 : 0; }

    void addSelection(int startOffset, int endOffset) override {
        // Adding replaces the current selection: the browser holds a single one, so this goes to
        // setSelection on index 0.
        setSelection(0, startOffset, endOffset);
    }

    void removeSelection(int /*selectionIndex*/) override {
        QTextCursor cursor = browser().textCursor();
        cursor.clearSelection();
        browser().setTextCursor(cursor);
    }

    void setSelection(int /*selectionIndex*/, int startOffset, int endOffset) override {
        // The anchor goes to the start and the position to the end with KeepAnchor, so an end
        // before the start selects backwards.
        QTextCursor cursor = cursorAt(startOffset);
        cursor.setPosition(clamped(endOffset), QTextCursor::KeepAnchor);
        browser().setTextCursor(cursor);
    }

    int cursorPosition() const override { return browser().textCursor().position(); }

    void setCursorPosition(int position) override { browser().setTextCursor(cursorAt(position)); }

    QRect characterRect(int offset) const override {
        QRect place = browser().cursorRect(cursorAt(offset));
        // The cursor rectangle is a thin line, so it is widened to the average character width, at
        // least 1 pixel.
        place.setWidth(std::max(1, browser().fontMetrics().averageCharWidth()));
        return {browser().viewport()->mapToGlobal(place.topLeft()), place.size()};
    }

    int offsetAtPoint(const QPoint& point) const override {
        // The point arrives in screen coordinates and is mapped into the viewport before the
        // position is looked up.
        return browser().cursorForPosition(browser().viewport()->mapFromGlobal(point)).position();
    }

    void scrollToSubstring(int startIndex, int /*endIndex*/) override {
        // Only the start is brought into view; the end index is ignored.
        browser().setTextCursor(cursorAt(startIndex));
        browser().ensureCursorVisible();
    }

    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = offset;
        *endOffset = offset;
        return {};
    }

private:
    QTextBrowser& browser() const { return *static_cast<QTextBrowser*>(widget()); }

    // Offsets count as the document's positions do: one character between paragraphs.
    QString plainText() const { return browser().document()->toPlainText(); }

    // With 10 characters, for example, -3 becomes 0 and 15 becomes 10, so setPosition never gets a
    // value outside the document.
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }

    QTextCursor cursorAt(int offset) const {
        QTextCursor cursor(browser().document());
        cursor.setPosition(clamped(offset));
        return cursor;
    }
};

// Qt names a combo box on Linux after its current choice and leaves the label
// to a relation that not every screen reader follows; this one says its name.
class NamedComboBox final : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        // Only the value is the current choice; the name and the other texts come from the base
        // widget.
        return kind == QAccessible::Value ? box().currentText() : QAccessibleWidget::text(kind);
    }

    // The list of choices, while it is open.
    int childCount() const override { return box().view()->isVisible() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        // childCount is checked again, so a closed list yields null even for index 0.
        return index == 0 && childCount() == 1 ? QAccessible::queryAccessibleInterface(box().view())
                                               : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == box().view() ? 0 : -1;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    // Any action name, press included, opens the list of choices.
    void doAction(const QString& /*actionName*/) override { box().showPopup(); }
    QStringList keyBindingsForAction(const QString& /*actionName*/) const override { return {}; }

private:
    QComboBox& box() const { return *static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* briefelsInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("QTextBrowser") &&
        qobject_cast<HelpWindow*>(object->parent()) != nullptr) {
        return new HelpDocument(static_cast<QTextBrowser*>(object));
    }
    if (auto* window = qobject_cast<HelpWindow*>(object)) {
        return new QAccessibleWidget(window, QAccessible::Window);
    }
    auto* box = qobject_cast<QComboBox*>(object);
    // Only boxes that were given an accessible name are replaced; unnamed ones keep Qt's
    // interface.
    if (className == QLatin1String("QComboBox") && box != nullptr &&
        !box->accessibleName().isEmpty()) {
        return new NamedComboBox(box);
    }
    // Returning null leaves this object to Qt's own interfaces.
    return nullptr;
}

} // namespace

void installScreenReaderInterfaces() {
    QAccessible::installFactory(&briefelsInterface);
}

} // namespace briefels
