#pragma once

#include <string>

namespace briefels {

// Opens a file or folder the way the desktop does: a folder in the file
// manager, a text in the user's editor.
void openWithDesktop(const std::string& path);

} // namespace briefels
