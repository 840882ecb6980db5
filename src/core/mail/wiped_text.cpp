#include "mail/wiped_text.h"

#include <utility>

namespace briefels {

void wipe(std::string& text) noexcept {
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.capacity(); ++i) {
        bytes[i] = 0;
    }
    text.clear();
}

// A short text moves by copying out of the other's own buffer: that is wiped too.
WipedText::WipedText(WipedText&& other) noexcept : text_(std::move(other.text_)) {
    other.clear();
}

WipedText& WipedText::operator=(const WipedText& other) {
    if (this != &other) {
        clear();
        text_ = other.text_;
    }
    return *this;
}

WipedText& WipedText::operator=(WipedText&& other) noexcept {
    if (this != &other) {
        clear();
        text_ = std::move(other.text_);
        other.clear();
    }
    return *this;
}

void WipedText::clear() noexcept {
    wipe(text_);
}

} // namespace briefels
