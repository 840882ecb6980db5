/*
 * Runs a dialog modally and then reactivates the window that was active before, if it still exists
 * and is visible.
 */
#include "show_modal.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace briefels {

int showModal(QDialog& dialog) {
    // A QPointer becomes null if that window is deleted while the dialog runs.
    const QPointer<QWidget> previous = QApplication::activeWindow();
    const int result = dialog.exec();
    if (previous && previous->isVisible()) {
        previous->activateWindow();
    }
    return result;
}

} // namespace briefels
