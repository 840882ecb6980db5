#include "error_report.h"

#include "user_message.h"

namespace briefels {

std::string errorReportText(const std::string& text) {
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        return text + '.';
    }
    return text;
}

void reportError(const std::exception& error) {
    ShowError(errorReportText(error.what()));
}

void reportUnknownError() {
    ShowError(std::string());
}

} // namespace briefels
