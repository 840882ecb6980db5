#pragma once

namespace briefels::test {

// The one QCoreApplication of a test program, made on first use: the keyring
// answers through its event loop.
void useCoreApplication();

} // namespace briefels::test
