#pragma once

#include "mail/mail_message.h"

#include <string>
#include <string_view>
#include <vector>

namespace briefels {

struct AppState;

// Stands in a preview where the drawn name would be, so no draw shows.
inline constexpr std::string_view previewBriefel = "(de getrokken naam)";
// The participant a preview is addressed to while there are none yet.
inline constexpr std::string_view previewNaam = "(naam van de deelnemer)";
inline constexpr std::string_view previewEmail = "(adres van de deelnemer)";

// Fills the message with the lot message as the first participant would get
// it from the current template, with previewBriefel for the drawn name.
// Errors of the template reader pass on.
void composeLotPreview(MailMessage& bericht, const AppState& state);

// The message as a reader sees it: sender, recipient and subject lines, an
// empty line, then the body.
std::vector<std::string> previewLines(const MailMessage& bericht);

} // namespace briefels
