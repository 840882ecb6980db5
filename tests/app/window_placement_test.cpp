#include "program_under_test.h"
#include "window_placement.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace briefels {
namespace {

struct FitCase {
    const char* what;
    QRect frame;
    QSize smallest;
    QRect fitted;
};

TEST(FittedFrameTest, MovesInAndShrinksAsFarAsAllowed) {
    const QRect available(0, 30, 640, 482); // a panel on top
    const FitCase cases[] = {
        {"fits", {100, 100, 300, 200}, {300, 200}, {100, 100, 300, 200}},
        {"sticks out right and below", {500, 400, 300, 200}, {300, 200}, {340, 312, 300, 200}},
        {"starts above and left of the area",
         {-190, -128, 300, 200},
         {300, 200},
         {0, 30, 300, 200}},
        {"too large, may shrink", {-190, -128, 834, 644}, {310, 390}, {0, 30, 640, 482}},
        {"too large, may shrink a little", {-190, -128, 834, 644}, {700, 500}, {0, 30, 700, 500}},
        {"too large, fixed size", {-60, 10, 772, 644}, {772, 644}, {0, 30, 772, 644}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fittedFrame(c.frame, available, c.smallest), c.fitted);
    }
}

using Names = std::vector<std::string>;

class WindowSizesTest : public ::testing::Test {
protected:
    WindowSizesTest() { program.start(); }

    QWidget& dialog(const char* name) {
        return *program.window().findChild<QDialog*>(QString::fromUtf8(name));
    }

    QRect place(const char* name) {
        return program.window().findChild<QWidget*>(QString::fromUtf8(name))->geometry();
    }

    test::ProgramUnderTest program;
};

TEST_F(WindowSizesTest, DialogsKeepTheirDesignedSize) {
    const std::pair<const char*, QSize> designed[] = {
        {"Form2", {640, 445}}, {"Form3", {768, 640}},    {"Form4", {640, 445}},
        {"Form5", {640, 445}}, {"AboutBox", {367, 262}},
    };
    for (const auto& [name, size] : designed) {
        SCOPED_TRACE(name);
        QWidget& window = dialog(name);
        EXPECT_EQ(window.size(), size);
        EXPECT_EQ(window.minimumSize(), size);
        EXPECT_EQ(window.maximumSize(), size);
    }
}

} // namespace
} // namespace briefels
