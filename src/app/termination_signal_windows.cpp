#include "termination_signal.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>

namespace briefels {

// Windows asks every program first whether the session may end
// (WM_QUERYENDSESSION); Qt passes that on as the commit-data request. Quitting
// there, as on SIGTERM elsewhere, lets a run finish its session and log it
// before the program ends. Qt's own quit at WM_ENDSESSION comes too late for
// that: Windows ends the process as soon as that message is answered.
QuitOnTermination::QuitOnTermination() {
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::commitDataRequest, this,
                [](QSessionManager&) { QCoreApplication::quit(); });
    }
}

QuitOnTermination::~QuitOnTermination() = default;

} // namespace briefels
