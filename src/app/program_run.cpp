/*
 * Runs the whole program inside runGuarded. It builds the state, prepares and locks the folder,
 * and then either yields to the copy holding the lock or creates the windows, listens for requests
 * to come forward and runs the Qt event loop. The exit code stays 1 unless the lock is held
 * elsewhere or the loop returns its own code.
 */
#include "program_run.h"

#include "app_state.h"
#include "come_forward.h"
#include "error_report.h"
#include "exception.h"
#include "files/folder_lock.h"
#include "program.h"
#include "user_message.h"

#include <utility>

#include <QApplication>

namespace briefels {

namespace {

// Restored when minimised and raised, with the dialog that is open over it.
void bringForward(QWidget& mainWindow) {
    // Clearing only the minimised bit keeps a maximised or full-screen state as it was.
    mainWindow.setWindowState(mainWindow.windowState() & ~Qt::WindowMinimized);
    mainWindow.raise();
    mainWindow.activateWindow();
    if (QWidget* dialog = QApplication::activeModalWidget()) {
        dialog->raise();
        dialog->activateWindow();
    }
}

} // namespace

int runProgram(AppFiles files) {
    // Left at 1 when the body throws before it is set.
    int exitCode = 1;
    runGuarded([&] {
        AppState state(std::move(files));
        state.files.prepareFolder();
        FolderLock lock(state.files);
        switch (lock.take()) {
        case FolderLock::State::ours:
            break;
        case FolderLock::State::heldByOther:
            ShowMessage("Briefels is al geopend voor deze map.", state.files.folder());
            askToComeForward(state.files.folder(), lock.holder());
            exitCode = 0;
            return;
        case FolderLock::State::failed:
            throw Exception(lock.failure());
        }
        // Program is built before the listener, so the listener is destroyed first and its
        // callback never reaches windows that are gone.
        Program program(state);
        const ComeForwardListener listener(state.files.folder(),
                                           [&program] { bringForward(program.mainWindow()); });
        program.mainWindow().show();
        exitCode = QApplication::exec();
    });
    return exitCode;
}

} // namespace briefels
