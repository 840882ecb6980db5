#pragma once

#include <QObject>

namespace briefels {

// Turns the end of the desktop session into the application's quit: a run in
// progress finishes its session and logs it, then the program ends. On Linux
// that is SIGTERM (log-out, shut-down, kill), SIGHUP (the terminal or the
// session closing) and SIGINT (Ctrl+C); on Windows the session's end
// (WM_QUERYENDSESSION), which Qt passes on as its commit-data request. One
// object, made after the application.
class QuitOnTermination final : public QObject {
public:
    QuitOnTermination();
    ~QuitOnTermination() override;
    QuitOnTermination(const QuitOnTermination&) = delete;
    QuitOnTermination& operator=(const QuitOnTermination&) = delete;
};

} // namespace briefels
