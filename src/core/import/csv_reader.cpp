#include "import/csv_reader.h"

#include "text_helpers.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>

namespace briefels {

namespace {

constexpr std::size_t separatorSample = 256 * 1024;

// How regularly a separator splits the text: the field count most records
// share, and how many share it. One field per record is no split at all.
struct Regularity {
    int records = 0;
    std::size_t fields = 0;

    bool operator>(const Regularity& other) const {
        const bool split = fields > 1;
        const bool otherSplit = other.fields > 1;
        if (split != otherSplit) {
            return split;
        }
        return records != other.records ? records > other.records : fields > other.fields;
    }
};

Regularity regularity(std::string_view text, char separator) {
    std::map<std::size_t, int> counts;
    CsvReader reader(text, separator);
    CsvRecord record;
    while (reader.next(record)) {
        if (!isBlank(record)) {
            ++counts[record.fieldCount];
        }
    }
    Regularity best;
    for (const auto& [fields, records] : counts) {
        if (records > best.records || (records == best.records && fields > best.fields)) {
            best = {records, fields};
        }
    }
    return best;
}

// A first line "sep=x": the separator x and the length of the line with its end.
std::pair<char, std::size_t> separatorLine(std::string_view text) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    if (line.size() != 5 || !line.starts_with("sep=")) {
        return {'\0', 0};
    }
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && text[end] == '\r' && next < text.size() &&
        text[next] == '\n') {
        ++next;
    }
    return {line[4], next};
}

// Where the field from pos ends: at the separator, a line end or the end of
// the text. Eight bytes at a time, as every field of a long list passes here.
std::size_t fieldEnd(std::string_view text, std::size_t pos, char separator) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101;
        constexpr std::uint64_t highs = 0x8080808080808080;
        // The high bit of each zero byte; a byte above a zero one may be
        // marked as well, so only the lowest mark counts.
        const auto zeroBytes = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
        const std::uint64_t separators = ones * static_cast<unsigned char>(separator);
        for (; pos + 8 <= size; pos += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + pos, 8);
            const std::uint64_t ends = zeroBytes(word ^ separators) |
                                       zeroBytes(word ^ (ones * '\n')) |
                                       zeroBytes(word ^ (ones * '\r'));
            if (ends != 0) {
                return pos + std::size_t(std::countr_zero(ends)) / 8;
            }
        }
    }
    while (pos < size && data[pos] != separator && data[pos] != '\n' && data[pos] != '\r') {
        ++pos;
    }
    return pos;
}

} // namespace

bool CsvReader::next(CsvRecord& record) {
    if (pos_ >= text_.size()) {
        return false;
    }
    record.line = line_;
    record.fieldCount = 0;
    while (true) {
        if (record.fieldCount < maxCsvFields) {
            if (record.fields.size() <= record.fieldCount) {
                record.fields.emplace_back();
            }
            field(record.fields[record.fieldCount]);
        } else {
            std::string ignored;
            field(ignored);
        }
        ++record.fieldCount;
        if (pos_ >= text_.size() || text_[pos_] != separator_) {
            break;
        }
        ++pos_;
    }
    record.fields.resize(std::min(record.fieldCount, maxCsvFields));
    takeLineEnd();
    return true;
}

void CsvReader::field(std::string& value) {
    value.clear();
    if (pos_ < text_.size() && text_[pos_] == '"') {
        quoted(&value);
    }
    // Text after a closing quote, or after a quote never closed, is kept as it stands.
    const std::size_t start = pos_;
    pos_ = fieldEnd(text_, pos_, separator_);
    value.append(text_.substr(start, pos_ - start));
}

// Reads a quoted field up to its closing quote. Without one, nothing is taken
// and the quote counts as text. Once a quote found no close, every later quote
// starts a run of doubled quotes that closes within itself, so the scan to the
// end happens at most once.
bool CsvReader::quoted(std::string* value) {
    std::size_t close = pos_ + 1;
    while (true) {
        close = text_.find('"', close);
        if (close == std::string_view::npos) {
            return false;
        }
        if (close + 1 < text_.size() && text_[close + 1] == '"') {
            close += 2;
            continue;
        }
        break;
    }
    const std::string_view inside = text_.substr(pos_ + 1, close - pos_ - 1);
    if (value != nullptr) {
        value->reserve(inside.size());
    }
    for (std::size_t i = 0; i < inside.size(); ++i) {
        if (value != nullptr) {
            *value += inside[i];
        }
        if (inside[i] == '"') {
            ++i; // the second of a doubled quote
        } else if (inside[i] == '\r' || (inside[i] == '\n' && (i == 0 || inside[i - 1] != '\r'))) {
            ++line_;
        }
    }
    pos_ = close + 1;
    return true;
}

bool CsvReader::nextAsWritten(std::vector<std::string_view>& fields) {
    if (pos_ >= text_.size()) {
        return false;
    }
    fields.clear();
    for (std::size_t count = 1;; ++count) {
        const std::size_t start = pos_;
        if (pos_ < text_.size() && text_[pos_] == '"') {
            quoted(nullptr);
        }
        pos_ = fieldEnd(text_, pos_, separator_);
        if (count <= maxCsvFields) {
            fields.push_back(text_.substr(start, pos_ - start));
        }
        if (pos_ >= text_.size() || text_[pos_] != separator_) {
            break;
        }
        ++pos_;
    }
    takeLineEnd();
    return true;
}

void CsvReader::takeLineEnd() {
    if (pos_ < text_.size() && text_[pos_] == '\r') {
        ++pos_;
    }
    if (pos_ < text_.size() && text_[pos_] == '\n') {
        ++pos_;
    }
    ++line_;
}

bool isBlank(const CsvRecord& record) {
    return std::ranges::all_of(record.fields, [](const std::string& field) {
        return std::ranges::all_of(field,
                                   [](char c) { return static_cast<unsigned char>(c) <= 32; });
    });
}

CsvLayout csvLayout(std::string_view text) {
    if (const auto [separator, length] = separatorLine(text); separator != '\0') {
        return {separator, length, 2};
    }
    // The start tells as well as the whole and costs the same for any file.
    const std::string_view sample = text.substr(0, separatorSample);
    CsvLayout best;
    Regularity bestRegularity;
    bool first = true;
    for (const char separator : {'\t', ';', ','}) {
        const Regularity r = regularity(sample, separator);
        if (first || r > bestRegularity) {
            best.separator = separator;
            bestRegularity = r;
            first = false;
        }
    }
    return best;
}

std::vector<CsvRecord> readCsv(std::string_view text, char separator) {
    std::vector<CsvRecord> records;
    CsvReader reader(text, separator);
    CsvRecord record;
    while (reader.next(record)) {
        records.push_back(record);
    }
    return records;
}

std::vector<CsvRecord> readCsv(std::string_view text) {
    const CsvLayout layout = csvLayout(text);
    std::vector<CsvRecord> records;
    CsvReader reader(text.substr(layout.start), layout.separator, layout.firstLine);
    CsvRecord record;
    while (reader.next(record)) {
        records.push_back(record);
    }
    return records;
}

} // namespace briefels
