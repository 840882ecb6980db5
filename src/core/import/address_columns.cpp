/*
 * Picks which CSV columns of an address-book export hold names and e-mail addresses.
 * AddressColumnsFinder is fed every record through add: it keeps the first non-blank record and
 * counts, per column, how many fields contain '@'. columns() then decides whether that first
 * record is a header, takes address and name columns from recognised header texts, and otherwise
 * falls back on the '@' counts and on the first columns. nameOf and addressOf read one record
 * through the result, taking the first non-empty field in column order.
 */
#include "import/address_columns.h"

#include "text_helpers.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace briefels {

namespace {

// Header texts with only their letters and digits, in lower case.
constexpr std::array fullNameHeaders = {
    "name", "naam", "fullname", "volledigenaam", "displayname", "weergavenaam", "deelnemer",
};
constexpr std::array firstNameHeaders = {"firstname", "givenname", "voornaam", "roepnaam"};
constexpr std::array middleNameHeaders = {"middlename", "additionalname", "middelstenaam",
                                          "tussenvoegsel", "tussenvoegsels"};
constexpr std::array lastNameHeaders = {"lastname", "familyname", "surname", "achternaam"};
constexpr std::array addressHeaders = {
    "email", "emailaddress", "emailadres", "mail", "mailadres", "primaryemail", "eersteemailadres",
};
// Columns about an address that do not hold one: "E-mail 1 - Type", "E-mail Display Name".
constexpr std::array notAddressWords = {"type", "label", "display", "weergave", "soort"};

// Example: "E-mail 1 - Type" gives "email1type". Spaces, punctuation and bytes outside ASCII
// letters and digits are dropped.
std::string headerKey(std::string_view text) {
    std::string key;
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z') {
            key += static_cast<char>(c - 'A' + 'a');
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            key += c;
        }
    }
    return key;
}

template <std::size_t N>
bool isOneOf(const std::string& key, const std::array<const char*, N>& words) {
    return std::ranges::find(words, key) != words.end();
}

// "email2" counts as an address column, while "email1type" does not, because it contains "type".
bool isOtherAddressHeader(const std::string& key) {
    return key.find("mail") != std::string::npos &&
           std::ranges::none_of(notAddressWords, [&](const char* word) {
               return key.find(word) != std::string::npos;
           });
}

bool hasAt(std::string_view field) {
    return field.find('@') != std::string_view::npos;
}

// A column beyond a short record reads as an empty field, so records of uneven width are read
// safely.
std::string_view field(const CsvRecord& record, int column) {
    return column < static_cast<int>(record.fields.size()) ? TrimmedView(record.fields[column])
                                                           : std::string_view();
}

// The columns named in a header, or none at all.
AddressColumns namedColumns(const CsvRecord& header) {
    AddressColumns columns;
    std::vector<int> first;
    std::vector<int> middle;
    std::vector<int> last;
    std::vector<int> otherAddress;
    for (int column = 0; column < static_cast<int>(header.fields.size()); ++column) {
        const std::string key = headerKey(header.fields[column]);
        if (isOneOf(key, fullNameHeaders)) {
            columns.fullName.push_back(column);
        } else if (isOneOf(key, firstNameHeaders)) {
            first.push_back(column);
        } else if (isOneOf(key, middleNameHeaders)) {
            middle.push_back(column);
        } else if (isOneOf(key, lastNameHeaders)) {
            last.push_back(column);
        } else if (isOneOf(key, addressHeaders)) {
            columns.address.push_back(column);
        } else if (isOtherAddressHeader(key)) {
            otherAddress.push_back(column);
        }
    }
    // Columns with an exact address header come first, so addressOf tries them before loosely
    // matched ones such as "E-mail 2".
    columns.address.insert(columns.address.end(), otherAddress.begin(), otherAddress.end());
    // Only the first column of each kind is used, ordered first, middle, last, so "Anna", "van",
    // "Dijk" read as "Anna van Dijk".
    for (const std::vector<int>* part : {&first, &middle, &last}) {
        if (!part->empty()) {
            columns.nameParts.push_back(part->front());
        }
    }
    columns.header =
        !columns.fullName.empty() || !columns.nameParts.empty() || !columns.address.empty();
    return columns;
}

} // namespace

void AddressColumnsFinder::add(const CsvRecord& record) {
    // Only the first non-blank record is remembered. It also counts toward the '@' totals below,
    // where it adds nothing unless it holds an '@'.
    if (!first_ && !isBlank(record)) {
        first_ = record;
        settled_ =
            std::ranges::none_of(record.fields, hasAt) && !namedColumns(record).address.empty();
    }
    // The counts grow to the widest record seen so far.
    atCounts_.resize(std::max(atCounts_.size(), record.fields.size()));
    for (std::size_t column = 0; column < record.fields.size(); ++column) {
        atCounts_[column] += hasAt(record.fields[column]) ? 1 : 0;
    }
}

void AddressColumnsFinder::countAts(const std::vector<std::string_view>& fields) {
    atCounts_.resize(std::max(atCounts_.size(), fields.size()));
    for (std::size_t column = 0; column < fields.size(); ++column) {
        atCounts_[column] += hasAt(fields[column]) ? 1 : 0;
    }
}

AddressColumns AddressColumnsFinder::columns() const {
    if (!first_) {
        return {};
    }
    // A first record with an "@" is no header, and one without adds nothing to the counts.
    const bool firstHasAt = std::ranges::any_of(first_->fields, hasAt);
    AddressColumns columns = firstHasAt ? AddressColumns{} : namedColumns(*first_);
    // On a tie, max_element keeps the leftmost column; with no '@' in any field, byContent is -1.
    const auto most = std::ranges::max_element(atCounts_);
    const int byContent =
        most == atCounts_.end() || *most == 0 ? -1 : static_cast<int>(most - atCounts_.begin());
    // A first record that names no known column, has no '@' and has no blank field is taken as a
    // header of unknown texts.
    if (!columns.header && !firstHasAt && byContent >= 0) {
        columns.header = std::ranges::none_of(first_->fields,
                                              [](const std::string& f) { return Trim(f).empty(); });
    }
    if (columns.address.empty() && byContent >= 0) {
        columns.address.push_back(byContent);
    }
    if (columns.fullName.empty() && columns.nameParts.empty()) {
        const int address = columns.address.empty() ? -1 : columns.address.front();
        const int name = address == 0 ? 1 : 0;
        if (name < static_cast<int>(first_->fields.size())) {
            columns.fullName.push_back(name);
        }
    }
    return columns;
}

std::string_view nameOf(const CsvRecord& record, const AddressColumns& columns, std::string& room) {
    for (const int column : columns.fullName) {
        if (const std::string_view name = field(record, column); !name.empty()) {
            return name;
        }
    }
    // The returned view points into the record or into room, so it is valid only while both are
    // unchanged.
    room.clear();
    for (const int column : columns.nameParts) {
        if (const std::string_view part = field(record, column); !part.empty()) {
            room += room.empty() ? "" : " ";
            room += part;
        }
    }
    return room;
}

std::string_view addressOf(const CsvRecord& record, const AddressColumns& columns) {
    for (const int column : columns.address) {
        if (const std::string_view address = field(record, column); !address.empty()) {
            return address;
        }
    }
    // An empty view when every address column of this record is empty or missing.
    return {};
}

} // namespace briefels
