/*
 * Drives the whole program from a test. The constructor points the state at files named after an
 * executable in a temporary folder, `start` shows the main window and runs the queued start-up,
 * and the accessors find controls by object name through one helper that throws instead of
 * returning null.
 */
#include "program_under_test.h"

#include <stdexcept>

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace briefels::test {

namespace {

// The search goes through the whole child tree, not only direct children. A missing or renamed
// control ends the test with its name in a `logic_error` rather than a null dereference.
template <typename Child> Child& child(QObject& parent, const char* objectName) {
    auto* found = parent.findChild<Child*>(QString::fromUtf8(objectName));
    if (found == nullptr) {
        throw std::logic_error(std::string("no such control: ") + objectName);
    }
    return *found;
}

} // namespace

// Members are built in declaration order, so `dir` must stay above `state` (which uses `dir.file`)
// and `state` above `program`, which is built from it.
ProgramUnderTest::ProgramUnderTest(const SmtpLimits& smtpLimits, const std::string& executable)
    : state(AppFiles(dir.file(executable))), program(state) {
    state.smtpLimits = smtpLimits;
}

void ProgramUnderTest::start() {
    window().show();
    if (!QTest::qWaitForWindowExposed(&window())) {
        throw std::runtime_error("the main window was never shown");
    }
    // The start-up sequence is queued once the window is on screen.
    QCoreApplication::sendPostedEvents();
}

QTreeWidget& ProgramUnderTest::listView() {
    return child<QTreeWidget>(window(), "ListView1");
}

QPushButton& ProgramUnderTest::button(const char* objectName) {
    return child<QPushButton>(window(), objectName);
}

std::vector<ProgramUnderTest::Row> ProgramUnderTest::rows() {
    std::vector<Row> result;
    QTreeWidget& list = listView();
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list.topLevelItem(i);
        // Column 0 becomes the name and column 1 the address, as in `Row`.
        result.emplace_back(item->text(0).toStdString(), item->text(1).toStdString());
    }
    return result;
}

void ProgramUnderTest::trigger(const char* actionName) {
    child<QAction>(window(), actionName).trigger();
}

} // namespace briefels::test
