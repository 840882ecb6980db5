#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace briefels {

// One record of a CSV file and the line of the file it starts on, counted from 1.
struct CsvRecord {
    int line = 0;
    std::vector<std::string> fields;
};

// A record of blanks only, as spreadsheets write for an empty row: ";;;".
bool isBlank(const CsvRecord& record);

// The records of CSV text, fields separated by the given character. A field
// in double quotes may hold the separator, line ends and doubled quotes; a
// quote that is never closed is taken as an ordinary character. Lines end in
// CR LF, LF or CR. An empty line is a record of one empty field.
std::vector<CsvRecord> readCsv(std::string_view text, char separator);

// As above with the separator that splits the text most regularly: tab,
// semicolon or comma, in that order when they do equally well. A first line
// "sep=;", as spreadsheets write it, names the separator instead.
std::vector<CsvRecord> readCsv(std::string_view text);

} // namespace briefels
