#pragma once

#include "files/input_file.h"
#include "mail/mail_message.h"
#include "participant.h"

#include <memory>
#include <string>
#include <string_view>

namespace briefels {

struct AppState;

// Fills the message with the participant's lot message: subject, "Sint" with
// the reply address as sender, the participant as the one recipient and the
// template's lines with "{naam}" and "{briefel}" filled in. The template is
// read anew each time; its reader is handed back for the caller to close
// once the message has been sent. Errors of the reader pass on.
std::unique_ptr<IFILE> composeLotMessage(MailMessage& bericht, const DEELNEMER& deelnemer,
                                         const AppState& state);

// Replaces the first "{" + key + "}" in the line by the value or, when there
// is none, the first upper-case form of it by the value in upper case.
void vervang(std::string& line, std::string_view key, std::string_view value);

} // namespace briefels
