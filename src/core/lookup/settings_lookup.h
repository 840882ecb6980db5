#pragma once

#include "lookup/found_settings.h"
#include "lookup/srv_lookup.h"

#include <functional>
#include <optional>
#include <string>

namespace briefels {

// Where a lookup asks beyond the built-in table; tests put local ones in.
struct LookupServices {
    SrvResolver resolver = querySrvRecords;
    std::function<std::optional<std::string>(const std::string& domain)> autoconfig;
};

// The outgoing server for a reply address: from the table of providers, else
// from the domain's DNS SRV record for mail submission, else from its
// autoconfiguration file. Blocking network work: run it off the window thread.
std::optional<FoundSettings> lookUpSettings(const std::string& address,
                                            const LookupServices& services = {});

// Whether the user must confirm the server found before it is proposed: one
// that DNS or an autoconfiguration file names outside the address's own
// domain (and its subdomains), and that is no server of the table's
// providers. Nobody signs such an answer (RFC 6186, RFC 7817): a forged one
// would take the password to another server, which TLS checks against its
// own name.
bool isForeignServer(const std::string& address, const FoundSettings& found);

} // namespace briefels
