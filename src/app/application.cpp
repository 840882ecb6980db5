#include "application.h"

#include "error_report.h"
#include "window_placement.h"

namespace briefels {

BriefelsApplication::BriefelsApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Briefels"));
    keepWindowsOnScreen(*this);
}

bool BriefelsApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    runGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace briefels
