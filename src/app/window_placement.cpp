#include "window_placement.h"

#include <QRect>
#include <QScreen>
#include <QWidget>

namespace briefels {

void centreOnScreen(QWidget& window) {
    const QRect available = window.screen()->availableGeometry();
    QRect placed(QPoint(), window.size());
    placed.moveCenter(available.center());
    window.move(placed.topLeft());
}

void centreOver(QWidget& window, const QWidget& other) {
    // The client areas: their frames are alike, and one not yet shown has none yet.
    QRect placed(QPoint(), window.size());
    placed.moveCenter(other.geometry().center());
    window.setGeometry(placed);
}

} // namespace briefels
