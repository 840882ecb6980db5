#include "import/participant_import.h"

#include "files/file_descriptor.h"
#include "files/ini_file.h"
#include "import/address_columns.h"
#include "import/address_field.h"
#include "import/csv_reader.h"
#include "import/known_participants.h"
#include "import/text_encoding.h"
#include "import/vcard_reader.h"
#include "text_helpers.h"

#include <algorithm>
#include <array>
#include <cstdint>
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
    std::optional<std::string> text = decodeIfText(std::move(bytes));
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
// direction controls go. The text itself when it needs none of that, as most
// names do; else the cleaned name, written into room.
std::string_view cleanName(std::string_view text, std::string& room) {
    // Per byte: 0 kept as it is, 1 a blank, 2 a byte that may need cleaning
    // (a control character, or the first byte of a C1 control or a direction
    // control). Any 2, a 1 after a 1, at the start or at the end, and the name
    // needs cleaning.
    static constexpr std::array<std::uint8_t, 256> kinds = [] {
        std::array<std::uint8_t, 256> kind{};
        for (int c = 0; c < 256; ++c) {
            kind[c] = c == ' ' ? 1 : c < 32 || c == 127 || c == 0xC2 || c == 0xE2 ? 2 : 0;
        }
        return kind;
    }();
    unsigned before = 1;
    bool plain = !text.empty();
    for (std::size_t i = 0; i < text.size() && plain; ++i) {
        const unsigned kind = kinds[static_cast<unsigned char>(text[i])];
        plain = kind + before < 2;
        before = kind;
    }
    if (plain && before == 0) {
        return text;
    }
    room.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const std::size_t skip = directionControlAt(text, i); skip > 0) {
            i += skip - 1;
            continue;
        }
        const char c = text[i];
        const bool c1 = c1ControlAt(text, i);
        const bool blank = static_cast<unsigned char>(c) <= 32 || c == 127 || c1;
        if (!blank) {
            room += c;
        } else if (!room.empty() && room.back() != ' ') {
            room += ' ';
        }
        i += c1 ? 1 : 0;
    }
    if (!room.empty() && room.back() == ' ') {
        room.pop_back();
    }
    return room;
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
    case AddressField::Verdict::Invalid:
    case AddressField::Verdict::Address:
        break;
    }
    return "geen geldig e-mailadres";
}

// Takes the entries one by one into participants and reasons. Whether a
// participant is there already is settled a few entries later, so that the
// table's memory for it is fetched while those are read (a look into a large
// table otherwise waits for memory at every row). A reason first settles the
// entries before it, so the reasons keep the file's order.
class Collector {
public:
    // Takes from a text of this many bytes.
    Collector(const DeelnemerLijst& present, std::size_t textSize)
        : known_(present, result_.deelnemers, std::min(textSize / shortestRow, maxDeelnemers)),
          present_(present.size()) {
        // Names and addresses are parts of the text: room for all of it
        // costs only the part that is used.
        result_.deelnemers.reserve(textSize);
    }

    void take(int line, std::string_view fileName, std::string_view fileAddress) {
        const AddressField address = addressField(fileAddress);
        std::string_view naam = cleanName(fileName, naamRoom_);
        if (naam.empty()) {
            naam = cleanName(address.displayName, naamRoom_);
        }
        const auto who = [&](std::string_view second) {
            return naam.empty() ? shortened(second) : shortened(naam) + ", " + shortened(second);
        };
        // An address that can be sent holds an "@", so it is never empty when
        // shown; most rows need no copy of it.
        const bool sendable = address.verdict == AddressField::Verdict::Address;
        const std::string_view shownAddress =
            sendable ? std::string_view() : cleanName(fileAddress, addressRoom_);
        const bool noAddress = !sendable && shownAddress.empty();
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
            offer(line, {naam, address.email});
        }
    }

    ParticipantImport result() && {
        settleAll();
        return std::move(result_);
    }

private:
    struct Waiting {
        int line = 0;
        std::string naam;
        std::string email;
        std::uint32_t hash = 0;
    };
    // Enough entries to cover the wait for memory, few enough to stay in the cache.
    static constexpr std::size_t depth = 8;
    // An address list's rows seldom take fewer bytes, name, address and all:
    // a table sized for the rows the text can hold so rarely grows, and takes
    // at most a third of the text's size.
    static constexpr std::size_t shortestRow = 64;

    void offer(int line, const ImportedParticipant& participant) {
        if (waitingCount_ == depth) {
            settleOldest();
        }
        Waiting& waiting = waiting_[(oldest_ + waitingCount_) % depth];
        waiting.line = line;
        waiting.naam.assign(participant.naam);
        waiting.email.assign(participant.email);
        waiting.hash = KnownParticipants::hashOf(participant);
        known_.prefetch(waiting.hash);
        ++waitingCount_;
    }

    void settleOldest() {
        const Waiting& waiting = waiting_[oldest_];
        oldest_ = (oldest_ + 1) % depth;
        --waitingCount_;
        const ImportedParticipant participant{waiting.naam, waiting.email};
        // Past the limit a participant is only looked for, never kept.
        const bool room = present_ + result_.deelnemers.size() < maxDeelnemers;
        if (room && known_.insert(participant, waiting.hash)) {
            result_.deelnemers.push_back(participant);
        } else if (!room && !known_.contains(participant, waiting.hash)) {
            ++result_.weggelaten;
        } else {
            record(waiting.line, "staat al in de lijst", waiting.naam + ", " + waiting.email);
        }
    }

    void settleAll() {
        while (waitingCount_ > 0) {
            settleOldest();
        }
    }

    void skip(int line, const std::string& text, const std::string& who) {
        if (result_.overgeslagen.size() < shownReasons) {
            settleAll();
        }
        record(line, text, who);
    }

    void record(int line, const std::string& text, const std::string& who) {
        if (result_.overgeslagen.size() < shownReasons) {
            result_.overgeslagen.push_back("regel " + IntToStr(line) + ": " + text +
                                           (who.empty() ? "" : " (" + who + ")"));
        }
        ++result_.overgeslagenAantal;
    }

    ParticipantImport result_;
    KnownParticipants known_;
    std::size_t present_;
    std::array<Waiting, depth> waiting_;
    std::size_t oldest_ = 0;
    std::size_t waitingCount_ = 0;
    std::string naamRoom_;
    std::string addressRoom_;
};

ParticipantImport takeCsv(std::string_view text, const DeelnemerLijst& present) {
    const CsvLayout layout = csvLayout(text);
    text.remove_prefix(layout.start);
    CsvRecord record;
    AddressColumnsFinder finder;
    CsvReader firstPass(text, layout.separator, layout.firstLine);
    while (!finder.hasFirst() && firstPass.next(record)) {
        finder.add(record);
    }
    std::vector<std::string_view> written;
    while (!finder.settled() && firstPass.nextAsWritten(written)) {
        finder.countAts(written);
    }
    const AddressColumns columns = finder.columns();
    Collector collector(present, text.size());
    bool headerPassed = !columns.header;
    std::string joinedName;
    for (CsvReader reader(text, layout.separator, layout.firstLine); reader.next(record);) {
        if (isBlank(record)) {
            continue;
        }
        if (!headerPassed) {
            headerPassed = true;
            continue;
        }
        collector.take(record.line, nameOf(record, columns, joinedName),
                       addressOf(record, columns));
    }
    return std::move(collector).result();
}

ParticipantImport takeVCards(std::string_view text, const DeelnemerLijst& present) {
    Collector collector(present, text.size());
    readVCards(text, [&](VCardEntry& card) { collector.take(card.line, card.naam, card.email); });
    return std::move(collector).result();
}

} // namespace

ParticipantImport importParticipants(const std::string& fileName, const DeelnemerLijst& present) {
    const std::string text = readText(fileName);
    return looksLikeVCard(text) ? takeVCards(text, present) : takeCsv(text, present);
}

std::string importSummary(const ParticipantImport& result) {
    const std::size_t added = result.deelnemers.size();
    std::string text = added == 0   ? "Er zijn geen deelnemers toegevoegd."
                       : added == 1 ? "Er is 1 deelnemer toegevoegd."
                                    : "Er zijn " + IntToStr(static_cast<long long>(added)) +
                                          " deelnemers toegevoegd.";
    if (const std::size_t left = result.weggelaten; left > 0) {
        text += "\n\nEen lijst heeft hoogstens 10.000 deelnemers: " +
                (left == 1 ? std::string("1 deelnemer uit het bestand is")
                           : IntToStr(static_cast<long long>(left)) +
                                 " deelnemers uit het bestand zijn") +
                " niet toegevoegd.";
    }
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
