#pragma once

#include "lookup/found_settings.h"

#include <optional>
#include <string>

namespace briefels {

// Which way of logging in the provider of this address (or else of this
// server) needs, as a short sentence; empty for a provider we do not know.
std::string loginAdvice(const std::string& address, const std::string& server);

// What a search for the settings of this address found, or that it found nothing.
std::string lookupOutcomeText(const std::string& address,
                              const std::optional<FoundSettings>& found);

// Asked before a server outside the address's domain is proposed:
// "De server smtp.attacker.example hoort niet bij familie-jansen.nl. Toch gebruiken?"
std::string foreignServerQuestion(const std::string& address, const FoundSettings& found);

// When the user would not have that server.
std::string foreignServerDeclinedText(const FoundSettings& found);

} // namespace briefels
