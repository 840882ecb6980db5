#include "user_message.h"

#include <iostream>
#include <utility>

namespace briefels {

namespace {

MessageSink& currentSink() {
    static MessageSink sink;
    return sink;
}

void show(MessageKind kind, const std::string& text) {
    if (const MessageSink& sink = currentSink()) {
        sink(kind, text);
    } else {
        std::cerr << text << '\n';
    }
}

} // namespace

MessageSink setMessageSink(MessageSink sink) {
    return std::exchange(currentSink(), std::move(sink));
}

void ShowMessage(const std::string& text) {
    show(MessageKind::Message, text);
}

void ShowError(const std::string& text) {
    show(MessageKind::Error, text);
}

} // namespace briefels
