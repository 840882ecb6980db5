#include "application.h"
#include "error_report.h"
#include "files/app_files.h"
#include "mail/blocking_call.h"
#include "mail/smtp_library.h"
#include "message_boxes.h"
#include "platform/core_dumps.h"
#include "platform/keyring_call.h"
#include "program_icon.h"
#include "program_run.h"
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

    int exitCode = 1; // an error at the start is no normal end
    runGuarded([&] {
        const SmtpLibrary smtpLibrary; // once, before any other thread exists
        exitCode = runProgram(AppFiles::forExecutable(
            QCoreApplication::applicationFilePath().toStdString(),
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString()));
    });
    return exitCode;
}
