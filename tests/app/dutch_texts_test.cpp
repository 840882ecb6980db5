/*
 * Checks that the standard context menu of a line edit comes up with Dutch item texts.
 */
#include <memory>

#include <QAction>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

namespace briefels {
namespace {

// Qt's own texts follow the program's language, not the system's.
TEST(DutchTextsTest, ALineEditsContextMenuIsDutch) {
    QLineEdit edit(QStringLiteral("Sint"));
    edit.selectAll();
    // The caller owns the menu that createStandardContextMenu returns, which is why unique_ptr
    // holds it.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    std::vector<std::string> items;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            // Removes the ampersands and the shortcut after the tab, so "&Knippen\tCtrl+X"
            // compares as "Knippen".
            items.push_back(action->text().remove(u'&').section(u'\t', 0, 0).toStdString());
        }
    }
    for (const char* expected : {"Ongedaan maken", "Knippen", "Kopiëren", "Plakken"}) {
        EXPECT_NE(std::find(items.begin(), items.end(), expected), items.end()) << expected;
    }
}

} // namespace
} // namespace briefels
