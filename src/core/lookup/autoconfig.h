#pragma once

#include "lookup/found_settings.h"

#include <optional>
#include <string>

namespace briefels {

// What no user sets: tests trust their own certificate and send the request
// for autoconfig.<domain> to a server on this computer.
struct AutoconfigOptions {
    std::string trustFile;  // certificates trusted besides the system's store
    std::string connectTo;  // libcurl's "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT"
    int timeoutSeconds = 10; // for the whole fetch
};

// The address of a domain's client-autoconfiguration file.
std::string autoconfigUrl(const std::string& domain);

// Fetches the domain's autoconfiguration file over HTTPS only, redirects
// included, and gives its text; nothing when there is none, it is too large,
// or it did not come in time.
std::optional<std::string> fetchAutoconfig(const std::string& domain,
                                           const AutoconfigOptions& options = {});

// The first SMTP server of an autoconfiguration file (config-v1.1.xml) that
// uses TLS; nothing when the file has none or is not such a file.
std::optional<FoundSettings> parseAutoconfig(const std::string& xml);

} // namespace briefels
