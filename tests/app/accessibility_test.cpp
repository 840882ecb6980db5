/*
 * Checks accessibility across every window the program opens, using test helpers that start the
 * program and walk its windows. shownWidgets picks the visible widgets of one window. The tests
 * require that focusable widgets have accessible names and that tool tips serve as descriptions.
 * They also require that buttons and labelled fields each carry a letter that no other control in
 * the window uses, that key widgets bear the names a user reads, and that the help is a read-only
 * document that exposes its text and selection.
 */
#include "every_window.h"
#include "program_under_test.h"

#include <map>
#include <string>

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace briefels {
namespace {

// Window name, class and object name, so that a failure points at one widget.
std::string describe(const QWidget& widget) {
    return widget.window()->objectName().toStdString() + "/" + widget.metaObject()->className() +
           " " + widget.objectName().toStdString();
}

// The widgets a user meets in the window: the window itself and what shows in it.
QList<QWidget*> shownWidgets(QWidget& window) {
    QList<QWidget*> widgets{&window};
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Only visible widgets whose top-level window is this one count; a child that is a window
        // of its own is left out here.
        if (widget->isVisible() && widget->window() == &window) {
            widgets.append(widget);
        }
    }
    return widgets;
}

// The underlined letter of a text, lower case; none for a text without one.
QChar mnemonic(const QString& text) {
    // The & must not follow another &, because && shows a literal ampersand: "E&inde" gives 'i',
    // while "A && B" gives none. The static means the pattern is compiled once.
    static const QRegularExpression marked(QStringLiteral("(?:^|[^&])&([^&])"));
    const QRegularExpressionMatch match = marked.match(text);
    // Lower case, so that 'I' and 'i' count as the same letter.
    return match.hasMatch() ? match.captured(1).at(0).toLower() : QChar();
}

TEST(AccessibilityTest, EveryFocusableWidgetHasANameAndItsToolTipAsDescription) {
    test::ProgramUnderTest program;
    test::startForEveryWindow(program);
    int checked = 0;
    test::visitEveryWindow(program, [&](QWidget& window) {
        for (QWidget* widget : shownWidgets(window)) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            // An ASSERT inside the lambda returns from the lambda only, which ends the checks for
            // this window but not for the others.
            ASSERT_NE(accessible, nullptr) << describe(*widget);
            // Only focusable widgets need a name, so plain labels and frames pass without one.
            if (accessible->state().focusable) {
                ++checked;
                EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty())
                    << describe(*widget);
            }
            if (!widget->toolTip().isEmpty()) {
                EXPECT_EQ(accessible->text(QAccessible::Description), widget->toolTip())
                    << describe(*widget);
            }
        }
    });
    EXPECT_GT(checked, 30); // the walk reached the windows' controls
}

TEST(AccessibilityTest, EveryButtonAndFieldHasAnUnderlinedLetterOfItsOwn) {
    test::ProgramUnderTest program;
    test::startForEveryWindow(program);
    test::visitEveryWindow(program, [](QWidget& window) {
        // The letter and what it belongs to.
        std::multimap<QChar, std::string> letters;
        // A text without a letter fails the test, but it is not added, so it cannot also show up
        // as a clash.
        const auto add = [&](const QString& text, const QWidget& owner) {
            const QChar letter = mnemonic(text);
            EXPECT_FALSE(letter.isNull()) << describe(owner) << " " << text.toStdString();
            if (!letter.isNull()) {
                letters.emplace(letter, describe(owner));
            }
        };
        for (QWidget* widget : shownWidgets(window)) {
            // Both classes derive from QAbstractButton, which makes the static_cast valid.
            if (qobject_cast<QPushButton*>(widget) || qobject_cast<QCheckBox*>(widget)) {
                add(static_cast<QAbstractButton*>(widget)->text(), *widget);
            }
            // A field is judged by its label. The line edit that an editable combo box holds
            // inside it is skipped, because its parent is the combo box.
            const bool field = qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget);
            // The resend dialog's addresses are a list of like rows, reached by Tab.
            if (field && widget->parentWidget() != nullptr &&
                qobject_cast<QComboBox*>(widget->parentWidget()) == nullptr &&
                window.objectName() != QLatin1String("ResendDialog")) {
                QLabel* label = nullptr;
                // The label is found through its buddy; if several labels point at the widget, the
                // last one found is used.
                for (QLabel* candidate : window.findChildren<QLabel*>()) {
                    if (candidate->buddy() == widget) {
                        label = candidate;
                    }
                }
                ASSERT_NE(label, nullptr) << describe(*widget) << " has no label";
                add(label->text(), *widget);
            }
        }
        // Only a menu bar that is a direct child counts. Menu titles join the same set of letters,
        // and a title without one goes in as the null character instead of failing.
        if (auto* menus = window.findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
            for (const QAction* menu : menus->actions()) {
                letters.emplace(mnemonic(menu->text()), "menu " + menu->text().toStdString());
            }
        }
        // count is read for each entry, so a clash is reported once for every owner that shares
        // the letter.
        for (auto it = letters.begin(); it != letters.end(); ++it) {
            EXPECT_EQ(letters.count(it->first), 1u)
                << window.objectName().toStdString() << ": '" << QString(it->first).toStdString()
                << "' also for " << it->second;
        }
    });
}

TEST(AccessibilityTest, ListsFieldsAndTextsAreNamedAsTheUserSeesThem) {
    test::ProgramUnderTest program;
    test::startForEveryWindow(program);
    std::map<std::string, std::string> names;
    test::visitEveryWindow(program, [&](QWidget& window) {
        for (QWidget* widget : shownWidgets(window)) {
            const std::string key =
                window.objectName().toStdString() + "/" + widget->objectName().toStdString();
            // Keyed by window and object name; a later widget with the same key overwrites the
            // earlier one.
            names[key] = QAccessible::queryAccessibleInterface(widget)
                             ->text(QAccessible::Name)
                             .toStdString();
        }
    });
    const std::map<std::string, std::string> expected{
        {"Form1/ListView1", "Deelnemers"},
        {"Form2/Server", "Servernaam"},
        {"Form2/Poort", "Poort"},
        {"Form2/Antwoord", "Antwoordadres"},
        {"Form2/Gebruiker", "Gebruikersnaam"},
        {"Form2/Wachtwoord", "Wachtwoord"},
        {"Form3/Grid1", "Deelnemers"},
        {"ExclusionsDialog/lijstParen", "Paren"},
        // Named by their labels, not by the name chosen in them.
        {"ExclusionsDialog/cbNaam", "Naam"},
        {"ExclusionsDialog/cbPartner", "Partner"},
        {"MessagePreview/Bericht", "Bericht"},
        {"Form4/Memo1", "Informatie"},
        {"Form5/Memo1", "Informatie"},
        {"HelpWindow/HelpWindow", "Help bij Briefels"},
    };
    for (const auto& [key, name] : expected) {
        // names[key] inserts an empty name for a key that was never visited, so a missing widget
        // fails with an empty actual value.
        EXPECT_EQ(names[key], name) << key;
    }
}

TEST(AccessibilityTest, TheHelpIsADocumentToReadInItsWindow) {
    test::ProgramUnderTest program;
    test::startForEveryWindow(program);
    // Opens the help, which is then found as a child of the main window.
    program.trigger("HelpContents1");
    auto& help = *program.window().findChild<QWidget*>(QStringLiteral("HelpWindow"));
    auto& browser = *help.findChild<QTextBrowser*>(QStringLiteral("HelpText"));

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&help);
    EXPECT_EQ(window->role(), QAccessible::Window);
    QAccessibleInterface* document = QAccessible::queryAccessibleInterface(&browser);
    EXPECT_EQ(document->role(), QAccessible::Document);
    EXPECT_TRUE(document->state().readOnly);
    EXPECT_EQ(document->text(QAccessible::Name), "Help bij Briefels");

    QAccessibleTextInterface* text = document->textInterface();
    ASSERT_NE(text, nullptr);
    const QString plain = browser.toPlainText();
    // The character count must equal the length of the plain text, so that accessible offsets line
    // up with QString indices.
    EXPECT_EQ(text->characterCount(), plain.size());
    const qsizetype at = plain.indexOf(QStringLiteral("Trek briefels"));
    ASSERT_GE(at, 0);
    // End offsets are exclusive: 13 is the length of "Trek briefels".
    EXPECT_EQ(text->text(static_cast<int>(at), static_cast<int>(at) + 13), "Trek briefels");
    // Selection 0 is set over the first four characters; the browser's own cursor must follow it.
    text->setSelection(0, static_cast<int>(at), static_cast<int>(at) + 4);
    EXPECT_EQ(browser.textCursor().selectedText(), "Trek");
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    EXPECT_EQ(end - start, 4);
    help.close();
}

} // namespace
} // namespace briefels
