#pragma once

#include <functional>
#include <string>

namespace briefels {

enum class MessageKind {
    Message, // the simple box: a text and an OK button
    Error,   // the general error report's box, with the error icon
};

// Where messages to the user go. The program binds a modal box captioned
// "Briefels"; tests bind a recorder. Without a sink, texts go to stderr.
using MessageSink = std::function<void(MessageKind, const std::string& text)>;

// Installs a sink and returns the one it replaces.
MessageSink setMessageSink(MessageSink sink);

// Shows the text and returns once the user has dismissed it.
void ShowMessage(const std::string& text);
void ShowError(const std::string& text);

} // namespace briefels
