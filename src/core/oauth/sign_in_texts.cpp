/*
 * Builds the Dutch status lines of the SMTP dialog's provider sign-in. signInStateText checks in a
 * fixed order: first an unregistered provider, then an empty account, and only then whether the
 * user is signed in. signInWaitingText adds the count of signInLimit to its text.
 */
#include "oauth/sign_in_texts.h"

#include "oauth/oauth_session.h"

namespace briefels {

std::string signInStateText(const OAuthProvider& provider, const std::string& account,
                            bool signedIn) {
    if (!provider.registered()) {
        return unregisteredProviderText(provider);
    }
    if (account.empty()) {
        return "Vul eerst uw e-mailadres bij " + provider.name +
               " in als Antwoordadres: met dat adres logt u in.";
    }
    if (signedIn) {
        return "Ingelogd bij " + provider.name + " als " + account + ".";
    }
    return "Nog niet ingelogd. Kies Inloggen\u2026 en log op de website van " + provider.name +
           " in als " + account + ".";
}

std::string signInWaitingText(const OAuthProvider& provider) {
    return "Log in op de website van " + provider.name + " die in uw browser is geopend. " +
           "Briefels wacht hoogstens " + std::to_string(signInLimit.count()) + " minuten.";
}

} // namespace briefels
