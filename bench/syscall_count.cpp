/*
 * Each wrapper below shares its name with a C library call, so calls in this executable reach it
 * first; it bumps a counter in the one SyscallCounts object and forwards to the C library's
 * function. The real function is looked up on the wrapper's first call and kept in a static. The
 * counters live in a function-local static, so they are built on first use, even when a wrapper
 * runs before main.
 */
#include "syscall_count.h"

#include <dlfcn.h>

namespace briefels::bench {

SyscallCounts& syscallCounts() {
    static SyscallCounts counts;
    return counts;
}

} // namespace briefels::bench

namespace {

// RTLD_NEXT searches the objects loaded after this executable, so the lookup finds the C library's
// definition and not the wrapper itself.
template <typename Function> Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fsync(int fd) {
    static const auto next = real<int (*)(int)>("fsync");
    ++briefels::bench::syscallCounts().fsyncs;
    return next(fd);
}

int fdatasync(int fd) {
    static const auto next = real<int (*)(int)>("fdatasync");
    ++briefels::bench::syscallCounts().fsyncs;
    return next(fd);
}

int rename(const char* from, const char* to) {
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    ++briefels::bench::syscallCounts().renames;
    return next(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    ++briefels::bench::syscallCounts().renames;
    return next(fromDir, from, toDir, to);
}

} // extern "C"
