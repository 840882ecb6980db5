#pragma once

#include <functional>
#include <string>

namespace briefels {

enum class MessageKind {
    Message, // the simple box: a text and an OK button
    Error,   // the general error report's box, with the error icon
};

// Where messages to the user go. The program binds a modal box captioned
// "Briefels", with the details as its informative text below the text;
// tests bind a recorder. Without a sink, texts go to stderr.
using MessageSink =
    std::function<void(MessageKind, const std::string& text, const std::string& details)>;

// Installs a sink and returns the one it replaces.
MessageSink setMessageSink(MessageSink sink);

// Shows the text and returns once the user has dismissed it.
void ShowMessage(const std::string& text, const std::string& details = {});
void ShowError(const std::string& text, const std::string& details = {});

// Where questions go: true for the answer `yes`. The answer `no` is the
// default and Escape's. Without a sink every question gets `no`.
using QuestionSink =
    std::function<bool(const std::string& question, const std::string& yes, const std::string& no)>;

QuestionSink setQuestionSink(QuestionSink sink);

// Asks and returns once answered; true for `yes`.
bool AskQuestion(const std::string& question, const std::string& yes, const std::string& no);

} // namespace briefels
