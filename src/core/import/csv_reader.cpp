#include "import/csv_reader.h"

#include "text_helpers.h"

#include <algorithm>
#include <map>

namespace briefels {

namespace {

class CsvParser {
public:
    CsvParser(std::string_view text, char separator, int firstLine)
        : text_(text), separator_(separator), line_(firstLine) {}

    std::vector<CsvRecord> records() {
        std::vector<CsvRecord> records;
        while (pos_ < text_.size()) {
            CsvRecord record{line_, {}};
            do {
                record.fields.push_back(field());
            } while (takeSeparator());
            takeLineEnd();
            records.push_back(std::move(record));
        }
        return records;
    }

private:
    bool atFieldEnd() const {
        return pos_ >= text_.size() || text_[pos_] == separator_ || text_[pos_] == '\n' ||
               text_[pos_] == '\r';
    }

    std::string field() {
        std::string value;
        if (pos_ < text_.size() && text_[pos_] == '"') {
            quoted(value);
        }
        // Text after a closing quote is kept as it stands.
        while (!atFieldEnd()) {
            value += text_[pos_++];
        }
        return value;
    }

    // Reads a quoted field up to its closing quote. Without one, nothing is
    // taken and the quote counts as text.
    void quoted(std::string& value) {
        std::string inside;
        int lines = 0;
        for (std::size_t i = pos_ + 1; i < text_.size(); ++i) {
            const char c = text_[i];
            if (c == '"') {
                if (i + 1 < text_.size() && text_[i + 1] == '"') {
                    inside += '"';
                    ++i;
                    continue;
                }
                value = std::move(inside);
                pos_ = i + 1;
                line_ += lines;
                return;
            }
            if (c == '\n' && !(i > 0 && text_[i - 1] == '\r')) {
                ++lines;
            } else if (c == '\r') {
                ++lines;
            }
            inside += c;
        }
    }

    bool takeSeparator() {
        if (pos_ < text_.size() && text_[pos_] == separator_) {
            ++pos_;
            return true;
        }
        return false;
    }

    void takeLineEnd() {
        if (pos_ < text_.size() && text_[pos_] == '\r') {
            ++pos_;
        }
        if (pos_ < text_.size() && text_[pos_] == '\n') {
            ++pos_;
        }
        ++line_;
    }

    std::string_view text_;
    char separator_;
    std::size_t pos_ = 0;
    int line_;
};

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

Regularity regularity(const std::vector<CsvRecord>& parsed) {
    std::map<std::size_t, int> counts;
    for (const CsvRecord& record : parsed) {
        if (!isBlank(record)) {
            ++counts[record.fields.size()];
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

} // namespace

bool isBlank(const CsvRecord& record) {
    return std::ranges::all_of(record.fields,
                               [](const std::string& field) { return Trim(field).empty(); });
}

std::vector<CsvRecord> readCsv(std::string_view text, char separator) {
    return CsvParser(text, separator, 1).records();
}

std::vector<CsvRecord> readCsv(std::string_view text) {
    if (const auto [separator, length] = separatorLine(text); separator != '\0') {
        return CsvParser(text.substr(length), separator, 2).records();
    }
    std::vector<CsvRecord> best;
    Regularity bestRegularity;
    for (const char separator : {'\t', ';', ','}) {
        std::vector<CsvRecord> records = readCsv(text, separator);
        const Regularity r = regularity(records);
        if (best.empty() || r > bestRegularity) {
            best = std::move(records);
            bestRegularity = r;
        }
    }
    return best;
}

} // namespace briefels
