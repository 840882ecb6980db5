#pragma once

#include <string>

namespace briefels {

// A secret (a password, later a token) that is overwritten in memory as soon
// as it goes: on destruction, on assignment and on clear(). The wipe writes
// through a volatile pointer, so the compiler cannot drop it as dead stores.
class WipedText final {
public:
    WipedText() = default;
    explicit WipedText(std::string text) : text_(std::move(text)) {}
    WipedText(const WipedText& other) : text_(other.text_) {}
    WipedText(WipedText&& other) noexcept;
    WipedText& operator=(const WipedText& other);
    WipedText& operator=(WipedText&& other) noexcept;
    ~WipedText() { clear(); }

    const std::string& text() const { return text_; }
    bool empty() const { return text_.empty(); }
    void clear() noexcept;

private:
    std::string text_;
};

// Overwrites the string's bytes, spare capacity too, and empties it.
void wipe(std::string& text) noexcept;

} // namespace briefels
