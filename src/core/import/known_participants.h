#pragma once

#include "import/imported_participants.h"
#include "participant.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace briefels {

// The participants present and those taken from a file so far, found by name
// and address: the present first, then the taken, numbered in that order.
// Each costs one slot of the table, not a copy of its name and address.
class KnownParticipants {
public:
    // Room for this many taken participants before the table grows.
    KnownParticipants(const DeelnemerLijst& present, const ImportedParticipants& taken,
                      std::size_t expected);

    static std::uint32_t hashOf(const ImportedParticipant& participant);

    // Asks for the table's memory where a participant of this hash will be
    // looked for, so that it is there by the time insert comes to it.
    void prefetch(std::uint32_t hash) const;

    // The participant, which is to have the next number, joins the table;
    // false, and the table stays as it was, when one with the same name and
    // address is there already.
    bool insert(const ImportedParticipant& participant, std::uint32_t hash);

    // Whether one with the same name and address is there.
    bool contains(const ImportedParticipant& participant, std::uint32_t hash) const;

private:
    bool insertAt(const ImportedParticipant& participant, std::uint32_t hash, std::size_t position);
    // The slot that holds the participant, or the empty slot where it would go.
    std::size_t slotOf(const ImportedParticipant& participant, std::uint32_t hash) const;
    ImportedParticipant known(std::size_t position) const;
    void grow();

    const DeelnemerLijst& present_;
    const ImportedParticipants& taken_;
    std::vector<std::uint64_t> slots_; // hash above, position + 1 below; 0 is empty
    std::size_t count_ = 0;
};

} // namespace briefels
