/*
 * Reads the server's CAPABILITY reply into flags, lists the folders and picks Sent, Trash and
 * Junk, and turns UTF-8 names into the form IMAP sends them in. findFolders needs the flags from
 * readCapabilities to decide whether to ask LIST for special-use attributes. pick prefers a folder
 * carrying the attribute over the fallback names, which modifiedUtf7 encodes so they compare
 * against LIST's names byte for byte. folderArgument quotes a chosen name for later commands and
 * ends the session with a MailboxError when it cannot.
 */
#include "mailbox/mailbox_folders.h"

#include "mailbox/mailbox_error.h"

#include <QString>

namespace briefels {

namespace {

struct Listed {
    std::string name;
    std::vector<std::string> attributes;
};

bool hasAttribute(const Listed& folder, std::string_view attribute) {
    for (const std::string& value : folder.attributes) {
        // Each attribute is wrapped as an atom so the test goes through ImapValue::isAtom, the
        // same test readCapabilities applies to capability names.
        if (ImapValue{ImapValue::Kind::atom, value, {}}.isAtom(attribute)) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> pick(const std::vector<Listed>& folders, std::string_view attribute,
                                const std::vector<std::string>& names) {
    // A marked folder wins over every fallback name; when several carry the attribute, the first
    // in LIST order is taken.
    for (const Listed& folder : folders) {
        if (hasAttribute(folder, attribute)) {
            return folder.name;
        }
    }
    // Names are tried in the given order, each against the whole listing, so the first name the
    // server has wins whatever the LIST order.
    for (const std::string& name : names) {
        const std::string encoded = modifiedUtf7(name);
        for (const Listed& folder : folders) {
            // A matching name that cannot be selected or does not exist is passed over, so the
            // next name still gets its chance.
            if (folder.name == encoded && !hasAttribute(folder, "\\Noselect") &&
                !hasAttribute(folder, "\\NonExistent")) {
                return folder.name;
            }
        }
    }
    return std::nullopt;
}

} // namespace

ImapCapabilities readCapabilities(const ImapResult& capability) {
    ImapCapabilities result;
    for (const ImapResponse& response : capability.data) {
        if (response.name != "CAPABILITY") {
            continue;
        }
        for (const ImapValue& value : response.values) {
            // Flags are OR-ed over every CAPABILITY response and value, so a capability named
            // anywhere stays set; without any CAPABILITY response all stay false.
            result.move = result.move || value.isAtom("MOVE");
            result.uidPlus = result.uidPlus || value.isAtom("UIDPLUS");
            result.specialUse = result.specialUse || value.isAtom("SPECIAL-USE");
            result.listExtended = result.listExtended || value.isAtom("LIST-EXTENDED");
        }
    }
    return result;
}

MailboxFolders findFolders(ImapSession& session, const ImapCapabilities& capabilities,
                           const FolderNames& names) {
    // A server with special-use folders names their attributes when asked.
    const ImapResult listing = session.expectOk(capabilities.specialUse && capabilities.listExtended
                                                    ? R"(LIST "" "*" RETURN (SPECIAL-USE))"
                                                    : R"(LIST "" "*")");
    std::vector<Listed> folders;
    for (const ImapResponse& response : listing.data) {
        // "* LIST (\HasNoChildren \Sent) "/" "Sent""
        if (response.name != "LIST" || response.values.size() < 3 ||
            response.values[0].kind != ImapValue::Kind::list ||
            (response.values[2].kind != ImapValue::Kind::string &&
             response.values[2].kind != ImapValue::Kind::atom)) {
            // An entry lacking an attribute list first or a name third is skipped instead of
            // failing the session.
            continue;
        }
        // The name is kept as sent, in modified UTF-7, because later commands must give it back in
        // that same form.
        Listed folder{response.values[2].text, {}};
        for (const ImapValue& attribute : response.values[0].items) {
            folder.attributes.push_back(attribute.textOrEmpty());
        }
        folders.push_back(std::move(folder));
    }
    return {pick(folders, "\\Sent", names.sent), pick(folders, "\\Trash", names.trash),
            pick(folders, "\\Junk", names.junk)};
}

std::string modifiedUtf7(std::string_view utf8) {
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    std::string result;
    QByteArray shifted; // UTF-16 big-endian bytes waiting to be written in base64
    const auto flush = [&] {
        if (shifted.isEmpty()) {
            return;
        }
        // Trailing '=' is left out and '/' becomes ',', as modified base64 requires: "É" (U+00C9)
        // gives bytes 00 C9, base64 "AMk", written "&AMk-".
        QByteArray encoded = shifted.toBase64(QByteArray::OmitTrailingEquals);
        encoded.replace('/', ',');
        result += '&' + encoded.toStdString() + '-';
        shifted.clear();
    };
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // Printable ASCII is written directly, '&' as "&-"; any other unit, control characters
        // included, joins the shifted run.
        if (unit >= 0x20 && unit <= 0x7E) {
            // The pending run is closed first so that the direct character comes after its "-".
            flush();
            result += unit == '&' ? std::string("&-") : std::string(1, char(unit));
        } else {
            // QString holds UTF-16, so a character beyond the BMP arrives as two surrogate units
            // that land in the same run.
            shifted.append(char(unit >> 8));
            shifted.append(char(unit & 0xFF));
        }
    }
    // Closes a run still open at the end of the name.
    flush();
    return result;
}

std::string folderArgument(const std::string& name) {
    const std::optional<std::string> quoted = imapQuoted(name);
    if (!quoted) {
        // Ends the session as an unclear reply, with "mapnaam" as the reply text of the outcome.
        throw MailboxError(MailboxFailure::unclearReply, "mapnaam");
    }
    return *quoted;
}

} // namespace briefels
