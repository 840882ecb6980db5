#pragma once

#include <string>
#include <string_view>

namespace briefels {

// How a replaced file ends up.
enum class Replacement {
    // Readable by its owner only, as the settings with the password must be;
    // a symbolic link whose target is missing gets that target.
    privateFile,
    // With the access mode the file had (a new file its owner's only), as a
    // file of the user's own keeps it; a symbolic link whose target is
    // missing is refused: it points at nothing to replace.
    sameMode,
};

// Replaces the file's content as one step: a temporary file beside it gets the
// whole content, is flushed to disk and renamed over the file, and the folder is
// flushed too. After a crash, power loss or full disk the file holds either the
// old or the new content, never a mix. A symbolic link stays a link: its target
// gets the content. A file without write permission for its owner is not
// replaced. False, with the old file untouched and no temporary file left,
// when any step fails.
bool replaceFileAtomically(const std::string& fileName, std::string_view content,
                           Replacement replacement = Replacement::privateFile);

// Removes the temporary files that replaceFileAtomically left beside the file
// when the program was killed in the middle of it. Only for the one copy that
// holds the folder: another copy's store under way has one there too.
void removeLeftoverTemporaryFiles(const std::string& fileName);

} // namespace briefels
