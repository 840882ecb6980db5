#include "application.h"

#include "error_report.h"
#include "screen_reader_interfaces.h"
#include "window_placement.h"

#include <QLibraryInfo>

namespace briefels {

BriefelsApplication::BriefelsApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Briefels"));
    keepWindowsOnScreen(*this);
    installScreenReaderInterfaces();
    // Lets the desktop shell match the window to the menu entry and its icon.
    setDesktopFileName(QStringLiteral("briefels"));
    // Whatever the system's language: the program's own texts are Dutch only.
    // Without the translations (qt6-translations-l10n) Qt's texts stay English.
    if (qtTexts_.load(QStringLiteral("qtbase_nl"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(&qtTexts_);
    }
}

bool BriefelsApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    runGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace briefels
