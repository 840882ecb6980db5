#pragma once

#include "user_message.h"

#include <functional>
#include <string>
#include <vector>

namespace briefels::test {

// Records every message to the user while it lives, instead of showing boxes.
// onMessage, when set, runs for each message, as if while its box is open.
class MessageRecorder {
public:
    struct Entry {
        MessageKind kind;
        std::string text;
        bool operator==(const Entry&) const = default;
    };

    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<std::string> texts() const; // all kinds, in order
    void clear() { entries_.clear(); }

    std::function<void(const Entry&)> onMessage;

private:
    std::vector<Entry> entries_;
    MessageSink previous_;
};

} // namespace briefels::test
