#pragma once

#include <string>

namespace briefels {

// The example template of an installed copy of the program, or empty when the
// copy is portable and keeps its files beside itself. Paths are UTF-8.
//
// Linux: installed when the program sits in <prefix>/bin with the example in
// <prefix>/share/briefels/briefels.txt, as installing makes it. Write access
// decides nothing there: root can write to /usr/bin.
// Windows: installed when the program's folder is in Program Files or the
// user's own programs folder (where the installer puts it), or is not writable;
// the installer puts the example beside the program as briefels-voorbeeld.txt,
// a name of its own, so that it never meets a briefels.txt of the organiser's.
std::string installedExampleTemplate(const std::string& executablePath);

} // namespace briefels
