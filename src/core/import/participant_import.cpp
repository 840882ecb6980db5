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
#include <utility>
#include <vector>

namespace briefels {

namespace {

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
    return i + 1 < text.size() && text[i] == '\xC2' &&
           static_cast<unsigned char>(text[i + 1]) < 0xA0;
}

// A name on one line: control characters, which a quoted field or a folded
// card may bring, become blanks, runs of blanks one blank, and the
// direction controls go.
std::string cleanName(std::string_view text) {
    // Most names need none of it.
    const auto plain = [](char c) {
        const auto code = static_cast<unsigned char>(c);
        return code > 32 && code != 127 && code != 0xC2 && code != 0xE2;
    };
    if (!text.empty() && plain(text.front()) && plain(text.back()) &&
        std::ranges::all_of(text, [&](char c) { return plain(c) || c == ' '; }) &&
        text.find("  ") == std::string_view::npos) {
        return std::string(text);
    }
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
std::string shortened(std::string_view text) {
    constexpr std::size_t shown = 60;
    if (text.size() <= shown) {
        return std::string(text);
    }
    std::size_t end = shown;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(text.substr(0, end)) + "…";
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

// The positions of the participants present or taken, in a table found by
// their name and address, so that no name or address is held twice.
class KnownParticipants {
public:
    KnownParticipants(const DeelnemerLijst& present, const ParticipantImport& taken)
        : present_(present), taken_(taken), slots_(1024, 0) {
        for (std::size_t i = 0; i < present.size(); ++i) {
            insert(i);
        }
    }

    // False when one with the same name and address is there already.
    bool insert(std::size_t position) {
        if ((count_ + 1) * 2 > slots_.size()) {
            grow();
        }
        const std::uint32_t hash = hashOf(position);
        for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == 0) {
                slots_[i] = std::uint64_t(hash) << 32 | (position + 1);
                ++count_;
                return true;
            }
            if (slots_[i] >> 32 == hash && same(position, (slots_[i] & 0xFFFFFFFFu) - 1)) {
                return false;
            }
        }
    }

private:
    std::string_view naam(std::size_t position) const {
        return position < present_.size() ? present_[position].naam
                                          : taken_.deelnemers[position - present_.size()].naam;
    }
    std::string_view email(std::size_t position) const {
        return position < present_.size() ? present_[position].email
                                          : taken_.deelnemers[position - present_.size()].email;
    }
    std::uint32_t hashOf(std::size_t position) const {
        const std::hash<std::string_view> hash;
        return std::uint32_t(hash(naam(position)) * 31 + hash(email(position)));
    }
    bool same(std::size_t a, std::size_t b) const {
        return naam(a) == naam(b) && email(a) == email(b);
    }
    void grow() {
        std::vector<std::uint64_t> old(slots_.size() * 2, 0);
        old.swap(slots_);
        for (const std::uint64_t slot : old) {
            if (slot != 0) {
                std::size_t i = (slot >> 32) & (slots_.size() - 1);
                while (slots_[i] != 0) {
                    i = (i + 1) & (slots_.size() - 1);
                }
                slots_[i] = slot;
            }
        }
    }

    const DeelnemerLijst& present_;
    const ParticipantImport& taken_;
    std::vector<std::uint64_t> slots_; // hash, position + 1; 0 is empty
    std::size_t count_ = 0;
};

// Takes the entries one by one into participants and reasons.
class Collector {
public:
    explicit Collector(const DeelnemerLijst& present)
        : present_(present), known_(present, result_) {}

    void take(int line, std::string_view fileName, std::string_view fileAddress) {
        AddressField address = addressField(fileAddress);
        std::string naam = cleanName(fileName);
        if (naam.empty()) {
            naam = cleanName(address.displayName);
        }
        const auto who = [&](std::string_view second) {
            return naam.empty() ? shortened(second) : shortened(naam) + ", " + shortened(second);
        };
        const std::string shownAddress = cleanName(fileAddress);
        const bool noAddress = shownAddress.empty();
        if (naam.empty() && noAddress) {
            skip(line, "geen naam en geen e-mailadres", "");
        } else if (noAddress) {
            skip(line, "geen e-mailadres", shortened(naam));
        } else if (address.verdict != AddressField::Verdict::Address) {
            skip(line, refusal(address.verdict), who(shownAddress));
        } else if (naam.empty()) {
            skip(line, "geen naam", shortened(address.email));
        } else if (naam.size() > maxStoredValueLength) {
            skip(line, "naam langer dan " + IntToStr(maxStoredValueLength) + " tekens",
                 shortened(naam));
        } else if (address.email.size() > maxStoredValueLength) {
            skip(line, "e-mailadres langer dan " + IntToStr(maxStoredValueLength) + " tekens",
                 who(address.email));
        } else {
            result_.deelnemers.push_back({std::move(naam), std::move(address.email)});
            if (!known_.insert(present_.size() + result_.deelnemers.size() - 1)) {
                const ImportedParticipant& twice = result_.deelnemers.back();
                skip(line, "staat al in de lijst", twice.naam + ", " + twice.email);
                result_.deelnemers.pop_back();
            }
        }
    }

    ParticipantImport result() && { return std::move(result_); }

private:
    void skip(int line, const std::string& text, const std::string& who) {
        if (result_.overgeslagen.size() < shownReasons) {
            result_.overgeslagen.push_back("regel " + IntToStr(line) + ": " + text +
                                           (who.empty() ? "" : " (" + who + ")"));
        }
        ++result_.overgeslagenAantal;
    }

    const DeelnemerLijst& present_;
    ParticipantImport result_;
    KnownParticipants known_;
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
        collector.take(record.line, nameOf(record, columns), addressOf(record, columns));
    }
}

void takeVCards(std::string_view text, Collector& collector) {
    readVCards(text, [&](VCardEntry& card) { collector.take(card.line, card.naam, card.email); });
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
