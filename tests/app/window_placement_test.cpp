/*
 * Checks window geometry. fittedFrame must move a frame into the available screen area and shrink
 * it only down to a smallest size. The program's dialogs and main window must have their designed
 * sizes and layouts after start. The fixture starts the program once per test and finds dialogs
 * and widgets by object name. The last test fills the participants list at three window sizes and
 * checks that long rows never need a horizontal scroll bar.
 */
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
    // For "sticks out right and below", 500+300 passes the right edge at 640, so x becomes 340;
    // 400+200 passes the bottom at 30+482 = 512, so y becomes 312. A frame larger than the area
    // shrinks no further than its smallest size and is pinned to the area's top-left corner.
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

    // The dialogs exist as children of the main window right after start, before any of them is
    // shown.
    QWidget& dialog(const char* name) {
        return *program.window().findChild<QDialog*>(QString::fromUtf8(name));
    }

    QRect place(const char* name) {
        return program.window().findChild<QWidget*>(QString::fromUtf8(name))->geometry();
    }

    test::ProgramUnderTest program;
};

// Fixed-size dialogs: minimum and maximum equal the designed size, so none of them can be resized.
TEST_F(WindowSizesTest, DialogsKeepTheirDesignedSize) {
    const std::pair<const char*, QSize> designed[] = {
        {"Form2", {640, 445}},
        {"Form4", {640, 445}},
        {"Form5", {640, 445}},
        {"AboutBox", {367, 262}},
    };
    for (const auto& [name, size] : designed) {
        SCOPED_TRACE(name);
        QWidget& window = dialog(name);
        EXPECT_EQ(window.size(), size);
        EXPECT_EQ(window.minimumSize(), size);
        EXPECT_EQ(window.maximumSize(), size);
    }
}

// The participants editor gives up grid rows on a low screen, down to three,
// and never grows past its designed size.
TEST_F(WindowSizesTest, TheEditorsGridShrinksAndItsButtonsStayBelowIt) {
    QWidget& editor = dialog("Form3");
    EXPECT_EQ(editor.size(), QSize(768, 640));
    EXPECT_EQ(editor.maximumSize(), QSize(768, 640));
    // 640 - 385 + 120 = 375. The grid absorbs every pixel of lost height, so its designed 385 may
    // drop to 120 and no further.
    EXPECT_EQ(editor.minimumSize(), QSize(768, 640 - 385 + 120));
    // Losing 140 pixels of height shrinks the grid from 385 to 245 and moves every button below it
    // up by 140.
    editor.resize(768, 500);
    editor.show();
    const auto at = [&editor](const char* name) {
        return editor.findChild<QWidget*>(QString::fromUtf8(name))->geometry();
    };
    EXPECT_EQ(at("Grid1"), QRect(8, 72, 728, 245));
    EXPECT_EQ(at("btnRijInvoegen").top(), 466 - 140);
    EXPECT_EQ(at("btnTest"), QRect(40, 536 - 140, 75, 25));
    EXPECT_EQ(at("btnOk"), QRect(640, 536 - 140, 75, 25));
    editor.hide();
}

TEST_F(WindowSizesTest, TheListFollowsTheMainWindowAndTheButtonsStayBelowIt) {
    TForm1& window = program.window();
    ASSERT_EQ(window.size(), QSize(830, 640));
    EXPECT_EQ(place("ListView1"), QRect(32, 72, 724, 358));
    EXPECT_EQ(place("btnTrek"), QRect(48, 520, 120, 25));
    EXPECT_EQ(place("btnStuur"), QRect(200, 520, 120, 25));

    // 600 by 450 gives negative gains, so the list shrinks. The last size returns to the design,
    // where gained is zero and the original layout must come back.
    for (const QSize size : {QSize(1030, 740), QSize(600, 450), QSize(830, 640)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        const QSize gained = size - QSize(830, 640);
        EXPECT_EQ(place("ListView1"), QRect(32, 72, 724 + gained.width(), 358 + gained.height()));
        EXPECT_EQ(place("btnTrek"), QRect(48, 520 + gained.height(), 120, 25));
        EXPECT_EQ(place("btnStuur"), QRect(200, 520 + gained.height(), 120, 25));
        // The send button must stay inside the central widget at every size, even the smallest.
        EXPECT_TRUE(window.centralWidget()->rect().contains(place("btnStuur")));
    }
}

TEST_F(WindowSizesTest, OrdinaryRowsNeedNoSidewaysScrolling) {
    QTreeWidget& list = program.listView();
    const auto addRows = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            program.window().addParticipantRow(
                DEELNEMER("Gerrit-Jan van den Berg " + std::to_string(i),
                          "gerrit-jan.vandenberg" + std::to_string(i) + "@voorbeeld-provider.nl"));
        }
        // Rows added within one frame are painted by the event loop, which then
        // lays the list out and shows its scroll bars, as after a draw or a run.
        QTest::qWait(50);
    };
    for (const QSize size : {QSize(830, 640), QSize(1030, 740), QSize(600, 450)}) {
        SCOPED_TRACE(size.width());
        // The first reset empties the list before the resize. The second, once events have
        // settled, sets the list up at the new size.
        program.window().resetList();
        program.window().resize(size);
        QApplication::processEvents();
        program.window().resetList(); // as the start-up, a draw or a run does
        addRows(0, 3);
        EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
        addRows(3, 40); // more than fit: a vertical scroll bar too
        EXPECT_TRUE(list.verticalScrollBar()->isVisible());
        EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
        // The first column stays 240 wide at every window size, and both columns fit the viewport
        // even with the vertical scroll bar shown.
        EXPECT_EQ(list.columnWidth(0), 240);
        EXPECT_LE(list.columnWidth(0) + list.columnWidth(1), list.viewport()->width());
    }
}

} // namespace
} // namespace briefels
