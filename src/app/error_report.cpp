/*
 * Shows errors that leave event handlers in the error box, ending their text with a full stop.
 */
#include "error_report.h"

#include "exception.h"
#include "user_message.h"

namespace briefels {

std::string errorReportText(const std::string& text) {
    // Only the last byte is compared: "Mislukt" becomes "Mislukt.", while "Klaar." and "Stop!"
    // stay as they are.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        return text + '.';
    }
    return text;
}

void reportError(const std::exception& error) {
    const auto* ours = dynamic_cast<const Exception*>(&error);
    ShowError(errorReportText(error.what()), ours != nullptr ? ours->wayOn() : std::string());
}

void reportUnknownError() {
    ShowError(std::string());
}

} // namespace briefels
