#include "under_wine.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace briefels::test {

bool underWine() {
#ifdef _WIN32
    // wine's ntdll has this export; Windows' own has not.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace briefels::test
