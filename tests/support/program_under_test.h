#pragma once

#include "app_state.h"
#include "message_recorder.h"
#include "modal_dialog_driver.h"
#include "program.h"
#include "temp_dir.h"

#include <string>
#include <utility>
#include <vector>

class QPushButton;
class QTreeWidget;

namespace briefels::test {

// The whole program on files in a temporary folder (briefels.ini, .txt and
// .log there), with its messages recorded and its modal dialogs driven.
struct ProgramUnderTest {
    using Row = std::pair<std::string, std::string>; // name, e-mail address

    ProgramUnderTest() : ProgramUnderTest(SmtpLimits()) {}
    // The limits let the program trust a test server's certificate; the
    // executable's path, relative to the folder, names its three files.
    explicit ProgramUnderTest(const SmtpLimits& smtpLimits,
                              const std::string& executable = "briefels");

    // Shows the main window and returns once its start-up sequence has run.
    void start();

    TForm1& window() { return program.mainWindow(); }
    QTreeWidget& listView();
    QPushButton& button(const char* objectName);
    std::vector<Row> rows();
    // Triggers a menu item as a click on it would.
    void trigger(const char* actionName);

    TempDir dir;
    MessageRecorder messages;
    ModalDialogDriver dialogs;
    AppState state;
    Program program;
};

} // namespace briefels::test
