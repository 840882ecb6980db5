#pragma once

#include "draw/exclusions.h"
#include "draw/random_generator.h"
#include "files/app_files.h"
#include "files/settings.h"
#include "mail/smtp_transport.h"
#include "oauth/oauth_log_in.h"
#include "oauth/oauth_provider.h"
#include "participant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace briefels {

// The state shared by the windows for the whole run: the participants, the
// working list, the exclusions, the settings in memory and the draw's
// generator. One object, owned by the program and handed to every window.
struct AppState {
    explicit AppState(AppFiles appFiles);
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    const AppFiles files;
    DeelnemerLijst deelnemerLijst;
    DeelnemerLijst werkLijst; // the draw's shuffled copy and the editor's buffer
    int deelnemersAantal = 0;
    UitsluitingLijst uitsluitingen; // couples who must not draw each other
    Settings settings;
    SmtpLimits smtpLimits; // the program's; tests shorten them and trust their own server
    // The providers to sign in at, with this copy's registrations; tests put their own.
    std::vector<OAuthProvider> oauthProviders = builtInOAuthProviders();
    // The stored sign-in, made at its first use (oauth/stored_sign_in.*).
    mutable std::unique_ptr<OAuthLogIn> oauthLogIn;
    std::size_t briefelsVerstuurd = 0; // lot messages of the current draw that went out

    RandomGenerator random;
    // The seed of a draw: the calendar time in whole seconds. Tests replay fixed seeds.
    std::function<std::uint32_t()> drawSeed;
};

} // namespace briefels
