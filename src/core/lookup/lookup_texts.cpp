/*
 * Builds the Dutch sentences the settings lookup shows the user, from the provider table and a
 * lookup's FoundSettings.
 */
#include "lookup/lookup_texts.h"

#include "lookup/mail_providers.h"

namespace briefels {

std::string loginAdvice(const std::string& address, const std::string& server) {
    // The address's domain is tried before the server, so the advice follows the address's
    // provider even when the server is another's.
    const MailProvider* provider = providerForAddress(address);
    if (provider == nullptr) {
        provider = providerForServer(server);
    }
    if (provider == nullptr) {
        return std::string();
    }
    const std::string name(provider->name);
    // For OAuth2 providers the text says whether an app password is also accepted; for the others,
    // whether one replaces the usual password.
    if (provider->login == LoginKind::OAuth2) {
        return provider->appPassword
                   ? name + ": inloggen via de website van de provider, of een app-wachtwoord "
                            "(zie Help)"
                   : name + " neemt geen wachtwoord aan: inloggen via de website van de provider";
    }
    if (provider->appPassword) {
        return name + ": een app-wachtwoord, niet uw gewone wachtwoord (zie Help)";
    }
    return name + ": uw gebruikersnaam en wachtwoord";
}

std::string lookupOutcomeText(const std::string& address,
                              const std::optional<FoundSettings>& found) {
    // An address without "@" has no domain, so the user is first asked to fill in the reply
    // address.
    const std::string domain = addressDomain(address);
    if (domain.empty()) {
        return "Vul eerst uw e-mailadres in bij Antwoordadres.";
    }
    if (!found) {
        return "Geen instellingen gevonden voor " + domain + "; de velden zijn niet veranderd.";
    }
    switch (found->source) {
    case SettingsSource::ProviderTable:
        return "Ingevuld uit de lijst van bekende providers.";
    case SettingsSource::DnsSrv:
        return "Ingevuld uit de DNS van " + domain + ".";
    case SettingsSource::Autoconfig:
        return "Ingevuld uit het instellingenbestand van " + domain + ".";
    }
    // Reached only for a source value outside the enumeration.
    return std::string();
}

std::string foreignServerQuestion(const std::string& address, const FoundSettings& found) {
    // An address without "@" leaves the domain empty in the sentence.
    return "De server " + found.server + " hoort niet bij " + addressDomain(address) +
           ". Toch gebruiken?";
}

std::string foreignServerDeclinedText(const FoundSettings& found) {
    return "De server " + found.server + " is niet overgenomen; de velden zijn niet veranderd.";
}

} // namespace briefels
