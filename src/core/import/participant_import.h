#pragma once

#include "participant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace briefels {

// What an address file gave: the participants to add, in file order, and for
// every line that gave none the reason, as "regel 4: geen e-mailadres (Jan)".
struct ParticipantImport {
    DeelnemerLijst deelnemers;
    std::vector<std::string> overgeslagen;
};

// Larger files are no address list.
inline constexpr std::uintmax_t maxImportFileSize = 32 * 1024 * 1024;

// Reads the participants from a CSV file (comma, semicolon or tab separated,
// with or without a header) or a vCard file, as address books export them,
// in UTF-8, UTF-16 or Windows-1252. Names and addresses are trimmed and both
// are needed, as in the editor; a participant already present, by name and
// address, is skipped. An unreadable file is shown and raises an error.
ParticipantImport importParticipants(const std::string& fileName, const DeelnemerLijst& present);

// The one message after an import: how many were added and which lines were
// skipped and why, the first few of them.
std::string importSummary(const ParticipantImport& result);

} // namespace briefels
