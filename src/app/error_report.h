#pragma once

#include <exception>
#include <string>

namespace briefels {

// The text of the general error report: a "." is appended when the last
// character sorts after ".".
std::string errorReportText(const std::string& text);

// Shows the error box for an error that left an event handler, with the
// way on of one of the program's own below its text.
void reportError(const std::exception& error);
void reportUnknownError();

// Runs one event handler. An error that leaves it is shown in the error box
// and the program goes on with whatever state the handler had reached. Qt
// lets no exception cross its event loop, so every handler runs through here.
template <typename Handler> void runGuarded(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        reportError(error);
    } catch (...) {
        reportUnknownError();
    }
}

} // namespace briefels
