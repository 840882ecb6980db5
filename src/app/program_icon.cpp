#include "program_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace briefels {

namespace {

QPixmap envelope(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);

    painter.setPen(QPen(QColor(0x5A, 0x3E, 0x1B), 2.5));
    painter.setBrush(QColor(0xF6, 0xE7, 0xC1));
    painter.drawRect(QRectF(4, 14, 56, 38));
    QPainterPath flap;
    flap.moveTo(4, 14);
    flap.lineTo(32, 36);
    flap.lineTo(60, 14);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(flap);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xC0, 0x1E, 0x2E)); // the seal
    painter.drawEllipse(QPointF(32, 36), 8, 8);
    return pixmap;
}

} // namespace

QIcon programIcon() {
    QIcon icon;
    for (const int size : {16, 32, 64, 128}) {
        icon.addPixmap(envelope(size));
    }
    return icon;
}

} // namespace briefels
