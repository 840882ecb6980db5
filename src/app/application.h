#pragma once

#include <QApplication>

namespace briefels {

// The application object. Handlers run through runGuarded; notify() is the
// last-resort net for an error that escapes one anyway. Every window it shows
// is kept on the screen.
class BriefelsApplication final : public QApplication {
public:
    BriefelsApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace briefels
