#pragma once

#include <memory>
#include <string>
#include <vector>

namespace briefels::test {

// An account with a mailbox in Dovecot; its address is its user name.
struct MailUser {
    std::string address; // at example.org
    std::string password;
};

struct PostfixDovecotOptions {
    // Where Postfix relays mail for other domains than example.org; 0: nowhere.
    int relayPort = 0;
    // Mail for example.org goes into the users' mailboxes; false: relayed too.
    bool deliverLocally = true;
    // Where Dovecot checks XOAUTH2 and OAUTHBEARER tokens; empty: passwords only.
    std::string introspectionUrl;
    std::vector<MailUser> users;
    // Postfix files a copy of everything a user sends in this folder of his,
    // as Gmail does in Sent; a name without blanks. Empty: no copies.
    std::string copySent;
    // The mailboxes besides INBOX, as "Name" or "Name:\Attribute".
    std::vector<std::string> folders = {"Sent:\\Sent", "Trash:\\Trash", "Junk:\\Junk"};
    // What Dovecot's IMAP says it offers, in place of its own list; empty: its own.
    std::string imapCapability;
};

// One message in a folder, as another mail program sees it.
struct FolderEntry {
    int uid = 0;
    std::string flags;
    std::string messageId;
};

// Debian's Postfix and Dovecot 2.3 on free loopback ports, for as long as the
// object lives (postfix_dovecot.py): Postfix submission with STARTTLS and
// AUTH PLAIN, LOGIN, XOAUTH2 or OAUTHBEARER, Dovecot's IMAP with STARTTLS and
// with TLS from the start, the users' mailboxes, real delivery reports.
// They run from the unpacked packages of scripts/mail-server-cache; needs
// root. available() says whether they can run here, unavailableReason() why not.
class PostfixDovecotServer final {
public:
    static bool available();
    static std::string unavailableReason();

    // Only relays what it takes to relayPort: one account with a password,
    // tokens checked at introspectionUrl.
    PostfixDovecotServer(int relayPort, const std::string& introspectionUrl,
                         const std::string& user, const std::string& password);
    explicit PostfixDovecotServer(const PostfixDovecotOptions& options);
    ~PostfixDovecotServer();
    PostfixDovecotServer(const PostfixDovecotServer&) = delete;
    PostfixDovecotServer& operator=(const PostfixDovecotServer&) = delete;

    int port() const { return port_; } // submission
    int imapPort() const { return imapPort_; }
    int imapsPort() const { return imapsPort_; }
    const std::string& trustFile() const { return trustFile_; }

    // Another program's SMTP session through Postfix submission, with the MAIL
    // and RCPT parameters given ("RET=HDRS", "NOTIFY=FAILURE", …); throws
    // when the message is not taken.
    void submit(const MailUser& user, const std::string& to, const std::string& message,
                const std::vector<std::string>& mailOptions = {},
                const std::vector<std::string>& rcptOptions = {}) const;
    // Puts the message into the user's folder, as another mail program would.
    void append(const MailUser& user, const std::string& folder, const std::string& message) const;
    // The folder's messages, after waiting at most seconds for at least
    // that many to arrive.
    std::vector<FolderEntry> folder(const MailUser& user, const std::string& name,
                                    std::size_t waitFor = 0, double seconds = 20) const;
    // One message of the folder as it is stored.
    std::string raw(const MailUser& user, const std::string& folder, int uid) const;

private:
    class Process;

    std::unique_ptr<Process> process_;
    int port_ = 0;
    int imapPort_ = 0;
    int imapsPort_ = 0;
    std::string trustFile_;
};

} // namespace briefels::test
