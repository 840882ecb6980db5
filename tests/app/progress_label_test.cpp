/*
 * Tests ProgressLabel as it sits on the right of a shown status bar. Setting a text makes the
 * label visible and paints it before the call returns. A longer text gets its full width at once,
 * and an empty text hides the label and repaints the bar where it stood. PaintCounter counts the
 * paint events its widget receives after it is created.
 */
#include "paint_counter.h"
#include "progress_label.h"

#include <QMainWindow>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

namespace briefels {
namespace {

// As the windows hold it: on the right of a status bar, shown on screen.
class ProgressLabelTest : public ::testing::Test {
protected:
    ProgressLabelTest() {
        // Adding the label to the status bar parents it there, so the window deletes it.
        window.statusBar()->addPermanentWidget(label);
        window.resize(400, 120);
        window.show();
        // Paint events only come once the window is exposed, so the tests depend on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QMainWindow window;
    ProgressLabel* label = new ProgressLabel(*window.statusBar());
};

TEST_F(ProgressLabelTest, ATextShowsAndPaintsBeforeTheCallReturns) {
    EXPECT_FALSE(label->isVisible());
    const test::PaintCounter paints(*label);
    label->setProgressText("1 van 3");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), "1 van 3");
    EXPECT_GT(paints.count(), 0);
}

TEST_F(ProgressLabelTest, ALongerTextHasRoomAtOnce) {
    label->setProgressText("1 van 3");
    const test::PaintCounter paints(*label);
    label->setProgressText("12 verstuurd, 288 mislukt");
    // The width already covers the size hint of the longer text when the call returns, without
    // waiting for a later layout pass.
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_GT(paints.count(), 0);
}

TEST_F(ProgressLabelTest, AnEmptyTextHidesItAndClearsItsPlaceAtOnce) {
    label->setProgressText("3 van 3");
    const test::PaintCounter barPaints(*window.statusBar());
    label->setProgressText("");
    EXPECT_FALSE(label->isVisible());
    EXPECT_GT(barPaints.count(), 0);
}

} // namespace
} // namespace briefels
