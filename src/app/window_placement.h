#pragma once

class QObject;
class QRect;
class QSize;
class QWidget;

namespace briefels {

// Places a window in the middle of the screen it is on.
void centreOnScreen(QWidget& window);

// Places a window over the middle of another one.
void centreOver(QWidget& window, const QWidget& other);

// The frame of a window moved, and shrunk as far as the smallest size allows,
// so that it lies within the available area. A window larger than the area
// keeps its top left corner in it, so that its title bar stays in reach.
QRect fittedFrame(const QRect& frame, const QRect& available, const QSize& smallest);

// From now on every window of the program is fitted to the available area of
// its screen each time it is shown.
void keepWindowsOnScreen(QObject& application);

} // namespace briefels
