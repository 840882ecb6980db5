/*
 * Reads the user's own providers from the [OAuth] section. definitions groups the section's keys
 * by id, skipping built-in ids and noting keys whose field is unknown. readDefinition then reads
 * and checks each id's fields, gathering every problem into one Dutch fault sentence. A broken
 * definition is still returned with its fault, so its sign-in can say what is wrong. Ids and field
 * names match without regard to ASCII case.
 */
#include "oauth/own_provider.h"

#include "files/ini_file.h"
#include "oauth/endpoint_url.h"
#include "text_helpers.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace briefels {

namespace {

constexpr std::string_view section = "OAuth";

constexpr std::array<std::string_view, 9> knownFields = {
    "Naam",         "AuthorizationUrl", "TokenUrl",  "Scope",    "ClientId",
    "ClientSecret", "SmtpHosts",        "Mechanism", "Redirect",
};

bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Only ASCII letters are folded; no locale is involved.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

struct Definition {
    std::string id;
    std::vector<std::string> unknownKeys;
};

// The ids of [OAuth] that are not built in, in file order, with the keys of
// each that no provider has. "<id>.<field>": the id may hold dots itself.
std::vector<Definition> definitions(const INIFILE& ini, const std::vector<OAuthProvider>& builtIn) {
    std::vector<Definition> found;
    for (const std::string& key : ini.ReadKeys(std::string(section))) {
        // The last dot splits the key, so "mail.example.ClientId" gives id "mail.example" and
        // field "ClientId". Keys with no dot, or starting with one, are ignored, and "x." gives an
        // empty, unknown field.
        const std::size_t dot = key.rfind('.');
        if (dot == std::string::npos || dot == 0) {
            continue;
        }
        const std::string id = key.substr(0, dot);
        const std::string_view field = std::string_view(key).substr(dot + 1);
        // Built-in ids are left to readOAuthProviders, even when spelt in another case.
        if (std::any_of(builtIn.begin(), builtIn.end(),
                        [&](const OAuthProvider& p) { return sameName(p.id, id); })) {
            continue;
        }
        // Ids that differ only in case merge under the first spelling seen, which readDefinition
        // then uses to read every field.
        auto definition = std::find_if(found.begin(), found.end(),
                                       [&](const Definition& d) { return sameName(d.id, id); });
        if (definition == found.end()) {
            definition = found.insert(found.end(), Definition{id, {}});
        }
        // An unknown field still creates the definition, so a lone misspelt key yields a provider
        // whose fault names that key.
        if (std::none_of(knownFields.begin(), knownFields.end(),
                         [&](std::string_view known) { return sameName(known, field); })) {
            definition->unknownKeys.push_back(key);
        }
    }
    return found;
}

std::vector<std::string> commaList(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // The <= lets the text after the last comma be read. "a,,b" gives "a" and "b", and "" gives no
    // items, since empty items are dropped.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        std::string item = Trim(text.substr(start, comma - start));
        if (!item.empty()) {
            items.push_back(std::move(item));
        }
        start = comma + 1;
    }
    return items;
}

std::string upperAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    return text;
}

OAuthProvider readDefinition(const INIFILE& ini, const Definition& definition) {
    const std::string& id = definition.id;
    const auto value = [&](std::string_view field) {
        return ini.ReadString(std::string(section), id + "." + std::string(field), "");
    };
    std::vector<std::string> faults;
    // No key sets smtpPort, so every own provider keeps the default 587.
    OAuthProvider provider;
    provider.id = id;
    provider.name = value("Naam").empty() ? id : value("Naam");
    provider.authorizationUrl = value("AuthorizationUrl");
    provider.tokenUrl = value("TokenUrl");
    // Each address gets at most one fault: missing, or rejected by allowedEndpoint.
    for (const auto& [url, field] : {std::pair{provider.authorizationUrl, "AuthorizationUrl"},
                                     std::pair{provider.tokenUrl, "TokenUrl"}}) {
        if (url.empty()) {
            faults.push_back(id + "." + field + " ontbreekt");
        } else if (!allowedEndpoint(url)) {
            faults.push_back(id + "." + field +
                             " moet met https:// beginnen (http:// alleen naar deze computer)");
        }
    }
    provider.scope = value("Scope");
    provider.clientId = value("ClientId");
    provider.clientSecret = value("ClientSecret");
    if (provider.clientId.empty()) {
        faults.push_back(id + ".ClientId ontbreekt");
    }
    provider.smtpHosts = commaList(value("SmtpHosts"));
    if (provider.smtpHosts.empty()) {
        faults.push_back(id + ".SmtpHosts ontbreekt");
    }
    // Upper-cased so the mechanism matches in any case; empty keeps the struct default, XOAUTH2.
    const std::string mechanism = upperAscii(value("Mechanism"));
    if (mechanism == "OAUTHBEARER") {
        provider.mechanism = BearerMechanism::OAuthBearer;
    } else if (!mechanism.empty() && mechanism != "XOAUTH2") {
        faults.push_back(id + ".Mechanism moet XOAUTH2 of OAUTHBEARER zijn");
    }
    const std::string redirect = value("Redirect");
    if (sameName(redirect, "localhost")) {
        provider.redirect = RedirectRule::localhost;
    } else if (!redirect.empty() && redirect != "127.0.0.1") {
        faults.push_back(id + ".Redirect moet 127.0.0.1 of localhost zijn");
    }
    for (const std::string& key : definition.unknownKeys) {
        faults.push_back(key + " is geen sleutel van een provider");
    }
    // Faults are joined with "; " in the order found, after the prefix, and end in a full stop.
    if (!faults.empty()) {
        std::string text = "De provider \"" + id + "\" in briefels.ini werkt niet: ";
        for (std::size_t i = 0; i < faults.size(); ++i) {
            text += (i == 0 ? "" : "; ") + faults[i];
        }
        provider.fault = text + ".";
    }
    return provider;
}

} // namespace

std::vector<OAuthProvider> readOwnOAuthProviders(const INIFILE& ini,
                                                 const std::vector<OAuthProvider>& builtIn) {
    std::vector<OAuthProvider> providers;
    for (const Definition& definition : definitions(ini, builtIn)) {
        providers.push_back(readDefinition(ini, definition));
    }
    return providers;
}

} // namespace briefels
