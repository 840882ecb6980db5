/*
 * Each participant's name and then address go back to back into one buffer, with two 32-bit end
 * offsets per participant. Views from operator[] last only until a later push_back makes the
 * buffer grow.
 */
#include "import/imported_participants.h"

#include <stdexcept>

namespace briefels {

void ImportedParticipants::push_back(const ImportedParticipant& participant) {
    if (participant.naam.size() + participant.email.size() > UINT32_MAX - bytes_.size()) {
        throw std::length_error("ImportedParticipants");
    }
    bytes_ += participant.naam;
    ends_.push_back(std::uint32_t(bytes_.size()));
    bytes_ += participant.email;
    ends_.push_back(std::uint32_t(bytes_.size()));
}

ImportedParticipant ImportedParticipants::operator[](std::size_t index) const {
    // A participant starts where the one before ended its address: index 2 starts at ends_[3].
    const std::size_t start = index == 0 ? 0 : ends_[2 * index - 1];
    const std::size_t naamEnd = ends_[2 * index];
    const std::string_view bytes = bytes_;
    return {bytes.substr(start, naamEnd - start),
            bytes.substr(naamEnd, ends_[2 * index + 1] - naamEnd)};
}

} // namespace briefels
