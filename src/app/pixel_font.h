#pragma once

#include <QFont>
#include <QString>

namespace briefels {

// The windows' fonts are given in pixels, so they look the same at any screen resolution.
inline QFont pixelFont(const char* family, int pixelSize) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace briefels
