#include "import/participant_import.h"

#include "exception.h"
#include "import/address_columns.h"
#include "import/csv_reader.h"
#include "import/text_encoding.h"
#include "import/vcard_reader.h"
#include "text_helpers.h"
#include "user_message.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

namespace briefels {

namespace {

// More reasons than this would not fit a message box on the screen.
constexpr std::size_t shownReasons = 15;

struct Entry {
    int line;
    std::string naam;
    std::string adres; // the address field as written
};

[[noreturn]] void fail(const std::string& shown) {
    ShowMessage(shown);
    throw Exception("Kan invoerbestand niet lezen");
}

std::string readBytes(const std::string& fileName) {
    std::error_code error;
    if (fileName.empty() || std::filesystem::is_directory(fileName, error)) {
        fail("Kan bestand " + fileName + " niet openen voor lezen");
    }
    std::ifstream in(fileName, std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        fail("Kan bestand " + fileName + " niet openen voor lezen");
    }
    const std::uintmax_t size = std::filesystem::file_size(fileName, error);
    if (!error && size > maxImportFileSize) {
        fail("Bestand " + fileName + " is te groot voor een adressenlijst");
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        fail("Leesfout in bestand " + fileName);
    }
    return bytes;
}

std::vector<Entry> csvEntries(std::string_view text) {
    const std::vector<CsvRecord> records = readCsv(text);
    const AddressColumns columns = detectAddressColumns(records);
    std::vector<Entry> entries;
    bool headerPassed = !columns.header;
    for (const CsvRecord& record : records) {
        if (isBlank(record)) {
            continue;
        }
        if (!headerPassed) {
            headerPassed = true;
            continue;
        }
        entries.push_back({record.line, nameOf(record, columns), addressOf(record, columns)});
    }
    return entries;
}

std::vector<Entry> vcardEntries(std::string_view text) {
    std::vector<Entry> entries;
    for (VCardEntry& card : readVCards(text)) {
        entries.push_back({card.line, std::move(card.naam), std::move(card.email)});
    }
    return entries;
}

// A name on one line: control characters, which a quoted field or a folded
// card may bring, become blanks, and runs of blanks one blank.
std::string cleanName(std::string_view text) {
    std::string name;
    for (const char c : text) {
        const bool blank = static_cast<unsigned char>(c) <= 32 || c == 127;
        if (!blank) {
            name += c;
        } else if (!name.empty() && name.back() != ' ') {
            name += ' ';
        }
    }
    return Trim(name);
}

struct Address {
    std::string email;       // empty when the field holds no address
    std::string displayName; // "Anna" of "Anna <anna@x.nl>"
};

// The first address in a field as address books write it: "anna@x.nl",
// "Anna <anna@x.nl>", "mailto:anna@x.nl", or several addresses separated by
// blanks, commas, semicolons or " ::: ".
Address addressIn(std::string_view field) {
    Address result;
    const std::size_t open = field.find('<');
    const std::size_t close = field.find('>', open == std::string_view::npos ? 0 : open);
    if (open != std::string_view::npos && close != std::string_view::npos) {
        std::string name = cleanName(field.substr(0, open));
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
            name = Trim(name.substr(1, name.size() - 2));
        }
        result.displayName = name;
        field = field.substr(open + 1, close - open - 1);
    }
    std::size_t pos = 0;
    while (pos < field.size()) {
        const std::size_t end = std::min(field.find_first_of(" \t\r\n,;", pos), field.size());
        std::string_view piece = field.substr(pos, end - pos);
        if (piece.size() >= 7 && AnsiUpperCase(piece.substr(0, 7)) == "MAILTO:") {
            piece.remove_prefix(7);
        }
        const std::size_t at = piece.find('@');
        if (at != std::string_view::npos && at > 0 && at + 1 < piece.size()) {
            result.email = std::string(piece);
            return result;
        }
        pos = end + 1;
    }
    return result;
}

std::string reason(int line, const std::string& text, const std::string& who) {
    return "regel " + IntToStr(line) + ": " + text + (who.empty() ? "" : " (" + who + ")");
}

ParticipantImport participantsOf(const std::vector<Entry>& entries, const DeelnemerLijst& present) {
    ParticipantImport result;
    std::set<std::pair<std::string, std::string>> known;
    for (const DEELNEMER& deelnemer : present) {
        known.emplace(deelnemer.naam, deelnemer.email);
    }
    for (const Entry& entry : entries) {
        const Address address = addressIn(entry.adres);
        std::string naam = cleanName(entry.naam);
        if (naam.empty()) {
            naam = address.displayName;
        }
        const std::string field = cleanName(entry.adres);
        if (naam.empty() && field.empty()) {
            result.overgeslagen.push_back(reason(entry.line, "geen naam en geen e-mailadres", ""));
        } else if (field.empty()) {
            result.overgeslagen.push_back(reason(entry.line, "geen e-mailadres", naam));
        } else if (address.email.empty()) {
            result.overgeslagen.push_back(reason(entry.line, "geen geldig e-mailadres",
                                                 naam.empty() ? field : naam + ", " + field));
        } else if (naam.empty()) {
            result.overgeslagen.push_back(reason(entry.line, "geen naam", address.email));
        } else if (!known.emplace(naam, address.email).second) {
            result.overgeslagen.push_back(
                reason(entry.line, "staat al in de lijst", naam + ", " + address.email));
        } else {
            result.deelnemers.emplace_back(std::move(naam), address.email);
        }
    }
    return result;
}

} // namespace

ParticipantImport importParticipants(const std::string& fileName, const DeelnemerLijst& present) {
    const std::string text = decodeTextFile(readBytes(fileName));
    return participantsOf(looksLikeVCard(text) ? vcardEntries(text) : csvEntries(text), present);
}

std::string importSummary(const ParticipantImport& result) {
    const std::size_t added = result.deelnemers.size();
    std::string text = added == 0   ? "Er zijn geen deelnemers toegevoegd."
                       : added == 1 ? "Er is 1 deelnemer toegevoegd."
                                    : "Er zijn " + IntToStr(static_cast<long long>(added)) +
                                          " deelnemers toegevoegd.";
    const std::vector<std::string>& skipped = result.overgeslagen;
    if (skipped.empty()) {
        return text;
    }
    text += "\n\nOvergeslagen:";
    for (std::size_t i = 0; i < std::min(skipped.size(), shownReasons); ++i) {
        text += "\n" + skipped[i];
    }
    if (skipped.size() > shownReasons) {
        const std::size_t more = skipped.size() - shownReasons;
        text += "\nen nog " + IntToStr(static_cast<long long>(more)) +
                (more == 1 ? " regel" : " regels");
    }
    return text;
}

} // namespace briefels
