#pragma once

#include "oauth/oauth_provider.h"

#include <memory>
#include <string>
#include <vector>

namespace briefels::test {

// A provider's authorization server on a free loopback port for as long as
// the object lives: oauth_test_server.py. It reports events ("AUTHORIZE
// approve", "TOKEN refresh ok", "INTROSPECT sint") before it answers.
class OAuthTestServer final {
public:
    enum class TokenEndpoint {
        http,  // http://127.0.0.1:<port>/token, as a provider of one's own may have it
        https, // https://localhost:<port>/token, with a certificate of its own (trustFile)
    };

    // Issues tokens for user; the provider's client secret is checked when set.
    explicit OAuthTestServer(const std::string& user = "sint@example.org",
                             const std::string& clientSecret = {},
                             TokenEndpoint tokenEndpoint = TokenEndpoint::http);
    ~OAuthTestServer();
    OAuthTestServer(const OAuthTestServer&) = delete;
    OAuthTestServer& operator=(const OAuthTestServer&) = delete;

    int port() const { return port_; }
    // A registered provider whose endpoints are this server.
    const OAuthProvider& provider() const { return provider_; }
    std::string introspectionUrl() const;
    // The certificate of the https token endpoint; empty for http.
    std::string trustFile() const;

    // "browser deny", "user anna@example.org", "expire", "revoke",
    // "keep-refresh": done once this returns.
    void command(const std::string& line);
    // The events so far, in order.
    const std::vector<std::string>& events();
    std::size_t count(const std::string& event);

private:
    class Process;

    void readAvailable();

    std::unique_ptr<Process> process_;
    int port_ = 0;
    OAuthProvider provider_;
    std::string trustFile_;
    std::vector<std::string> events_;
};

} // namespace briefels::test
