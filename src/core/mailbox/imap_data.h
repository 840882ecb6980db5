#pragma once

#include "mailbox/imap_session.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace briefels {

// "3,5,9": the UIDs as a command names them.
std::string uidSet(const std::vector<std::uint32_t>& uids);

// The UIDs of "3:5,9" (COPYUID's form), at most limit of them; nullopt for
// a set against the grammar or larger than that.
std::optional<std::vector<std::uint32_t>> parseUidSet(std::string_view set,
                                                      std::size_t limit = 100000);

// The UIDs of the answer to UID SEARCH, in the order given.
std::vector<std::uint32_t> searchResult(const ImapResult& result);

// UIDVALIDITY of the folder the answer to SELECT is about; 0 when not told.
std::uint32_t uidValidity(const ImapResult& select);

// The UIDs of the copies the answer to UID COPY or UID MOVE names (COPYUID,
// RFC 4315), when it names them for the folder with that UIDVALIDITY.
std::optional<std::vector<std::uint32_t>> copiedUids(const ImapResult& result,
                                                     std::uint32_t validity);

// One message of the answer to UID FETCH: its UID and its data items, by
// name ("BODYSTRUCTURE", "BODY[HEADER.FIELDS (MESSAGE-ID TO)]").
struct FetchedMessage {
    std::uint32_t uid = 0;
    std::vector<std::pair<std::string, ImapValue>> items;

    // The item of that name, compared without regard to case and without the
    // "<0>" that a partial fetch adds; nullptr when it did not come.
    const ImapValue* item(std::string_view name) const;
    // The text of a string item; empty when it did not come or is NIL.
    std::string text(std::string_view name) const;
    // The text of the BODY[HEADER.FIELDS (…)] item, however the server
    // writes the names it echoes.
    std::string headerFieldsText() const;
};

std::vector<FetchedMessage> fetchedMessages(const ImapResult& result);

// A body part that holds no others, as BODYSTRUCTURE describes it.
struct BodyPart {
    std::string section;  // "1", "2.1"; "TEXT" for a message of one part
    std::string type;     // "text/plain", "message/delivery-status", lower case
    std::string encoding; // "base64", lower case
};

// The body's leaves, in order, nesting at most a few levels: enough for any
// report and any bounce; deeper parts are left out.
std::vector<BodyPart> bodyParts(const ImapValue& structure);

// The body's own type: "multipart/report" for a report, else its leaf's type.
std::string bodyType(const ImapValue& structure);

} // namespace briefels
