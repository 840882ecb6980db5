#include "mailing/lot_message.h"

#include "app_state.h"
#include "text_helpers.h"

namespace briefels {

void vervang(std::string& line, std::string_view key, std::string_view value) {
    const std::string placeholder = "{" + std::string(key) + "}";
    if (const std::size_t at = line.find(placeholder); at != std::string::npos) {
        line.replace(at, placeholder.size(), value);
        return;
    }
    if (const std::size_t at = line.find(AnsiUpperCase(placeholder)); at != std::string::npos) {
        line.replace(at, placeholder.size(), AnsiUpperCase(value));
    }
}

std::unique_ptr<IFILE> composeLotMessage(MailMessage& bericht, const DEELNEMER& deelnemer,
                                         const AppState& state) {
    bericht.Clear();
    bericht.Subject = "Jouw briefel van Sint";
    bericht.From.SetText("Sint <" + state.settings.smtpAntwoordadres + ">");
    MailAddress& recipient = bericht.Recipients.Add();
    recipient.Address = deelnemer.email;
    recipient.Name = deelnemer.naam;

    auto sjabloon = std::make_unique<IFILE>(state.files.templateFile());
    while (!sjabloon->Eof()) {
        std::string line = sjabloon->ReadLine();
        vervang(line, "naam", deelnemer.naam);
        vervang(line, "briefel", deelnemer.getrokkenNaam);
        bericht.Body.push_back(line);
    }
    return sjabloon;
}

} // namespace briefels
