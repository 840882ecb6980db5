#pragma once

#include "files/input_file.h"
#include "files/settings.h"
#include "mail/mail_message.h"
#include "participant.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace briefels {

struct AppState;

// The placeholders of the lot message, by key: "{naam}" in the template, or
// "{NAAM}" for the value in capitals.
inline constexpr std::array<std::string_view, 6> plaatshouders = {"naam",  "voornaam", "briefel",
                                                                  "datum", "bedrag",   "wensen"};

// What each placeholder becomes in one message, in the order of plaatshouders.
// A value may hold line breaks (a wish list): its line then becomes several.
using Invulling = std::array<std::string, plaatshouders.size()>;

// The first word of a name: "Jan" of "Jan de Vries".
std::string voornaam(std::string_view naam);

// The values for the participant's own lot: his or her names, the drawn name
// and the drawn participant's wish list (or the text for none), the date and
// the amount from the settings.
Invulling lotInvulling(const DEELNEMER& deelnemer, const AppState& state);

// Replaces every placeholder of the line in one pass: a value put in is not
// searched for placeholders itself. Other text in braces stays.
void vervang(std::string& line, const Invulling& invulling);

// The texts of the lines that look like a placeholder and fill in nothing:
// "{brifel}", "{Naam}", "{naam" without its closing brace. Each once, in order.
std::vector<std::string> onbekendePlaatshouders(const std::vector<std::string>& lines);

// Where in one line those texts stand: byte offset and length.
struct Plaats {
    std::size_t at;
    std::size_t size;
};
std::vector<Plaats> onbekendePlaatsen(std::string_view line);

// "{a}, {b} en {c}".
std::string opsomming(const std::vector<std::string>& texts);

// "Het sjabloon bevat {brifel}, dat niets wordt." for the template file;
// empty when it holds no unknown placeholder or cannot be read (whoever reads
// it next reports that).
std::string onbekendePlaatshoudersTekst(const AppState& state);

// What is asked before a sending run, in this order, each answered "Nee"
// unless the user says otherwise: "Het sjabloon bevat geen {briefel}: niemand
// leest wie hij of zij getrokken heeft. Toch versturen?" when no line of the
// template holds the drawn name (an empty one included), then the unknown
// placeholders' text with " Toch versturen?". Nothing when the template
// cannot be read: the run itself reports that.
std::vector<std::string> verzendVragen(const AppState& state);

// Fills the message with the lot message to the participant: the subject of
// the settings, "Sint" with the reply address as sender, the participant as
// the one recipient and the template's lines with the placeholders filled in.
void fillLotMessage(MailMessage& bericht, const DEELNEMER& deelnemer,
                    const std::vector<std::string>& sjabloon, const Invulling& invulling,
                    const Settings& settings);

// Fills the message with the participant's lot message from the template
// file, read anew each time; its reader is handed back for the caller to
// close once the message has been sent. Errors of the reader pass on.
std::unique_ptr<IFILE> composeLotMessage(MailMessage& bericht, const DEELNEMER& deelnemer,
                                         const AppState& state);
// The same with other values, for a preview.
std::unique_ptr<IFILE> composeLotMessage(MailMessage& bericht, const DEELNEMER& deelnemer,
                                         const Invulling& invulling, const AppState& state);

} // namespace briefels
