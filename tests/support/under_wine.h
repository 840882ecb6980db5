#pragma once

namespace briefels::test {

// Whether this test program runs under wine rather than on Linux or a real
// Windows: some of Windows' answers wine cannot give (Schannel trusts any
// certificate there), so those cases are left out under wine alone.
bool underWine();

} // namespace briefels::test
