/*
 * Sends mail over SMTP with an OAuth bearer token and keeps the tokens for it: the access token in
 * memory only, the refresh token in a RefreshTokenStore. send picks the log-in mechanism and user
 * and fetches an access token through refresh when none is held. refresh runs the token request
 * through runBlocking and forgets the stored refresh token when the provider refuses it.
 */
#include "oauth/oauth_log_in.h"

#include "mail/blocking_call.h"
#include "oauth/oauth_session.h"

#include <utility>

namespace briefels {

namespace {

std::string signInAgainText(const OAuthProvider& provider) {
    return provider.name +
           " neemt de aanmelding van Briefels niet meer aan. Log opnieuw in via "
           "de website van " +
           provider.name + " (Instellingen > SMTP)";
}

SmtpOutcome tokenFailure(SmtpFailure failure, std::string text) {
    SmtpOutcome outcome;
    outcome.failure = failure;
    outcome.reply = std::move(text);
    return outcome;
}

} // namespace

OAuthLogIn::OAuthLogIn(OAuthProvider provider, std::string user,
                       std::unique_ptr<RefreshTokenStore> store)
    : provider_(std::move(provider)), user_(std::move(user)), store_(std::move(store)) {}

void OAuthLogIn::keep(const OAuthTokens& tokens) {
    accessToken_ = WipedText(tokens.accessToken);
    // A refresh answer without a new refresh token leaves the stored one in place.
    if (!tokens.refreshToken.empty()) {
        store_->store(tokens.refreshToken);
    }
}

void OAuthLogIn::keepIn(std::unique_ptr<RefreshTokenStore> store) {
    // The token is read from the old store and removed there before the new store takes it; an
    // empty token only clears the new store.
    const WipedText token = store_->load();
    store_->forget();
    store_ = std::move(store);
    if (token.empty()) {
        store_->forget();
    } else {
        store_->store(token.text());
    }
}

bool OAuthLogIn::signedIn() {
    return !accessToken_.empty() || !store_->load().empty();
}

OAuthResult OAuthLogIn::refresh(const SmtpLimits& limits) {
    // The old access token is dropped first, so a failed refresh leaves none held.
    accessToken_.clear();
    const WipedText refreshToken = store_->load();
    if (refreshToken.empty()) {
        return {.failure = OAuthFailure::refused,
                .text =
                    "Log eerst in via de website van " + provider_.name + " (Instellingen > SMTP)",
                .tokens = {}};
    }
    OAuthResult result;
    // The provider's certificate is checked as the mail server's is.
    const TokenRequestOptions options{.limit = tokenRequestLimit, .trustFile = limits.trustFile};
    runBlocking([&] { result = refreshOAuthTokens(provider_, refreshToken.text(), options); });
    if (result.ok()) {
        keep(result.tokens);
    } else if (result.failure == OAuthFailure::refused) {
        // A refused refresh token is forgotten, and the provider's text gives way to the advice to
        // sign in again.
        store_->forget();
        result.text = signInAgainText(provider_);
    }
    return result;
}

SmtpOutcome OAuthLogIn::send(SmtpConfig config, const MailMessage& message) {
    config.logIn = provider_.mechanism == BearerMechanism::Xoauth2 ? SmtpLogIn::Xoauth2
                                                                   : SmtpLogIn::OAuthBearer;
    config.credentials.userName = user_;
    bool refreshed = false;
    // With a token held that the server refuses: clear it, refresh, send again; a second refusal
    // clears it and breaks out, since refreshed is set. With no token held: refresh, send, and
    // break on a refusal. At most two sessions per call.
    for (;;) {
        if (accessToken_.empty()) {
            if (refreshed) {
                break;
            }
            const OAuthResult fresh = refresh(config.limits);
            refreshed = true;
            if (!fresh.ok()) {
                return tokenFailure(fresh.failure == OAuthFailure::refused
                                        ? SmtpFailure::signInNeeded
                                        : SmtpFailure::noAccessToken,
                                    fresh.text);
            }
        }
        config.credentials.secret = accessToken_;
        SmtpOutcome outcome = sendMail(config, message);
        if (outcome.failure != SmtpFailure::logInRefused) {
            return outcome;
        }
        accessToken_.clear();
    }
    // A token fresh from the provider that the server refuses all the same:
    // most likely one of another account than this address.
    return tokenFailure(SmtpFailure::signInNeeded, signInAgainText(provider_));
}

} // namespace briefels
