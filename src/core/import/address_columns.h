#pragma once

#include "import/csv_reader.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace briefels {

// Which columns of an address list hold the name and the e-mail address.
struct AddressColumns {
    bool header = false;        // the first record names the columns
    std::vector<int> fullName;  // the first of these that is filled is the name
    std::vector<int> nameParts; // else these, joined by blanks
    std::vector<int> address;   // the first of these that is filled is the address
};

// Learns from the records of a file, given in file order, which columns hold
// what. A header is a first record without "@" that names a column as the name
// or the address (in English or Dutch, as address books export them: "Name",
// "First Name", "E-mail Address", "E-mail 1 - Value", "Voornaam",
// "E-mailadres"), or one whose fields are all filled where the later records
// have an "@" in the same column.
//
// Named columns win. Else the column with the most fields holding "@" is the
// address and the leftmost other column the name.
class AddressColumnsFinder {
public:
    void add(const CsvRecord& record);
    // For a record after the first that is not blank, only its fields' "@"
    // signs count: its fields as written do as well.
    void countAts(const std::vector<std::string_view>& fields);
    bool hasFirst() const { return first_.has_value(); }
    AddressColumns columns() const;
    // True once a header has named the address column: the later records
    // can change nothing then.
    bool settled() const { return settled_; }

private:
    std::optional<CsvRecord> first_; // the first record that is not blank
    std::vector<int> atCounts_;      // per column: the records with an "@" in it
    bool settled_ = false;
};

// The columns' text of one record, trimmed: the name (a view into the record,
// or into room when it is joined from parts), and the address field as
// written (a view into the record).
std::string_view nameOf(const CsvRecord& record, const AddressColumns& columns, std::string& room);
std::string_view addressOf(const CsvRecord& record, const AddressColumns& columns);

} // namespace briefels
