#pragma once

#include <cstdint>

namespace briefels {

// A socket as the system numbers it, the type libcurl calls curl_socket_t: a
// descriptor on Linux, a SOCKET handle on Windows.
#ifdef _WIN32
using NativeSocket = std::uintptr_t;
#else
using NativeSocket = int;
#endif
inline constexpr NativeSocket noSocket = NativeSocket(-1);

} // namespace briefels
