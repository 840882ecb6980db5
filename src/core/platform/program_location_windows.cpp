#include "platform/program_location.h"

#include "platform/utf8_path.h"

#include <array>
#include <filesystem>
#include <random>
#include <string>
#include <windows.h>
#include <shlobj.h>

namespace briefels {

namespace {

namespace fs = std::filesystem;

fs::path knownFolder(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    fs::path result;
    if (::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK) {
        result = fs::path(path);
    }
    ::CoTaskMemFree(path);
    return result;
}

// Compared element by element, ignoring case as Windows does.
bool isInside(const fs::path& folder, const fs::path& parent) {
    if (parent.empty()) {
        return false;
    }
    auto inner = folder.begin();
    for (const fs::path& element : parent.lexically_normal()) {
        if (element.empty()) {
            continue; // the trailing separator of "C:\Program Files\"
        }
        if (inner == folder.end() ||
            ::CompareStringOrdinal(inner->c_str(), -1, element.c_str(), -1, TRUE) != CSTR_EQUAL) {
            return false;
        }
        ++inner;
    }
    return true;
}

// Only a file made and removed again tells, whatever the folder's access rules say.
bool writable(const fs::path& folder) {
    std::random_device source;
    const fs::path probe =
        folder / (L"briefels-write-test-" + std::to_wstring(source()) + L".tmp");
    const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                      nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(file);
    return true;
}

// The user's own programs folder, where the installer puts the program.
// wine 8 does not know its id (E_INVALIDARG); Windows has it there too.
fs::path userProgramFiles() {
    const fs::path known = knownFolder(FOLDERID_UserProgramFiles);
    const fs::path local = knownFolder(FOLDERID_LocalAppData);
    return known.empty() && !local.empty() ? local / L"Programs" : known;
}

} // namespace

std::string installedExampleTemplate(const std::string& executablePath) {
    const fs::path folder = utf8Path(executablePath).parent_path().lexically_normal();
    const std::array<fs::path, 3> programFolders = {knownFolder(FOLDERID_ProgramFiles),
                                                    knownFolder(FOLDERID_ProgramFilesX86),
                                                    userProgramFiles()};
    bool installed = !writable(folder);
    for (const fs::path& programs : programFolders) {
        installed = installed || isInside(folder, programs);
    }
    return installed ? utf8String(folder / "briefels-voorbeeld.txt") : std::string();
}

} // namespace briefels
