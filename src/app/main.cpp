#include "app_state.h"
#include "application.h"
#include "error_report.h"
#include "mail/blocking_call.h"
#include "mail/smtp_library.h"
#include "message_boxes.h"
#include "platform/core_dumps.h"
#include "platform/keyring_call.h"
#include "program.h"
#include "program_icon.h"
#include "termination_signal.h"
#include "worker_thread_runner.h"

#include <QStandardPaths>

int main(int argc, char** argv) {
    using namespace briefels;

    switchOffCoreDumps();

    BriefelsApplication app(argc, argv);
    app.setWindowIcon(programIcon());
    bindMessageBoxes();
    const QuitOnTermination quitOnTermination;
    setBlockingRunner(runOnWorkerThread); // the window paints while mail is on its way
    setKeyringWait(waitForKeyring);       // and while the keyring is asked, which may be given up

    runGuarded([&app] {
        const SmtpLibrary smtpLibrary; // once, before any other thread exists
        AppState state(AppFiles::forExecutable(
            QCoreApplication::applicationFilePath().toStdString(),
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString()));
        state.files.prepareFolder();
        Program program(state);
        program.mainWindow().show();
        app.exec();
    });
    return 0;
}
