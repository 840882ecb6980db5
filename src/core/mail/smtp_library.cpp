#include "mail/smtp_library.h"

#include "exception.h"
#include "platform/memory_block.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <curl/curl.h>

namespace briefels {

namespace {

// libcurl keeps the password, and the log-in built from it, in memory of its
// own: every block it gives back is overwritten first.
void wipeBlock(void* block) noexcept {
    if (block != nullptr) {
        volatile unsigned char* bytes = static_cast<unsigned char*>(block);
        for (std::size_t i = 0, size = usableSize(block); i < size; ++i) {
            bytes[i] = 0;
        }
    }
}

void wipingFree(void* block) {
    wipeBlock(block);
    std::free(block);
}

// Moves by hand, so that the old block is wiped before it is given back.
void* wipingRealloc(void* block, std::size_t size) {
    if (block == nullptr) {
        return std::malloc(size);
    }
    void* moved = std::malloc(size);
    if (moved == nullptr) {
        return nullptr;
    }
    std::memcpy(moved, block, std::min(size, usableSize(block)));
    wipingFree(block);
    return moved;
}

char* copyText(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr) {
        std::memcpy(copy, text, size);
    }
    return copy;
}

} // namespace

SmtpLibrary::SmtpLibrary() {
    if (curl_global_init_mem(CURL_GLOBAL_DEFAULT, &std::malloc, &wipingFree, &wipingRealloc,
                             &copyText, &std::calloc) != CURLE_OK) {
        throw Exception("De e-mailfuncties kunnen niet worden gestart");
    }
}

SmtpLibrary::~SmtpLibrary() {
    curl_global_cleanup();
}

} // namespace briefels
