#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace briefels {

// A participant as an address file gives one: a name and an address, without
// the room for a draw that a DEELNEMER has. Both are views into the list
// that holds them.
struct ImportedParticipant {
    std::string_view naam;
    std::string_view email;
};

// The participants an address file gave, in file order. Their names and
// addresses stand one after the other in one buffer, so that a long list
// takes little more memory than its own text, and a row costs no allocation.
class ImportedParticipants {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ImportedParticipant;
        using difference_type = std::ptrdiff_t;

        const_iterator() = default;
        const_iterator(const ImportedParticipants* list, std::size_t index)
            : list_(list), index_(index) {}

        ImportedParticipant operator*() const { return (*list_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) { return {list_, index_++}; }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        const ImportedParticipants* list_ = nullptr;
        std::size_t index_ = 0;
    };

    // Room for this many bytes of names and addresses, so that a list that
    // comes near them is not copied as it grows.
    void reserve(std::size_t bytes) { bytes_.reserve(bytes); }

    void push_back(const ImportedParticipant& participant);

    std::size_t size() const { return ends_.size() / 2; }
    bool empty() const { return ends_.empty(); }
    ImportedParticipant operator[](std::size_t index) const;

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    std::string bytes_; // at most 4 GiB
    // Per participant: where its name ends and where its address ends.
    std::vector<std::uint32_t> ends_;
};

} // namespace briefels
