#pragma once

#include "error_report.h"

namespace briefels {

// A slot that runs one event handler of a window through runGuarded, so an
// error that leaves the handler is reported and the window goes on.
template <typename Window> auto guardedHandler(Window* window, void (Window::*handler)()) {
    return [window, handler] { runGuarded([window, handler] { (window->*handler)(); }); };
}

} // namespace briefels
