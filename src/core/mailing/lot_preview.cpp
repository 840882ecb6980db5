#include "mailing/lot_preview.h"

#include "app_state.h"
#include "mailing/lot_message.h"

namespace briefels {

namespace {

std::string mailbox(const MailAddress& address) {
    return address.Name.empty() ? address.Address : address.Name + " <" + address.Address + ">";
}

} // namespace

void composeLotPreview(MailMessage& bericht, const AppState& state) {
    DEELNEMER deelnemer = state.deelnemerLijst.empty()
                              ? DEELNEMER(std::string(previewNaam), std::string(previewEmail))
                              : state.deelnemerLijst.front();
    deelnemer.getrokkenNaam = previewBriefel;
    deelnemer.getrokkenEmail.clear();
    composeLotMessage(bericht, deelnemer, state);
}

std::vector<std::string> previewLines(const MailMessage& bericht) {
    std::string to;
    for (const MailAddress& recipient : bericht.Recipients) {
        to += (to.empty() ? "" : ", ") + mailbox(recipient);
    }
    std::vector<std::string> lines{"Van: " + mailbox(bericht.From), "Aan: " + to,
                                   "Onderwerp: " + bericht.Subject, ""};
    lines.insert(lines.end(), bericht.Body.begin(), bericht.Body.end());
    return lines;
}

} // namespace briefels
