/*
 * Hands a local path to the desktop as a file URL and throws an Exception naming the path when the
 * desktop cannot open it.
 */
#include "open_with_desktop.h"

#include "exception.h"

#include <QDesktopServices>
#include <QUrl>

namespace briefels {

void openWithDesktop(const std::string& path) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)))) {
        throw Exception("Kan " + path + " niet openen");
    }
}

} // namespace briefels
