#include "message_recorder.h"

namespace briefels::test {

MessageRecorder::MessageRecorder() {
    previous_ = setMessageSink([this](MessageKind kind, const std::string& text) {
        entries_.push_back({kind, text});
        if (onMessage) {
            onMessage(entries_.back());
        }
    });
}

MessageRecorder::~MessageRecorder() {
    setMessageSink(std::move(previous_));
}

std::vector<std::string> MessageRecorder::texts() const {
    std::vector<std::string> result;
    for (const Entry& entry : entries_) {
        result.push_back(entry.text);
    }
    return result;
}

} // namespace briefels::test
