/*
 * Windows' usableSize asks the C runtime's _msize for the block's size.
 */
#include "platform/memory_block.h"

#include <malloc.h>

namespace briefels {

std::size_t usableSize(void* block) noexcept {
    return _msize(block);
}

} // namespace briefels
