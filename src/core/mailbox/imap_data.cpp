/*
 * Turns parsed IMAP responses into what the mailbox code uses: UID sets written for commands and
 * read back from COPYUID, SEARCH results, UIDVALIDITY, FETCH items by name, and the leaf parts of
 * a BODYSTRUCTURE with their section numbers. Each function reads only the ImapResult or ImapValue
 * it is given and shares no state. The absence of a value is returned as 0, an empty value or
 * nullopt rather than thrown.
 */
#include "mailbox/imap_data.h"

#include "mailbox/message_headers.h"

#include <algorithm>

namespace briefels {

namespace {

// Multiparts are followed to this depth; the parts nested deeper are left out.
constexpr int partDepthLimit = 4;

// Children of a multipart are numbered from 1 and joined with dots. For (("text" "plain" …)
// ("message" "delivery-status" …) "report"), this gives "1" text/plain and "2"
// message/delivery-status. A message/rfc822 part is a leaf here, and its inner parts are not
// followed.
void collectParts(const ImapValue& body, const std::string& section, int depth,
                  std::vector<BodyPart>& parts) {
    if (body.kind != ImapValue::Kind::list || body.items.empty() || depth > partDepthLimit) {
        return;
    }
    if (body.items.front().kind == ImapValue::Kind::list) {
        int number = 0;
        for (const ImapValue& child : body.items) {
            if (child.kind != ImapValue::Kind::list) {
                break; // the subtype and the extension data follow the parts
            }
            ++number;
            collectParts(child,
                         section.empty() ? std::to_string(number)
                                         : section + "." + std::to_string(number),
                         depth + 1, parts);
        }
        return;
    }
    // A leaf needs type, subtype, parameters, id, description and encoding, and the encoding is
    // item 5. A non-multipart body is addressed as "TEXT".
    if (body.items.size() < 6) {
        return;
    }
    parts.push_back({section.empty() ? "TEXT" : section,
                     lowerAscii(body.items[0].textOrEmpty() + "/" + body.items[1].textOrEmpty()),
                     lowerAscii(body.items[5].textOrEmpty())});
}

} // namespace

// UIDs are joined by commas without forming ranges: {3, 7, 8} gives "3,7,8", and an empty list
// gives "".
std::string uidSet(const std::vector<std::uint32_t>& uids) {
    std::string set;
    for (const std::uint32_t uid : uids) {
        if (!set.empty()) {
            set += ',';
        }
        set += std::to_string(uid);
    }
    return set;
}

// "304,319:320" gives 304, 319 and 320; a reversed range such as "320:319" gives the same UIDs. A
// malformed range, or more UIDs than limit in total, gives nullopt, and an empty set gives an
// empty list.
std::optional<std::vector<std::uint32_t>> parseUidSet(std::string_view set, std::size_t limit) {
    std::vector<std::uint32_t> uids;
    while (!set.empty()) {
        const std::size_t comma = std::min(set.find(','), set.size());
        const std::string_view range = set.substr(0, comma);
        set.remove_prefix(std::min(comma + 1, set.size()));
        const std::size_t colon = range.find(':');
        const std::optional<std::uint32_t> first = imapNumber(range.substr(0, colon));
        const std::optional<std::uint32_t> last =
            colon == std::string_view::npos ? first : imapNumber(range.substr(colon + 1));
        if (!first || !last) {
            return std::nullopt;
        }
        const std::uint32_t low = std::min(*first, *last);
        const std::uint32_t high = std::max(*first, *last);
        // The difference is taken in 32 bits and the + 1 in 64 bits, so "1:4294967295" cannot
        // wrap; uids.size() never exceeds limit, so the subtraction cannot wrap either.
        if (std::uint64_t(high - low) + 1 > limit - uids.size()) {
            return std::nullopt;
        }
        // A 64-bit counter, so the loop ends even when high is the largest 32-bit UID.
        for (std::uint64_t uid = low; uid <= high; ++uid) {
            uids.push_back(std::uint32_t(uid));
        }
    }
    return uids;
}

std::vector<std::uint32_t> searchResult(const ImapResult& result) {
    std::vector<std::uint32_t> uids;
    for (const ImapResponse& response : result.data) {
        if (response.name != "SEARCH") {
            continue;
        }
        for (const ImapValue& value : response.values) {
            // Values that are not numbers are skipped.
            if (const std::optional<std::uint32_t> uid = imapNumber(value.textOrEmpty())) {
                uids.push_back(*uid);
            }
        }
    }
    return uids;
}

std::uint32_t uidValidity(const ImapResult& select) {
    for (const ImapResponse& response : select.data) {
        if (response.status == "OK" && response.code.starts_with("UIDVALIDITY ")) {
            // The 12 characters of "UIDVALIDITY " are skipped. 0 stands for none found, since a
            // real UIDVALIDITY is never 0.
            return imapNumber(response.code.substr(12)).value_or(0);
        }
    }
    return 0;
}

std::optional<std::vector<std::uint32_t>> copiedUids(const ImapResult& result,
                                                     std::uint32_t validity) {
    // The tagged completion is checked before the untagged responses, and the first OK carrying
    // COPYUID decides.
    std::vector<const ImapResponse*> candidates = {&result.completion};
    for (const ImapResponse& response : result.data) {
        candidates.push_back(&response);
    }
    for (const ImapResponse* response : candidates) {
        // "COPYUID 38505 304,319:320 3956:3958"
        if (response->status != "OK" || !response->code.starts_with("COPYUID ")) {
            continue;
        }
        const std::string_view code(response->code);
        // Offset 8 skips "COPYUID ". second ends the validity and third ends the source set, so
        // the destination set "3956:3958" is returned.
        const std::size_t second = code.find(' ', 8);
        const std::size_t third = code.find(' ', second + 1);
        if (second == std::string_view::npos || third == std::string_view::npos ||
            imapNumber(code.substr(8, second - 8)) != validity || validity == 0) {
            return std::nullopt;
        }
        return parseUidSet(code.substr(third + 1));
    }
    return std::nullopt;
}

const ImapValue* FetchedMessage::item(std::string_view name) const {
    const std::string wanted = lowerAscii(name);
    for (const auto& [itemName, value] : items) {
        std::string_view given(itemName);
        // A partial fetch answer carries its offset: "BODY[1]<0>" is found as "BODY[1]", and case
        // is ignored.
        if (given.ends_with('>')) {
            given = given.substr(0, given.rfind('<'));
        }
        if (lowerAscii(given) == wanted) {
            return &value;
        }
    }
    return nullptr;
}

std::string FetchedMessage::text(std::string_view name) const {
    const ImapValue* value = item(name);
    return value == nullptr ? std::string() : value->textOrEmpty();
}

std::string FetchedMessage::headerFieldsText() const {
    for (const auto& [itemName, value] : items) {
        // The first header-fields item is returned, whatever field list it named.
        if (lowerAscii(itemName).starts_with("body[header.fields ")) {
            return value.textOrEmpty();
        }
    }
    return {};
}

std::vector<FetchedMessage> fetchedMessages(const ImapResult& result) {
    std::vector<FetchedMessage> messages;
    for (const ImapResponse& response : result.data) {
        if (response.name != "FETCH" || response.values.size() != 1 ||
            response.values[0].kind != ImapValue::Kind::list) {
            continue;
        }
        FetchedMessage message;
        const std::vector<ImapValue>& items = response.values[0].items;
        // Items come in name and value pairs; reading stops at the first name that is not an atom.
        // The UID value is kept among the items as well.
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
            if (items[i].kind != ImapValue::Kind::atom) {
                break;
            }
            if (items[i].isAtom("UID")) {
                message.uid = imapNumber(items[i + 1].textOrEmpty()).value_or(0);
            }
            message.items.emplace_back(items[i].text, items[i + 1]);
        }
        // A response without a UID, or with a UID that is not a number, gives 0 and is dropped.
        if (message.uid != 0) {
            messages.push_back(std::move(message));
        }
    }
    return messages;
}

std::vector<BodyPart> bodyParts(const ImapValue& structure) {
    std::vector<BodyPart> parts;
    collectParts(structure, "", 0, parts);
    return parts;
}

std::string bodyType(const ImapValue& structure) {
    if (structure.kind != ImapValue::Kind::list || structure.items.empty()) {
        return {};
    }
    // A single part gives "type/subtype", or "" when the subtype is missing.
    if (structure.items.front().kind != ImapValue::Kind::list) {
        return structure.items.size() < 2 ? std::string()
                                          : lowerAscii(structure.items[0].textOrEmpty() + "/" +
                                                       structure.items[1].textOrEmpty());
    }
    // For a multipart, the first item that is not a list is its subtype: (("text" …) ("message" …)
    // "report") gives "multipart/report".
    for (const ImapValue& item : structure.items) {
        if (item.kind != ImapValue::Kind::list) {
            return "multipart/" + lowerAscii(item.textOrEmpty());
        }
    }
    return {};
}

} // namespace briefels
