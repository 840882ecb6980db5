/*
 * Ties the one OAuthLogIn held in AppState to the account the SMTP settings name. That account is
 * the provider id and the trimmed reply address joined by a space, or empty when the settings do
 * not sign in through the provider. storedOAuthLogIn creates the sign-in on demand and again when
 * that account changes. keepSignIn, once the settings are stored, puts in a fresh sign-in or
 * forgets the old token.
 */
#include "oauth/stored_sign_in.h"

#include "app_state.h"
#include "text_helpers.h"

namespace briefels {

std::string oauthAccount(const std::string& providerId, const std::string& user) {
    return providerId + " " + user;
}

std::string oauthAccount(const Settings& settings) {
    return settings.smtpInloggenViaProvider
               ? oauthAccount(settings.smtpProvider, Trim(settings.smtpAntwoordadres))
               : std::string();
}

namespace {

std::string accountOf(const OAuthLogIn& logIn) {
    return oauthAccount(logIn.provider().id, logIn.user());
}

} // namespace

OAuthLogIn* storedOAuthLogIn(const AppState& state) {
    const Settings& settings = state.settings;
    const std::string account = oauthAccount(settings);
    if (account.empty()) {
        return nullptr;
    }
    // Accounts are compared as text, so a new provider or reply address replaces the stored
    // sign-in with a new one.
    if (!state.oauthLogIn || accountOf(*state.oauthLogIn) != account) {
        state.oauthLogIn = std::make_unique<OAuthLogIn>(
            signInProvider(state.oauthProviders, settings.smtpProvider, settings.smtpServernaam),
            Trim(settings.smtpAntwoordadres),
            std::make_unique<SettingsTokenStore>(state.files.settingsFile()));
    }
    return state.oauthLogIn.get();
}

void keepSignIn(AppState& state, const std::string& accountBefore,
                std::unique_ptr<OAuthLogIn> fresh) {
    const std::string account = oauthAccount(state.settings);
    if (fresh && !account.empty() && accountOf(*fresh) == account) {
        fresh->keepIn(std::make_unique<SettingsTokenStore>(state.files.settingsFile()));
        state.oauthLogIn = std::move(fresh);
    } else if (!accountBefore.empty() && accountBefore != account) {
        SettingsTokenStore(state.files.settingsFile()).forget();
        state.oauthLogIn.reset();
    }
}

} // namespace briefels
