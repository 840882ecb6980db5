#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace briefels {

// One record of a CSV file and the line of the file it starts on, counted from 1.
struct CsvRecord {
    int line = 0;
    std::vector<std::string> fields;
    std::size_t fieldCount = 0; // all fields, also those past maxCsvFields
};

// Address books export a few hundred columns at most; a record keeps this
// many fields and only counts the rest, so that a line of separators costs no
// more memory than its own length.
inline constexpr std::size_t maxCsvFields = 1000;

// A record of blanks only, as spreadsheets write for an empty row: ";;;".
bool isBlank(const CsvRecord& record);

// Reads CSV text record by record, fields separated by the given character. A
// field in double quotes may hold the separator, line ends and doubled
// quotes; a quote that is never closed is taken as an ordinary character.
// Lines end in CR LF, LF or CR. An empty line is a record of one empty field.
// Each byte is looked at a bounded number of times, whatever the text.
class CsvReader {
public:
    CsvReader(std::string_view text, char separator, int firstLine = 1)
        : text_(text), separator_(separator), line_(firstLine) {}

    // The next record into the given one, reusing its fields; false at the end.
    bool next(CsvRecord& record);

    // The next record's fields as they stand in the text, quotes and all, at
    // most maxCsvFields of them: for a look at what they hold that undoing
    // the quotes cannot change, without copying them. False at the end.
    bool nextAsWritten(std::vector<std::string_view>& fields);

private:
    void field(std::string& value);
    bool quoted(std::string* value);
    void takeLineEnd();

    std::string_view text_;
    char separator_;
    std::size_t pos_ = 0;
    int line_;
};

// How to read a CSV text: the separator that splits its first 256 KiB most
// regularly (tab, semicolon or comma, in that order when they do equally
// well), or the one a first line "sep=;" names, as spreadsheets write it; then
// where the records start and the line they start on.
struct CsvLayout {
    char separator = ',';
    std::size_t start = 0;
    int firstLine = 1;
};
CsvLayout csvLayout(std::string_view text);

// Every record of the text, read as above.
std::vector<CsvRecord> readCsv(std::string_view text, char separator);
std::vector<CsvRecord> readCsv(std::string_view text);

} // namespace briefels
