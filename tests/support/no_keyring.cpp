// Linked into each Windows test program that has no keyring of its own: as on
// Linux, where no test sees the user's D-Bus session, no test reaches the
// user's Credential Manager. The program has no keyring, and keeps its
// secrets in the settings file.
#include "platform/keyring_call.h"

namespace {

const bool withoutKeyring = [] {
    briefels::setSystemKeyring(
        [](const briefels::KeyringRequest&, std::function<void(briefels::KeyringReply)> answer) {
            answer({});
        });
    return true;
}();

} // namespace
