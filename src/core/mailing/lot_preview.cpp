#include "mailing/lot_preview.h"

#include "app_state.h"
#include "files/input_file.h"
#include "mailing/lot_message.h"

namespace briefels {

namespace {

std::string mailbox(const MailAddress& address) {
    // With a name this gives "Name <address>"; without one, the bare address.
    return address.Name.empty() ? address.Address : address.Name + " <" + address.Address + ">";
}

// The first participant without his or her draw, and the values the preview
// shows in place of the draw's.
std::pair<DEELNEMER, Invulling> previewFor(const AppState& state,
                                           const BerichtInstellingen& instellingen) {
    DEELNEMER deelnemer = state.deelnemerLijst.empty()
                              ? DEELNEMER(std::string(previewNaam), std::string(previewEmail))
                              : state.deelnemerLijst.front();
    // The draw is cleared only on this copy; the list itself is not touched.
    deelnemer.getrokkenNaam.clear();
    deelnemer.getrokkenEmail.clear();
    Invulling invulling = {
        deelnemer.naam,     voornaam(deelnemer.naam), std::string(previewBriefel),
        instellingen.datum, instellingen.bedrag,      std::string(previewWensen)};
    return {std::move(deelnemer), std::move(invulling)};
}

} // namespace

void composeLotPreview(MailMessage& bericht, const AppState& state) {
    const auto [deelnemer, invulling] = previewFor(state, state.settings.bericht);
    // The returned reader is not kept: it is destroyed at the end of this statement, as nothing is
    // sent.
    composeLotMessage(bericht, deelnemer, invulling, state);
}

void composeLotPreview(MailMessage& bericht, const AppState& state, std::string_view sjabloon,
                       const BerichtInstellingen& instellingen) {
    const auto [deelnemer, invulling] = previewFor(state, instellingen);
    // A copy of the settings, so the editor's message settings are used while the stored ones stay
    // unchanged.
    Settings settings = state.settings;
    settings.bericht = instellingen;
    fillLotMessage(bericht, deelnemer, templateLines(sjabloon), invulling, settings);
}

std::vector<std::string> previewLines(const MailMessage& bericht) {
    std::string to;
    for (const MailAddress& recipient : bericht.Recipients) {
        // Recipients are joined with ", ", with no separator before the first.
        to += (to.empty() ? "" : ", ") + mailbox(recipient);
    }
    std::vector<std::string> lines{"Van: " + mailbox(bericht.From), "Aan: " + to,
                                   "Onderwerp: " + bericht.Subject, ""};
    lines.insert(lines.end(), bericht.Body.begin(), bericht.Body.end());
    return lines;
}

} // namespace briefels
