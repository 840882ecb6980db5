#pragma once

#include "files/app_files.h"

namespace briefels {

// The program from its start to its end on its folder: the folder made ready
// and taken, the windows shown, the event loop run. When another copy has the
// folder open, that copy is asked to come forward and this one shows nothing
// but the message that says so. Returns the exit code: 0 after a normal end,
// 1 after an error at the start, which has been shown.
int runProgram(AppFiles files);

} // namespace briefels
