/*
 * Replaces the application palette with a fixed dark one while a DarkTheme lives and puts the
 * saved palette back when it ends. lightness gives a colour's HSL lightness, so tests can compare
 * light and dark colours.
 */
#include "dark_theme.h"

#include <QApplication>

namespace briefels::test {

DarkTheme::DarkTheme() : previous_(QApplication::palette()) {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    dark.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::PlaceholderText, QColor(0x9A, 0x9A, 0x9A));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    dark.setColor(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF));
    QApplication::setPalette(dark);
    QApplication::processEvents(); // the widgets learn of the change through posted events
}

DarkTheme::~DarkTheme() {
    QApplication::setPalette(previous_);
    // Delivers the posted change events here too, so the widgets have their old colours again
    // before the next test runs.
    QApplication::processEvents();
}

int lightness(const QColor& colour) {
    return colour.toHsl().lightness();
}

} // namespace briefels::test
