#include "import/participant_import.h"

#include "files/file_descriptor.h"
#include "files/ini_file.h"
#include "import/address_columns.h"
#include "import/address_field.h"
#include "import/csv_reader.h"
#include "import/text_encoding.h"
#include "import/vcard_reader.h"
#include "text_helpers.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_set>
#include <utility>

namespace briefels {

namespace {

struct Entry {
    int line;
    std::string naam;
    std::string adres; // the address field as written
};

std::string readText(const std::string& fileName) {
    std::string bytes;
    switch (readRegularFile(fileName, maxImportFileSize, bytes)) {
    case SizedRead::Read:
        break;
    case SizedRead::NotOpened:
        throw ImportError("Kan bestand " + fileName + " niet openen voor lezen");
    case SizedRead::TooLarge:
        throw ImportError("Bestand " + fileName + " is te groot voor een adressenlijst");
    case SizedRead::ReadError:
        throw ImportError("Leesfout in bestand " + fileName);
    }
    std::optional<std::string> text = decodeAddressFile(std::move(bytes));
    if (!text) {
        throw ImportError("Bestand " + fileName + " is geen tekstbestand");
    }
    return std::move(*text);
}

// Characters that turn the direction of the text after them (U+202A to
// U+202E, U+2066 to U+2069): in a name they could make a line of the log or
// the list read otherwise than it is. Gives their length in UTF-8, or 0.
std::size_t directionControlAt(std::string_view text, std::size_t i) {
    if (i + 2 >= text.size() || text[i] != '\xE2') {
        return 0;
    }
    const auto second = static_cast<unsigned char>(text[i + 1]);
    const auto third = static_cast<unsigned char>(text[i + 2]);
    const bool embedding = second == 0x80 && third >= 0xAA && third <= 0xAE;
    const bool isolate = second == 0x81 && third >= 0xA6 && third <= 0xA9;
    return embedding || isolate ? 3 : 0;
}

// The C1 control characters U+0080 to U+009F, two bytes in UTF-8.
bool c1ControlAt(std::string_view text, std::size_t i) {
    return i + 1 < text.size() && text[i] == '\xC2' && static_cast<unsigned char>(text[i + 1]) < 0xA0;
}

// A name on one line: control characters, which a quoted field or a folded
// card may bring, become blanks, runs of blanks one blank, and the
// direction controls go.
std::string cleanName(std::string_view text) {
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const std::size_t skip = directionControlAt(text, i); skip > 0) {
            i += skip - 1;
            continue;
        }
        const char c = text[i];
        const bool c1 = c1ControlAt(text, i);
        const bool blank = static_cast<unsigned char>(c) <= 32 || c == 127 || c1;
        if (!blank) {
            name += c;
        } else if (!name.empty() && name.back() != ' ') {
            name += ' ';
        }
        i += c1 ? 1 : 0;
    }
    return Trim(name);
}

// A long text in a reason is cut, at a character boundary.
std::string shortened(const std::string& text) {
    constexpr std::size_t shown = 60;
    if (text.size() <= shown) {
        return text;
    }
    std::size_t end = shown;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end) + "…";
}

const char* refusal(AddressField::Verdict verdict) {
    switch (verdict) {
    case AddressField::Verdict::ControlChar:
        return "e-mailadres met een stuurteken";
    case AddressField::Verdict::Blank:
        return "e-mailadres met een spatie";
    case AddressField::Verdict::AngleBracket:
        return "e-mailadres met een punthaak";
    case AddressField::Verdict::BadQuotes:
        return "e-mailadres met aanhalingstekens die zo niet te versturen zijn";
    case AddressField::Verdict::None:
    case AddressField::Verdict::Address:
        break;
    }
    return "geen geldig e-mailadres";
}

// Takes the entries one by one into participants and reasons. Participants
// already present or taken are found by a table of positions, so that no
// name or address is held twice.
class Collector {
public:
    explicit Collector(const DeelnemerLijst& present)
        : present_(present), known_(64, Hash{this}, Equal{this}) {
        for (std::size_t i = 0; i < present.size(); ++i) {
            known_.insert(i);
        }
    }

    void take(Entry entry) {
        const AddressField address = addressField(entry.adres);
        std::string naam = cleanName(entry.naam);
        if (naam.empty()) {
            naam = cleanName(address.displayName);
        }
        const std::string field = cleanName(entry.adres);
        const auto who = [&](const std::string& second) {
            return naam.empty() ? shortened(second) : shortened(naam) + ", " + shortened(second);
        };
        if (naam.empty() && field.empty()) {
            skip(entry.line, "geen naam en geen e-mailadres", "");
        } else if (field.empty()) {
            skip(entry.line, "geen e-mailadres", shortened(naam));
        } else if (address.verdict != AddressField::Verdict::Address) {
            skip(entry.line, refusal(address.verdict), who(field));
        } else if (naam.empty()) {
            skip(entry.line, "geen naam", shortened(address.email));
        } else if (naam.size() > maxStoredValueLength) {
            skip(entry.line, "naam langer dan " + IntToStr(maxStoredValueLength) + " tekens",
                 shortened(naam));
        } else if (address.email.size() > maxStoredValueLength) {
            skip(entry.line, "e-mailadres langer dan " + IntToStr(maxStoredValueLength) + " tekens",
                 who(address.email));
        } else {
            result_.deelnemers.emplace_back(std::move(naam), address.email);
            if (!known_.insert(present_.size() + result_.deelnemers.size() - 1).second) {
                const DEELNEMER& twice = result_.deelnemers.back();
                skip(entry.line, "staat al in de lijst", twice.naam + ", " + twice.email);
                result_.deelnemers.pop_back();
            }
        }
    }

    ParticipantImport result() && { return std::move(result_); }

private:
    const DEELNEMER& at(std::size_t i) const {
        return i < present_.size() ? present_[i] : result_.deelnemers[i - present_.size()];
    }

    struct Hash {
        const Collector* owner;
        std::size_t operator()(std::size_t i) const {
            const DEELNEMER& d = owner->at(i);
            const std::hash<std::string_view> hash;
            return hash(d.naam) * 31 + hash(d.email);
        }
    };
    struct Equal {
        const Collector* owner;
        bool operator()(std::size_t a, std::size_t b) const {
            const DEELNEMER& x = owner->at(a);
            const DEELNEMER& y = owner->at(b);
            return x.naam == y.naam && x.email == y.email;
        }
    };

    void skip(int line, const std::string& text, const std::string& who) {
        if (result_.overgeslagen.size() < shownReasons) {
            result_.overgeslagen.push_back("regel " + IntToStr(line) + ": " + text +
                                           (who.empty() ? "" : " (" + who + ")"));
        }
        ++result_.overgeslagenAantal;
    }

    const DeelnemerLijst& present_;
    ParticipantImport result_;
    std::unordered_set<std::size_t, Hash, Equal> known_;
};

void takeCsv(std::string_view text, Collector& collector) {
    const CsvLayout layout = csvLayout(text);
    text.remove_prefix(layout.start);
    CsvRecord record;
    AddressColumnsFinder finder;
    for (CsvReader reader(text, layout.separator, layout.firstLine); reader.next(record);) {
        finder.add(record);
    }
    const AddressColumns columns = finder.columns();
    bool headerPassed = !columns.header;
    for (CsvReader reader(text, layout.separator, layout.firstLine); reader.next(record);) {
        if (isBlank(record)) {
            continue;
        }
        if (!headerPassed) {
            headerPassed = true;
            continue;
        }
        collector.take({record.line, nameOf(record, columns), addressOf(record, columns)});
    }
}

void takeVCards(std::string_view text, Collector& collector) {
    readVCards(text, [&](VCardEntry& card) {
        collector.take({card.line, std::move(card.naam), std::move(card.email)});
    });
}

} // namespace

ParticipantImport importParticipants(const std::string& fileName, const DeelnemerLijst& present) {
    const std::string text = readText(fileName);
    Collector collector(present);
    if (looksLikeVCard(text)) {
        takeVCards(text, collector);
    } else {
        takeCsv(text, collector);
    }
    return std::move(collector).result();
}

std::string importSummary(const ParticipantImport& result) {
    const std::size_t added = result.deelnemers.size();
    std::string text = added == 0   ? "Er zijn geen deelnemers toegevoegd."
                       : added == 1 ? "Er is 1 deelnemer toegevoegd."
                                    : "Er zijn " + IntToStr(static_cast<long long>(added)) +
                                          " deelnemers toegevoegd.";
    if (result.overgeslagenAantal == 0) {
        return text;
    }
    text += "\n\nOvergeslagen:";
    for (const std::string& reason : result.overgeslagen) {
        text += "\n" + reason;
    }
    if (result.overgeslagenAantal > result.overgeslagen.size()) {
        const std::size_t more = result.overgeslagenAantal - result.overgeslagen.size();
        text += "\nen nog " + IntToStr(static_cast<long long>(more)) +
                (more == 1 ? " regel" : " regels");
    }
    return text;
}

} // namespace briefels
