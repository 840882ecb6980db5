#pragma once

#include <functional>

class QWidget;

namespace briefels::test {

struct ProgramUnderTest;

// Starts the program on a stored mail server, three participants and a
// template, so that every window can be opened and none opens by itself.
void startForEveryWindow(ProgramUnderTest& program);

// Opens every window of the program in turn, as its user would, and runs
// visit on each while it is shown: the main window, every dialog it keeps
// (found, not listed, so a new one is visited too) and the windows it makes
// when asked for. Each is closed again without storing anything. A window
// that is made when asked for belongs in the list in every_window.cpp.
void visitEveryWindow(ProgramUnderTest& program, const std::function<void(QWidget&)>& visit);

} // namespace briefels::test
