#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace briefels {

// One mailbox: an address with an optional display name.
struct MailAddress {
    std::string Name;
    std::string Address;

    // Takes "display name <address>" apart; a text without angle brackets is
    // all address. Blanks around either part and quotes around the name go.
    void SetText(std::string_view text);
};

// The recipients of a message, in the order added.
class MailAddressList {
public:
    // Appends an empty mailbox for the caller to fill in.
    MailAddress& Add();
    void Clear() { items_.clear(); }

    std::size_t Count() const { return items_.size(); }
    MailAddress& operator[](std::size_t index) { return items_.at(index); }
    const MailAddress& operator[](std::size_t index) const { return items_.at(index); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<MailAddress> items_;
};

// A plain text message as the windows fill it in. The sender's address is
// also the envelope sender, the recipients' addresses the envelope recipients.
struct MailMessage {
    MailAddress From;
    MailAddressList Recipients;
    std::string Subject;
    std::vector<std::string> Body; // the lines, without line ends

    // Empties sender, recipients, subject and body.
    void Clear();
};

} // namespace briefels
