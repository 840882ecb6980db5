#pragma once

#include <memory>
#include <string>

namespace briefels::test {

// Postfix submission with Dovecot's oauth2 passdb on free loopback ports, for
// as long as the object lives (postfix_dovecot.py): STARTTLS, then AUTH PLAIN,
// LOGIN, XOAUTH2 or OAUTHBEARER; tokens are checked at introspectionUrl.
// Postfix relays what it takes to relayPort. Needs root and Debian's postfix
// and dovecot-core; available() says whether this machine has them.
class PostfixDovecotServer final {
public:
    static bool available();

    PostfixDovecotServer(int relayPort, const std::string& introspectionUrl,
                         const std::string& user, const std::string& password);
    ~PostfixDovecotServer();
    PostfixDovecotServer(const PostfixDovecotServer&) = delete;
    PostfixDovecotServer& operator=(const PostfixDovecotServer&) = delete;

    int port() const { return port_; }
    const std::string& trustFile() const { return trustFile_; }

private:
    class Process;

    std::unique_ptr<Process> process_;
    int port_ = 0;
    std::string trustFile_;
};

} // namespace briefels::test
