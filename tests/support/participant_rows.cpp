/*
 * Converts between participant lists and "naam|email" strings, splitting each row at its first
 * bar.
 */
#include "participant_rows.h"

namespace briefels::test {

DeelnemerLijst listOf(const Rows& rows) {
    DeelnemerLijst list;
    for (const std::string& row : rows) {
        const auto bar = row.find('|');
        // With no bar, find gives npos and npos + 1 wraps to 0, so naam and email both become the
        // whole row.
        list.emplace_back(row.substr(0, bar), row.substr(bar + 1));
    }
    return list;
}

Rows rowsOf(const DeelnemerLijst& list) {
    Rows rows;
    for (const DEELNEMER& deelnemer : list) {
        rows.push_back(deelnemer.naam + "|" + deelnemer.email);
    }
    return rows;
}

} // namespace briefels::test
