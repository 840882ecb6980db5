/*
 * Routes user messages and questions to sinks that can be swapped out, held in function-local
 * statics, and falls back to stderr when none is installed. ShowMessage and ShowError share one
 * path through show and differ only in the kind handed to the sink. AskQuestion answers no when it
 * has no sink.
 */
#include "user_message.h"

#include <iostream>
#include <utility>

namespace briefels {

namespace {

MessageSink& currentSink() {
    // A function-local static exists before first use, whatever the order of static
    // initialisation, and it starts empty.
    static MessageSink sink;
    return sink;
}

QuestionSink& currentQuestionSink() {
    static QuestionSink sink;
    return sink;
}

void show(MessageKind kind, const std::string& text, const std::string& details) {
    if (const MessageSink& sink = currentSink()) {
        sink(kind, text, details);
    } else {
        std::cerr << text << '\n';
        if (!details.empty()) {
            std::cerr << details << '\n';
        }
    }
}

} // namespace

MessageSink setMessageSink(MessageSink sink) {
    // std::exchange hands back the previous sink, so a caller can put it back afterwards.
    return std::exchange(currentSink(), std::move(sink));
}

void ShowMessage(const std::string& text, const std::string& details) {
    show(MessageKind::Message, text, details);
}

void ShowError(const std::string& text, const std::string& details) {
    show(MessageKind::Error, text, details);
}

QuestionSink setQuestionSink(QuestionSink sink) {
    return std::exchange(currentQuestionSink(), std::move(sink));
}

bool AskQuestion(const std::string& question, const std::string& yes, const std::string& no) {
    if (const QuestionSink& sink = currentQuestionSink()) {
        return sink(question, yes, no);
    }
    // Without a sink the question is printed with the no answer, and false stands for that answer.
    std::cerr << question << ' ' << no << '\n';
    return false;
}

} // namespace briefels
