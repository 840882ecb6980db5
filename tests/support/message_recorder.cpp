/*
 * Replaces the program's message and question sinks with recording lambdas while the recorder
 * lives, and puts the earlier sinks back when it is destroyed.
 */
#include "message_recorder.h"

namespace briefels::test {

MessageRecorder::MessageRecorder() {
    previous_ = setMessageSink(
        [this](MessageKind kind, const std::string& text, const std::string& details) {
            entries_.push_back({kind, text, details});
            if (onMessage) {
                // Runs after the push, so the callback already finds its own entry at the end of
                // entries().
                onMessage(entries_.back());
            }
        });
    previousQuestions_ = setQuestionSink(
        [this](const std::string& question, const std::string&, const std::string&) {
            // The question is recorded before answer runs, so answer may inspect questions().
            questions_.push_back(question);
            return answer(question);
        });
}

MessageRecorder::~MessageRecorder() {
    setMessageSink(std::move(previous_));
    setQuestionSink(std::move(previousQuestions_));
}

std::vector<std::string> MessageRecorder::texts() const {
    std::vector<std::string> result;
    for (const Entry& entry : entries_) {
        result.push_back(entry.text);
    }
    return result;
}

} // namespace briefels::test
