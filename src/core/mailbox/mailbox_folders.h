#pragma once

#include "mailbox/imap_session.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace briefels {

// What the server said it can do, after the log-in.
struct ImapCapabilities {
    bool move = false;         // UID MOVE (RFC 6851)
    bool uidPlus = false;      // UID EXPUNGE and COPYUID (RFC 4315)
    bool specialUse = false;   // \Sent, \Trash, \Junk (RFC 6154)
    bool listExtended = false; // LIST … RETURN (…) (RFC 5258)
};

ImapCapabilities readCapabilities(const ImapResult& capability);

// The names the provider gives its folders, for a server that marks none:
// "Sent Items", "[Gmail]/Verzonden berichten"; in UTF-8, tried in order.
struct FolderNames {
    std::vector<std::string> sent;
    std::vector<std::string> trash;
    std::vector<std::string> junk;
};

// The folders the work needs, by their names on the server (modified UTF-7,
// as LIST gave them): the one marked with the attribute, else the first of
// the given names that the server has. Absent when there is neither.
struct MailboxFolders {
    std::optional<std::string> sent;
    std::optional<std::string> trash;
    std::optional<std::string> junk;
};

// Lists the folders (with their special-use attributes where offered) and
// picks the three.
MailboxFolders findFolders(ImapSession& session, const ImapCapabilities& capabilities,
                           const FolderNames& names);

// A UTF-8 folder name as IMAP writes it (RFC 3501 5.1.3): "Éléments envoyés"
// becomes "&AMk-l&AOk-ments envoy&AOk-s".
std::string modifiedUtf7(std::string_view utf8);

// The folder's name as an argument of a command, or a throw for one that
// cannot be sent as a quoted string.
std::string folderArgument(const std::string& name);

} // namespace briefels
