#pragma once

#include "user_message.h"

#include <functional>
#include <string>
#include <vector>

namespace briefels::test {

// Records every message and question to the user while it lives, instead of
// showing boxes. onMessage, when set, runs for each message, as if while its
// box is open; answer gives each question's answer (true: the first).
class MessageRecorder {
public:
    struct Entry {
        MessageKind kind;
        std::string text;
        std::string details = {}; // compared on their own, by the tests about them
        bool operator==(const Entry& other) const {
            return kind == other.kind && text == other.text;
        }
    };

    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<std::string> texts() const; // all kinds, in order
    const std::vector<std::string>& questions() const { return questions_; }
    void clear() {
        entries_.clear();
        questions_.clear();
    }

    std::function<void(const Entry&)> onMessage;
    // Carries on by default, so that a test sees the whole of what it starts.
    std::function<bool(const std::string& question)> answer = [](const std::string&) {
        return true;
    };

private:
    std::vector<Entry> entries_;
    std::vector<std::string> questions_;
    MessageSink previous_;
    QuestionSink previousQuestions_;
};

} // namespace briefels::test
