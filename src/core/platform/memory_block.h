#pragma once

#include <cstddef>

namespace briefels {

// How many bytes a block from std::malloc holds, at least the size asked for:
// glibc's malloc_usable_size, the Windows C runtime's _msize.
std::size_t usableSize(void* block) noexcept;

} // namespace briefels
