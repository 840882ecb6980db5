/*
 * Tests ModalDialogDriver on two real QDialogs, Inner a child of Outer, named so that shown() and
 * forgotten() compare as plain strings. The cases cover steps taken in order, a dialog opened from
 * inside a step, a dialog no step expects, and a step that leaves its dialog open.
 */
#include "modal_dialog_driver.h"

#include <QDialog>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using test::ModalDialogDriver;

class ModalDialogDriverTest : public ::testing::Test {
protected:
    ModalDialogDriverTest() {
        outer.setObjectName(QStringLiteral("Outer"));
        inner.setObjectName(QStringLiteral("Inner"));
    }

    QDialog outer;
    QDialog inner{&outer};
    ModalDialogDriver driver;
};

TEST_F(ModalDialogDriverTest, HandsEachShowingToTheNextStepInOrder) {
    driver.expectAndAccept();
    driver.expect([](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); });
    // The same dialog shown twice is handed to two steps, because hiding it removed it from the
    // driver's handled list.
    EXPECT_EQ(outer.exec(), QDialog::Accepted);
    EXPECT_EQ(outer.exec(), QDialog::Rejected);
    EXPECT_EQ(driver.shown(), (std::vector<std::string>{"Outer", "Outer"}));
    EXPECT_TRUE(driver.forgotten().empty());
    EXPECT_EQ(driver.pendingSteps(), 0u);
}

TEST_F(ModalDialogDriverTest, ADialogOpenedByAStepGoesToTheFollowingStep) {
    int innerResult = -1;
    driver.expect([&](QWidget& dialog) {
        // Blocks inside the first step, while the driver's timer keeps polling and hands Inner to
        // the second step.
        innerResult = inner.exec();
        static_cast<QDialog&>(dialog).accept();
    });
    driver.expectAndAccept();
    EXPECT_EQ(outer.exec(), QDialog::Accepted);
    EXPECT_EQ(innerResult, QDialog::Accepted);
    EXPECT_EQ(driver.shown(), (std::vector<std::string>{"Outer", "Inner"}));
    EXPECT_TRUE(driver.forgotten().empty());
}

TEST_F(ModalDialogDriverTest, AnUnexpectedDialogIsRejectedAndRecorded) {
    EXPECT_EQ(outer.exec(), QDialog::Rejected);
    EXPECT_EQ(driver.forgotten(), (std::vector<std::string>{"Outer"}));
}

TEST_F(ModalDialogDriverTest, ADialogThatAStepLeavesOpenIsClosedByTheWatchdog) {
    // The empty step leaves Outer open; after about 400 polls on top, the watchdog ends it with
    // done(Rejected).
    driver.expect([](QWidget&) {});
    EXPECT_EQ(outer.exec(), QDialog::Rejected);
    EXPECT_EQ(driver.forgotten(), (std::vector<std::string>{"Outer"}));
}

} // namespace
} // namespace briefels
