#pragma once

#include <QApplication>
#include <QTranslator>

namespace briefels {

// The application object. Handlers run through runGuarded; notify() is the
// last-resort net for an error that escapes one anyway. Qt's own texts
// (context menus, standard buttons) are Dutch, like the program's. Every
// window it shows is kept on the screen.
class BriefelsApplication final : public QApplication {
public:
    BriefelsApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QTranslator qtTexts_;
};

} // namespace briefels
