#pragma once

class QWidget;

namespace briefels {

// Places a window in the middle of the screen it is on.
void centreOnScreen(QWidget& window);

// Places a window over the middle of another one.
void centreOver(QWidget& window, const QWidget& other);

} // namespace briefels
