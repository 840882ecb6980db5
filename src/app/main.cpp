#include "app_state.h"
#include "application.h"
#include "error_report.h"
#include "message_boxes.h"
#include "program.h"
#include "program_icon.h"
#include "smtp_library.h"

int main(int argc, char** argv) {
    using namespace briefels;

    BriefelsApplication app(argc, argv);
    app.setWindowIcon(programIcon());
    bindMessageBoxes();

    runGuarded([&app] {
        const SmtpLibrary smtpLibrary; // once, before any other thread exists
        AppState state(AppFiles(QCoreApplication::applicationFilePath().toStdString()));
        Program program(state);
        program.mainWindow().show();
        app.exec();
    });
    return 0;
}
