#pragma once

#include <QObject>

class QSocketNotifier;

namespace briefels {

// Turns SIGTERM (log-out, shut-down, kill) into the application's quit, as
// when the desktop session ends: a run in progress finishes its session and
// logs it, then the program ends. One object, made after the application.
class QuitOnTermination final : public QObject {
public:
    QuitOnTermination();
    ~QuitOnTermination() override;
    QuitOnTermination(const QuitOnTermination&) = delete;
    QuitOnTermination& operator=(const QuitOnTermination&) = delete;

private:
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace briefels
