#pragma once

#include <QColor>

class QPalette;

namespace briefels {

// Stand-ins for two classic system colours, taken from the palette so that
// they follow the desktop's theme, light or dark.

// An active window's title bar: the window colour tinted with the highlight.
QColor activeCaptionColour(const QPalette& palette);

// An inactive window's border, used for fields that are not in use: halfway
// between the field colour and the window colour.
QColor inactiveBorderColour(const QPalette& palette);

} // namespace briefels
