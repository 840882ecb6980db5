/*
 * Keeps a set of name-and-address pairs over the present participants and the imported ones, so
 * that a duplicate is found without a scan. The table uses linear probing over a power-of-two slot
 * array. A slot holds the 32-bit hash in its high half and the list position plus one in its low
 * half, so zero means empty. Positions below present_.size() index present_, and the rest index
 * taken_.
 */
#include "import/known_participants.h"

#include <functional>
#include <string_view>

namespace briefels {

namespace {

// Three quarters: linear probing stays within a cache line or two, and the
// table takes half the memory it would at half full.
bool full(std::size_t count, std::size_t size) {
    // For 800 entries in 1024 slots, 3200 > 3072, so the table is full and tableSize gives 2048.
    return count * 4 > size * 3;
}

std::size_t tableSize(std::size_t count) {
    std::size_t size = 1024;
    while (full(count, size)) {
        size *= 2;
    }
    return size;
}

} // namespace

KnownParticipants::KnownParticipants(const DeelnemerLijst& present,
                                     const ImportedParticipants& taken, std::size_t expected)
    : present_(present), taken_(taken), slots_(tableSize(present.size() + expected), 0) {
    // Present participants take positions 0 up to size minus one, and a pair that is present twice
    // keeps only its first position.
    for (std::size_t i = 0; i < present.size(); ++i) {
        const ImportedParticipant participant = known(i);
        insertAt(participant, hashOf(participant), i);
    }
}

std::uint32_t KnownParticipants::hashOf(const ImportedParticipant& participant) {
    const std::hash<std::string_view> hash;
    return std::uint32_t(hash(participant.naam) * 31 + hash(participant.email));
}

void KnownParticipants::prefetch(std::uint32_t hash) const {
    __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
}

bool KnownParticipants::insert(const ImportedParticipant& participant, std::uint32_t hash) {
    // This is the position taken_ gives the participant once it is appended, so after a true
    // result it must be pushed onto taken_ before any probe reaches that slot.
    return insertAt(participant, hash, present_.size() + taken_.size());
}

bool KnownParticipants::contains(const ImportedParticipant& participant,
                                 std::uint32_t hash) const {
    return slots_[slotOf(participant, hash)] != 0;
}

bool KnownParticipants::insertAt(const ImportedParticipant& participant, std::uint32_t hash,
                                 std::size_t position) {
    // Growing before the slot is found keeps the slot index right for the table it is written to.
    if (full(count_ + 1, slots_.size())) {
        grow();
    }
    const std::size_t slot = slotOf(participant, hash);
    if (slots_[slot] != 0) {
        return false;
    }
    slots_[slot] = std::uint64_t(hash) << 32 | (position + 1);
    ++count_;
    return true;
}

std::size_t KnownParticipants::slotOf(const ImportedParticipant& participant,
                                      std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    // The probe stops at the equal pair or at an empty slot, and the three-quarter bound always
    // leaves one empty.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        if (slots_[i] == 0) {
            return i;
        }
        if (slots_[i] >> 32 == hash) {
            const ImportedParticipant other = known((slots_[i] & 0xFFFFFFFFu) - 1);
            if (other.naam == participant.naam && other.email == participant.email) {
                return i;
            }
        }
    }
}

ImportedParticipant KnownParticipants::known(std::size_t position) const {
    if (position < present_.size()) {
        return {present_[position].naam, present_[position].email};
    }
    return taken_[position - present_.size()];
}

void KnownParticipants::grow() {
    std::vector<std::uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const std::uint64_t slot : old) {
        if (slot != 0) {
            // Entries are distinct, so each is placed by its stored hash without comparing pairs
            // again.
            std::size_t i = (slot >> 32) & mask;
            while (slots_[i] != 0) {
                i = (i + 1) & mask;
            }
            slots_[i] = slot;
        }
    }
}

} // namespace briefels
