#pragma once

#include <Qt>

class QWidget;

namespace briefels::test {

// Input as the window system hands it over: queued, and delivered as the
// user's (spontaneous) once the event loop runs, not at once as QTest's.

// A click in the middle of the widget.
void queueClick(QWidget& widget);
// A key pressed and let go in the widget's window.
void queueKey(QWidget& target, int key, Qt::KeyboardModifiers modifiers = {});

} // namespace briefels::test
