#include "every_window.h"
#include "program_under_test.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace briefels {
namespace {

// Run once for each screen of screens/ (see CMakeLists.txt): small laptops and
// scaled desktops. A file gives what the windows get, the screen's pixels
// divided by its scale: 1366 × 768 at 150 % is 910 × 512, at "dpr" 1.5.
TEST(ScreenFitTest, EveryWindowAndEveryButtonLiesWithinTheScreen) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    test::ProgramUnderTest program;
    test::startForEveryWindow(program);
    int buttons = 0;
    test::visitEveryWindow(program, [&](QWidget& window) {
        const std::string name = window.objectName().toStdString();
        EXPECT_TRUE(available.contains(window.frameGeometry()))
            << name << " is " << window.frameGeometry().width() << " × "
            << window.frameGeometry().height() << " on " << available.width() << " × "
            << available.height();
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            if (!button->isVisible()) {
                continue;
            }
            ++buttons;
            const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
            EXPECT_TRUE(available.contains(place))
                << name << "/" << button->objectName().toStdString() << " ends at "
                << place.bottom() << " of " << available.bottom();
        }
    });
    EXPECT_GT(buttons, 15);
}

} // namespace
} // namespace briefels
