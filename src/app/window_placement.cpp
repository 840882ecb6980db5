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

} // namespace briefels
