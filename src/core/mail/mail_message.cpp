/*
 * Splits a "name <address>" text into a mailbox, and fills and empties the address list and
 * message built from such mailboxes.
 */
#include "mail/mail_message.h"

#include "text_helpers.h"

namespace briefels {

namespace {

// A display name written as a quoted string loses its quotes and escapes.
std::string unquote(const std::string& name) {
    if (name.size() < 2 || name.front() != '"' || name.back() != '"') {
        return name;
    }
    std::string result;
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
        // A backslash is dropped and the character after it kept, but a backslash right before the
        // closing quote stays as it is.
        if (name[i] == '\\' && i + 2 < name.size()) {
            ++i;
        }
        result += name[i];
    }
    return result;
}

} // namespace

void MailAddress::SetText(std::string_view text) {
    const std::string whole = Trim(text);
    // The last "<" is used, so "a<b <x@y>" gives the name a<b and the address x@y.
    const std::size_t open = whole.rfind('<');
    if (whole.empty() || whole.back() != '>' || open == std::string::npos) {
        Name.clear();
        Address = whole;
        return;
    }
    Name = unquote(Trim(std::string_view(whole).substr(0, open)));
    Address = Trim(std::string_view(whole).substr(open + 1, whole.size() - open - 2));
}

MailAddress& MailAddressList::Add() {
    return items_.emplace_back();
}

void MailMessage::Clear() {
    From = MailAddress();
    Recipients.Clear();
    Subject.clear();
    Body.clear();
}

} // namespace briefels
