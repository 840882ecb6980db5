/*
 * Derives two colours from a palette by blending two of its roles channel by channel, so both
 * colours follow the theme.
 */
#include "system_colours.h"

#include <QPalette>

namespace briefels {

namespace {

QColor mix(const QColor& from, const QColor& to, double share) {
    // Adding 0.5 before truncating rounds to the nearest value. For example, from 255 to 0 at
    // share 0.5 gives 127.5 + 0.5, which is 128. Alpha is not carried over, so the result is
    // opaque.
    const auto channel = [share](int a, int b) { return int(a + share * (b - a) + 0.5); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

} // namespace

QColor activeCaptionColour(const QPalette& palette) {
    return mix(palette.color(QPalette::Window), palette.color(QPalette::Highlight), 0.4);
}

QColor inactiveBorderColour(const QPalette& palette) {
    return mix(palette.color(QPalette::Base), palette.color(QPalette::Window), 0.5);
}

} // namespace briefels
