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
    QRect placed(QPoint(), window.frameGeometry().size());
    placed.moveCenter(other.frameGeometry().center());
    window.move(placed.topLeft());
}

} // namespace briefels
