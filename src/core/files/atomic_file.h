#pragma once

#include <string>
#include <string_view>

namespace briefels {

// Replaces the file's content as one step: a temporary file beside it gets the
// whole content, is flushed to disk and renamed over the file, and the folder is
// flushed too. After a crash, power loss or full disk the file holds either the
// old or the new content, never a mix. A symbolic link stays a link: its target
// gets the content. The file ends up readable by its owner only. A file
// without write permission for its owner is not replaced. False, with
// the old file untouched and no temporary file left, when any step fails.
bool replaceFileAtomically(const std::string& fileName, std::string_view content);

// Removes the temporary files that replaceFileAtomically left beside the file
// when the program was killed in the middle of it. Only for the one copy that
// holds the folder: another copy's store under way has one there too.
void removeLeftoverTemporaryFiles(const std::string& fileName);

} // namespace briefels
