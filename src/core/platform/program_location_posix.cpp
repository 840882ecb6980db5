/*
 * Finds an installed copy's example template on Linux. The executable's folder must be named bin,
 * and its sibling share/briefels/briefels.txt must be a regular file; otherwise the result is
 * empty.
 */
#include "platform/program_location.h"

#include "platform/utf8_path.h"

#include <filesystem>
#include <system_error>

namespace briefels {

std::string installedExampleTemplate(const std::string& executablePath) {
    namespace fs = std::filesystem;
    const fs::path bin = utf8Path(executablePath).parent_path();
    if (bin.filename() != "bin") {
        return {};
    }
    const fs::path example = bin.parent_path() / "share" / "briefels" / "briefels.txt";
    // Any error, such as a folder that cannot be read, counts as no file.
    std::error_code ignored;
    return fs::is_regular_file(example, ignored) ? utf8String(example) : std::string();
}

} // namespace briefels
