/*
 * Tests runProgram's start and lifetime around the per-folder lock. A second copy on a locked
 * folder reports this, asks the first copy to come forward and shows no window. The first copy
 * holds the lock while it runs and restores its minimised main window when asked. A lock that
 * cannot be created ends with exit code 1. MessageRecorder captures message boxes and
 * ModalDialogDriver answers the modal dialogs that open.
 */
#include "come_forward.h"
#include "files/folder_lock.h"
#include "message_recorder.h"
#include "modal_dialog_driver.h"
#include "program_run.h"
#include "temp_dir.h"

#include <filesystem>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace briefels {
namespace {

namespace fs = std::filesystem;
using Entry = test::MessageRecorder::Entry;

// Finds the main window by object name among the top-level widgets, or returns nullptr, which lets
// tests check that no main window is left.
QWidget* mainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QStringLiteral("Form1")) {
            return window;
        }
    }
    return nullptr;
}

class ProgramRunTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::MessageRecorder messages;
    test::ModalDialogDriver dialogs;
    const AppFiles files{dir.file("briefels")};
};

TEST_F(ProgramRunTest, ASecondCopyOnTheFolderSaysSoCallsTheFirstForwardAndShowsNothingElse) {
    // The test takes the lock itself, standing in for a first copy already running on the folder.
    FolderLock first(files);
    ASSERT_EQ(first.take(), FolderLock::State::ours);
    int calls = 0;
    const ComeForwardListener listener(files.folder(), [&calls] { ++calls; });
    // This file must still be there afterwards: the second copy must leave the first copy's files
    // alone.
    test::writeFile(dir.file("briefels.ini.tmp.Ab3xYz"), ""); // the first copy's store under way

    EXPECT_EQ(runProgram(files), 0);

    EXPECT_EQ(messages.entries(),
              (std::vector<Entry>{{MessageKind::Message, "Briefels is al geopend voor deze map."}}));
    // The message's details name the folder, telling the user which of two copies is meant.
    EXPECT_EQ(messages.entries().at(0).details, files.folder()); // which folder, of two copies
    EXPECT_TRUE(QTest::qWaitFor([&calls] { return calls == 1; }));
    EXPECT_EQ(mainWindow(), nullptr);
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(fs::exists(dir.file("briefels.ini.tmp.Ab3xYz")));
    EXPECT_FALSE(fs::exists(files.settingsFile()));
}

TEST_F(ProgramRunTest, TheFirstCopyHoldsTheFolderWhileItRunsAndComesForwardWhenCalled) {
    dialogs.expectAndAccept(); // the reminder that the mail settings are missing
    bool checked = false;
    // A zero-delay timer runs this once runProgram has entered its event loop, so the main window
    // already exists.
    QTimer::singleShot(0, [&] {
        QWidget* window = mainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.shown().size() == 1; }));
        FolderLock second(files);
        EXPECT_EQ(second.take(), FolderLock::State::heldByOther);
        // The holder is this process, since the program under test runs in the test's own process.
        EXPECT_EQ(second.holder(), QCoreApplication::applicationPid());

        // Minimising first makes coming forward visible as the window leaving the minimised state.
        window->showMinimized();
        ASSERT_TRUE(QTest::qWaitFor([window] { return window->isMinimized(); }));
        askToComeForward(files.folder(), second.holder());
        EXPECT_TRUE(QTest::qWaitFor([window] { return !window->isMinimized(); }));
        checked = true;
        // Closing the main window ends runProgram's event loop so the call below returns.
        window->close();
    });

    EXPECT_EQ(runProgram(files), 0);

    EXPECT_TRUE(checked);
    EXPECT_EQ(dialogs.shown(), std::vector<std::string>{"Form4"});
    EXPECT_FALSE(fs::exists(files.lockFile())); // the folder is free again
    EXPECT_EQ(mainWindow(), nullptr);
}

TEST_F(ProgramRunTest, AnErrorAtTheStartIsShownAndEndsWithExitCodeOne) {
    test::writeFile(dir.file("plain.txt"), "");
    // The folder path runs through a regular file, so the lock file cannot be created.
    const AppFiles inAFile(dir.file("plain.txt/briefels"));

    EXPECT_EQ(runProgram(inAFile), 1);

    EXPECT_EQ(messages.entries(),
              (std::vector<Entry>{
                  {MessageKind::Error, "Kan " + inAFile.lockFile() + " niet aanmaken."}}));
    EXPECT_EQ(mainWindow(), nullptr);
}

} // namespace
} // namespace briefels
