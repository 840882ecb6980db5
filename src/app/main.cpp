#include "app_state.h"
#include "application.h"
#include "main_window.h"
#include "message_boxes.h"

int main(int argc, char** argv) {
    using namespace briefels;

    BriefelsApplication app(argc, argv);
    bindMessageBoxes();

    AppState state(AppFiles(QCoreApplication::applicationFilePath().toStdString()));
    TForm1 form1(state);
    form1.show();
    app.exec();
    return 0;
}
