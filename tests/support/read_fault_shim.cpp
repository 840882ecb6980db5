// Loaded with LD_PRELOAD, makes read() of one file fail with EIO, as a failing
// disk would: once BRIEFELS_READ_FAULT_FILE (a full path without links) has
// been read up to BRIEFELS_READ_FAULT_AFTER bytes. Every other read is untouched.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

bool isMarkedFile(int fd, const char* marked) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0) {
        return false;
    }
    target[length] = '\0';
    return std::strcmp(target, marked) == 0;
}

} // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    using Read = ssize_t (*)(int, void*, size_t);
    static const auto realRead = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    const char* marked = std::getenv("BRIEFELS_READ_FAULT_FILE");
    if (marked != nullptr && *marked != '\0' && isMarkedFile(fd, marked)) {
        const char* after = std::getenv("BRIEFELS_READ_FAULT_AFTER");
        const off_t limit = after != nullptr ? std::atoll(after) : 0;
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at >= limit) {
            errno = EIO;
            return -1;
        }
        count = std::min(count, std::size_t(limit - at));
    }
    return realRead(fd, buffer, count);
}
