#pragma once

#include "exception.h"
#include "import/imported_participants.h"
#include "participant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace briefels {

// What an address file gave: the participants to add, in file order, and how
// many lines gave none, with the reasons of the first of them, as "regel 4:
// geen e-mailadres (Jan)"; and how many new participants were left out
// because the list would pass maxDeelnemers.
struct ParticipantImport {
    ImportedParticipants deelnemers;
    std::vector<std::string> overgeslagen; // the first shownReasons reasons
    std::size_t overgeslagenAantal = 0;
    std::size_t weggelaten = 0;
};

// More reasons than this would not fit a message box on the screen.
inline constexpr std::size_t shownReasons = 15;

// Larger files are no address list.
inline constexpr std::uintmax_t maxImportFileSize = 32 * 1024 * 1024;

// An address file that cannot be read; the text says which and why.
class ImportError : public Exception {
public:
    using Exception::Exception;
};

// Reads the participants from a CSV file (comma, semicolon or tab separated,
// with or without a header) or a vCard file, as address books export them,
// in UTF-8, UTF-16 or Windows-1252. Names and addresses are trimmed and both
// are needed, as in the editor; a participant already present, by name and
// address, is skipped, and so is one that could not be stored or sent as it
// stands; those past maxDeelnemers with the present ones are only counted. Names lose control characters and the characters that turn the
// direction of text. Anything but a regular text file of at most
// maxImportFileSize bytes raises an ImportError at once. Blocks while it reads:
// the caller decides on which thread.
ParticipantImport importParticipants(const std::string& fileName, const DeelnemerLijst& present);

// The one message after an import: how many were added, how many were left
// out past the limit, and which lines were skipped and why, the first few.
std::string importSummary(const ParticipantImport& result);

} // namespace briefels
