#pragma once

#include "mail/mail_message.h"
#include "mail/smtp_transport.h"
#include "oauth/oauth_provider.h"
#include "oauth/oauth_tokens.h"
#include "oauth/token_store.h"

#include <memory>
#include <string>

namespace briefels {

// The user's sign-in at one provider, for SMTP: the access token of this run
// in memory only, the refresh token in its store. Used on the main thread;
// the network waits run on the worker thread.
class OAuthLogIn final {
public:
    OAuthLogIn(OAuthProvider provider, std::string user, std::unique_ptr<RefreshTokenStore> store);
    OAuthLogIn(const OAuthLogIn&) = delete;
    OAuthLogIn& operator=(const OAuthLogIn&) = delete;

    const OAuthProvider& provider() const { return provider_; }
    // The account: the address that logs in to SMTP.
    const std::string& user() const { return user_; }

    // Keeps what a sign-in or a refresh brought.
    void keep(const OAuthTokens& tokens);
    // Moves the refresh token into another store, which keeps it from now on.
    void keepIn(std::unique_ptr<RefreshTokenStore> store);
    // An access token or a refresh token is at hand (the provider may still refuse it).
    bool signedIn();

    // One session logged in with the access token (XOAUTH2 or OAUTHBEARER, as
    // the provider takes it). A refused token, mostly one that expired, is
    // refreshed once and the session tried again. A refused refresh, or a
    // fresh token refused too (another account's), fails as signInNeeded;
    // no token to be had for another reason as noAccessToken.
    SmtpOutcome send(SmtpConfig config, const MailMessage& message);

private:
    OAuthResult refresh(const SmtpLimits& limits);

    const OAuthProvider provider_;
    const std::string user_;
    std::unique_ptr<RefreshTokenStore> store_;
    WipedText accessToken_;
};

} // namespace briefels
