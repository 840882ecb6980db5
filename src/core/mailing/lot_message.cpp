/*
 * Builds lot messages from the template. lotInvulling gathers one participant's values, vervang
 * puts them into a line, and fillLotMessage sets subject, sender, recipient and body. The same
 * keys, in lower case or in capitals, drive the checks before sending: onbekendePlaatsen spots
 * brace words that match no key, and verzendVragen turns those and a missing {briefel} into
 * questions. The checks read lines through templateLines, while the message itself is read from an
 * IFILE line by line.
 */
#include "mailing/lot_message.h"

#include "app_state.h"
#include "text_helpers.h"
#include "wish_list.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace briefels {

namespace {

// Any byte of 0x80 and up counts as part of a word, so a non-ASCII letter inside braces does not
// end the word.
bool isWordByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
           (byte >= 'A' && byte <= 'Z') || byte == '_';
}

// The capitals form of each key, in the order of plaatshouders.
const std::array<std::string, plaatshouders.size()>& upperKeys() {
    // Built once on first use, so AnsiUpperCase runs once per key rather than on every lookup.
    static const auto keys = [] {
        std::array<std::string, plaatshouders.size()> upper;
        for (std::size_t i = 0; i < plaatshouders.size(); ++i) {
            upper[i] = AnsiUpperCase(plaatshouders[i]);
        }
        return upper;
    }();
    return keys;
}

// The value for "{" + key + "}" at the start of text, with the placeholder's
// length; nothing when no placeholder starts there.
std::optional<std::pair<std::string, std::size_t>> placeholderAt(std::string_view text,
                                                                 const Invulling& invulling) {
    // The size and the braces are checked before the word is compared. Example: for "{voornaam} x"
    // the key "naam" needs 6 bytes, but byte 5 is 'n', not '}', so it is skipped; "voornaam" then
    // matches with size 10.
    for (std::size_t i = 0; i < plaatshouders.size(); ++i) {
        const std::string_view key = plaatshouders[i];
        const std::size_t size = key.size() + 2;
        if (text.size() < size || text[0] != '{' || text[size - 1] != '}') {
            continue;
        }
        const std::string_view word = text.substr(1, key.size());
        if (word == key) {
            return std::pair(invulling[i], size);
        }
        // Only the all-capitals form counts, so "{Naam}" matches neither form and stays as it is.
        if (word == upperKeys()[i]) {
            return std::pair(AnsiUpperCase(invulling[i]), size);
        }
    }
    return std::nullopt;
}

bool isKnown(std::string_view word) {
    const auto& upper = upperKeys();
    return std::find(plaatshouders.begin(), plaatshouders.end(), word) != plaatshouders.end() ||
           std::find(upper.begin(), upper.end(), word) != upper.end();
}

// Falls back to the first participant with the drawn name when none has both name and address;
// gives null when that name is no longer in the list.
const DEELNEMER* drawnParticipant(const DEELNEMER& deelnemer, const DeelnemerLijst& lijst) {
    const auto named = [&](const DEELNEMER& d) { return d.naam == deelnemer.getrokkenNaam; };
    // The address tells two of one name apart, unless it was corrected since the draw.
    const auto exact = std::find_if(lijst.begin(), lijst.end(), [&](const DEELNEMER& d) {
        return named(d) && d.email == deelnemer.getrokkenEmail;
    });
    const auto found =
        exact != lijst.end() ? exact : std::find_if(lijst.begin(), lijst.end(), named);
    return found != lijst.end() ? &*found : nullptr;
}

// The template's lines, or none when it cannot be read.
std::optional<std::vector<std::string>> sjabloonRegels(const AppState& state) {
    // Only Exception is caught; other exception types pass on.
    try {
        return templateLines(readTemplateText(state.files.templateFile()));
    } catch (const Exception&) {
        return std::nullopt;
    }
}

std::string onbekendTekst(const std::vector<std::string>& lines) {
    const std::vector<std::string> onbekend = onbekendePlaatshouders(lines);
    if (onbekend.empty()) {
        return {};
    }
    // The Dutch ending agrees with the count: singular for one unknown text, plural for more.
    return "Het sjabloon bevat " + opsomming(onbekend) +
           (onbekend.size() == 1 ? ", dat niets wordt." : ", die niets worden.");
}

// As vervang fills it in: whole within one line, in either form.
bool holdsTheDrawnName(const std::vector<std::string>& lines) {
    // Only the whole key counts, in lower case or capitals; "{Briefel}" does not, and neither does
    // a key broken over two lines.
    const std::string key = "{briefel}";
    const std::string upper = AnsiUpperCase(key);
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(key) != std::string::npos || line.find(upper) != std::string::npos;
    });
}

} // namespace

// Cuts at the first space or tab after trimming. With neither, find_first_of gives npos and substr
// keeps the whole name; a blank name gives an empty string.
std::string voornaam(std::string_view naam) {
    const std::string trimmed = Trim(naam);
    return trimmed.substr(0, trimmed.find_first_of(" \t"));
}

Invulling lotInvulling(const DEELNEMER& deelnemer, const AppState& state) {
    const BerichtInstellingen& instellingen = state.settings.bericht;
    const DEELNEMER* getrokken = drawnParticipant(deelnemer, state.deelnemerLijst);
    // When the drawn participant is missing from the list or has no wishes, the settings' text for
    // none is used instead.
    const bool wensen = getrokken != nullptr && !getrokken->wensen.empty();
    return {
        deelnemer.naam,          voornaam(deelnemer.naam),
        deelnemer.getrokkenNaam, instellingen.datum,
        instellingen.bedrag,     wensen ? wensenTekst(getrokken->wensen) : instellingen.geenWensen};
}

void vervang(std::string& line, const Invulling& invulling) {
    // After a replacement the search resumes behind the value put in; without a match it moves one
    // byte on. Example: "{naam}{x}" with naam "Ann" becomes "Ann{x}", and the next search starts
    // at 3, where "{x}" matches nothing.
    std::size_t at = line.find('{');
    while (at != std::string::npos) {
        std::size_t next = at + 1;
        if (const auto found = placeholderAt(std::string_view(line).substr(at), invulling)) {
            line.replace(at, found->second, found->first);
            next = at + found->first.size();
        }
        at = line.find('{', next);
    }
}

// Each '{' starts a run of word bytes. A run closed by '}' that names a key is fine; anything else
// is reported from the brace to the end of the run, '}' included when present. Example: "{naam"
// gives {0, 5}; "{brifel}" gives {0, 8}.
std::vector<Plaats> onbekendePlaatsen(std::string_view line) {
    std::vector<Plaats> plaatsen;
    for (std::size_t at = line.find('{'); at != std::string_view::npos;
         at = line.find('{', at + 1)) {
        std::size_t end = at + 1;
        while (end < line.size() && isWordByte(line[end])) {
            ++end;
        }
        // A brace followed by no word byte is passed over.
        if (end == at + 1) {
            continue; // "{ " or "{{": no placeholder meant
        }
        const bool closed = end < line.size() && line[end] == '}';
        if (!closed || !isKnown(line.substr(at + 1, end - at - 1))) {
            plaatsen.push_back({at, end - at + (closed ? 1 : 0)});
        }
    }
    return plaatsen;
}

std::vector<std::string> onbekendePlaatshouders(const std::vector<std::string>& lines) {
    std::vector<std::string> texts;
    for (const std::string& line : lines) {
        for (const Plaats& plaats : onbekendePlaatsen(line)) {
            std::string text = line.substr(plaats.at, plaats.size);
            // The linear search keeps the order of first appearance and drops repeats across
            // lines.
            if (std::find(texts.begin(), texts.end(), text) == texts.end()) {
                texts.push_back(std::move(text));
            }
        }
    }
    return texts;
}

std::string opsomming(const std::vector<std::string>& texts) {
    std::string result;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            // With two texts only " en " joins them; an empty list gives an empty string.
            result += i + 1 == texts.size() ? " en " : ", ";
        }
        result += texts[i];
    }
    return result;
}

std::string onbekendePlaatshoudersTekst(const AppState& state) {
    const auto lines = sjabloonRegels(state);
    return lines ? onbekendTekst(*lines) : std::string();
}

std::vector<std::string> verzendVragen(const AppState& state) {
    const auto lines = sjabloonRegels(state);
    if (!lines) {
        return {};
    }
    std::vector<std::string> vragen;
    if (!holdsTheDrawnName(*lines)) {
        vragen.emplace_back("Het sjabloon bevat geen {briefel}: niemand leest wie hij of zij "
                            "getrokken heeft. Toch versturen?");
    }
    if (const std::string onbekend = onbekendTekst(*lines); !onbekend.empty()) {
        vragen.push_back(onbekend + " Toch versturen?");
    }
    return vragen;
}

void fillLotMessage(MailMessage& bericht, const DEELNEMER& deelnemer,
                    const std::vector<std::string>& sjabloon, const Invulling& invulling,
                    const Settings& settings) {
    // The same message object is filled for each participant in turn, so it is cleared first and
    // nothing of the previous message remains.
    bericht.Clear();
    const std::string& onderwerp = settings.bericht.onderwerp;
    // An empty subject setting falls back to standaardOnderwerp.
    bericht.Subject = onderwerp.empty() ? std::string(standaardOnderwerp) : onderwerp;
    bericht.From.SetText("Sint <" + settings.smtpAntwoordadres + ">");
    MailAddress& recipient = bericht.Recipients.Add();
    recipient.Address = deelnemer.email;
    recipient.Name = deelnemer.naam;

    // Each line is taken by copy so vervang can change it while the template lines stay unfilled.
    for (std::string line : sjabloon) {
        vervang(line, invulling);
        // A wish list puts each wish on a line of its own.
        std::string_view rest = line;
        // A line without '\n' goes in whole; a trailing '\n' leaves an empty last line.
        for (std::size_t feed = rest.find('\n'); feed != std::string_view::npos;
             feed = rest.find('\n')) {
            bericht.Body.emplace_back(rest.substr(0, feed));
            rest.remove_prefix(feed + 1);
        }
        bericht.Body.emplace_back(rest);
    }
}

std::unique_ptr<IFILE> composeLotMessage(MailMessage& bericht, const DEELNEMER& deelnemer,
                                         const AppState& state) {
    return composeLotMessage(bericht, deelnemer, lotInvulling(deelnemer, state), state);
}

std::unique_ptr<IFILE> composeLotMessage(MailMessage& bericht, const DEELNEMER& deelnemer,
                                         const Invulling& invulling, const AppState& state) {
    // The reader is returned rather than dropped, so it stays open until the caller releases it
    // after the session.
    auto sjabloon = std::make_unique<IFILE>(state.files.templateFile());
    std::vector<std::string> lines;
    while (!sjabloon->Eof()) {
        lines.push_back(sjabloon->ReadLine());
    }
    fillLotMessage(bericht, deelnemer, lines, invulling, state.settings);
    return sjabloon;
}

} // namespace briefels
