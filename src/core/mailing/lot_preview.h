#pragma once

#include "files/settings.h"
#include "mail/mail_message.h"

#include <string>
#include <string_view>
#include <vector>

namespace briefels {

struct AppState;

// Stand in a preview where the drawn name and the drawn participant's wish
// list would be, so no draw shows.
inline constexpr std::string_view previewBriefel = "(de getrokken naam)";
inline constexpr std::string_view previewWensen = "(het verlanglijstje)";
// The participant a preview is addressed to while there are none yet.
inline constexpr std::string_view previewNaam = "(naam van de deelnemer)";
inline constexpr std::string_view previewEmail = "(adres van de deelnemer)";

// Fills the message with the lot message as the first participant would get
// it from the current template, with the stand-ins above for what a draw
// gives. Errors of the template reader pass on.
void composeLotPreview(MailMessage& bericht, const AppState& state);

// The same from a template text and message settings not stored yet, as the
// template editor holds them.
void composeLotPreview(MailMessage& bericht, const AppState& state, std::string_view sjabloon,
                       const BerichtInstellingen& instellingen);

// The message as a reader sees it: sender, recipient and subject lines, an
// empty line, then the body.
std::vector<std::string> previewLines(const MailMessage& bericht);

} // namespace briefels
