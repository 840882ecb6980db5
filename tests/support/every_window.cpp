/*
 * Puts the program in a state where every window can open, then shows each window in turn for a
 * visiting check. The start writes a settings file with a mail server and three participants, plus
 * a template. The visit goes through the main window, each direct child dialog, the help window
 * and three dialogs opened through actions. Last comes a resend dialog built from two made-up
 * undelivered lots.
 */
#include "every_window.h"

#include "program_under_test.h"
#include "resend_dialog.h"
#include "temp_dir.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include <QDialog>
#include <QTest>

namespace briefels::test {

namespace {

void shown(QWidget& window) {
    window.show();
    // A window that never appears stops the whole visit with its object name.
    if (!QTest::qWaitForWindowExposed(&window)) {
        throw std::runtime_error("never shown: " + window.objectName().toStdString());
    }
}

// A window made when asked for and shown modally: visited from the driver.
void visitModal(ProgramUnderTest& program, const char* action,
                const std::function<void(QWidget&)>& visit) {
    // The expected handler runs while the modal dialog is open; rejecting it ends the dialog's own
    // event loop so that trigger can return.
    program.dialogs.expect([&visit](QWidget& window) {
        visit(window);
        static_cast<QDialog&>(window).done(QDialog::Rejected);
    });
    const std::size_t before = program.dialogs.shown().size();
    program.trigger(action);
    // Exactly one newly shown dialog proves that the action opened a window and used the
    // expectation.
    if (program.dialogs.shown().size() != before + 1) {
        throw std::runtime_error(std::string("no window from ") + action);
    }
}

} // namespace

void startForEveryWindow(ProgramUnderTest& program) {
    writeFile(program.state.files.settingsFile(),
              "[Smtp]\nServernaam=smtp.example.org\nAntwoordadres=sint@example.org\n"
              "[Deelnemers]\nAantal=3\nNaam0=Anna\nEmail0=anna@x.nl\nNaam1=Bert\n"
              "Email1=bert@x.nl\nNaam2=Cees\nEmail2=cees@x.nl\n");
    writeFile(program.state.files.templateFile(), "Beste {naam},\n\nJij koopt voor {briefel}.\n");
    program.start();
}

void visitEveryWindow(ProgramUnderTest& program, const std::function<void(QWidget&)>& visit) {
    TForm1& main = program.window();
    visit(main);

    for (QDialog* dialog : main.findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
        shown(*dialog);
        visit(*dialog);
        dialog->hide();
    }

    program.trigger("HelpContents1");
    auto& help = *main.findChild<QWidget*>(QStringLiteral("HelpWindow"));
    shown(help);
    visit(help);
    help.close();

    visitModal(program, "voorbeeld", visit);
    visitModal(program, "editTemplate", visit);
    visitModal(program, "verlanglijstjes", visit);

    // One lot to send again and one that went out but was not logged.
    std::vector<UndeliveredLot> mislukt(2);
    mislukt[0].position = 0;
    mislukt[0].result.state = MessageResult::State::sentNotLogged;
    mislukt[1].position = 1;
    mislukt[1].result.state = MessageResult::State::failed;
    mislukt[1].result.reason = "Onbekende ontvanger";
    ResendDialog resend(program.state, mislukt, &main);
    shown(resend);
    visit(resend);
    resend.hide();
}

} // namespace briefels::test
