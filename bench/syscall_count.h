#pragma once

// Counts the calls that make a store durable. The benchmark executable defines
// fsync, fdatasync and the rename calls itself, so every call the program's code
// makes passes through a counter on its way to the C library.
namespace briefels::bench {

struct SyscallCounts {
    long fsyncs = 0; // fsync and fdatasync
    long renames = 0;
};

SyscallCounts& syscallCounts();

} // namespace briefels::bench
