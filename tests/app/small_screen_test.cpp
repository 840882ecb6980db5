#include "program_under_test.h"

#include <QDialog>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace briefels {
namespace {

// Run on a 1280 × 1024 screen at twice the scale (small_screen.json): 640 × 512
// for the windows, less than the main window and the participants editor are
// designed for.
TEST(SmallScreenTest, EveryWindowOpensWithItsTitleBarOnTheScreen) {
    test::ProgramUnderTest program;
    program.start();
    TForm1& window = program.window();
    const QRect available = window.screen()->availableGeometry();
    ASSERT_EQ(available.size(), QSize(640, 512));

    EXPECT_TRUE(available.contains(window.frameGeometry())) << window.frameGeometry().x();
    EXPECT_GE(window.height(), window.minimumHeight());

    for (const char* name : {"Form2", "Form3", "Form4", "Form5", "AboutBox"}) {
        SCOPED_TRACE(name);
        auto& dialog = *window.findChild<QDialog*>(QString::fromUtf8(name));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const QRect frame = dialog.frameGeometry();
        EXPECT_TRUE(available.contains(frame.topLeft()));
        if (frame.width() <= available.width() && frame.height() <= available.height()) {
            EXPECT_TRUE(available.contains(frame));
        }
        dialog.hide();
    }

    program.trigger("HelpContents1"); // a window that may be resized
    QWidget& help = *window.findChild<QWidget*>(QStringLiteral("HelpWindow"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    EXPECT_TRUE(available.contains(help.frameGeometry()));
}

} // namespace
} // namespace briefels
