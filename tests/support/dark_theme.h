#pragma once

#include <QPalette>

namespace briefels::test {

// A dark palette on the whole application while it lives, as a dark desktop
// theme gives; the previous palette comes back at the end.
class DarkTheme final {
public:
    DarkTheme();
    ~DarkTheme();
    DarkTheme(const DarkTheme&) = delete;
    DarkTheme& operator=(const DarkTheme&) = delete;

private:
    QPalette previous_;
};

// Lightness from 0 (black) to 255 (white).
int lightness(const QColor& colour);

} // namespace briefels::test
