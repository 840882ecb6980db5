#pragma once

#include <string>
#include <string_view>

namespace briefels {

// A body part's bytes as its Content-Transfer-Encoding gives them:
// base64 and quoted-printable decoded, anything else as it is. Bytes that
// do not decode are dropped; a part cut short decodes as far as it goes.
std::string decodedPart(std::string_view bytes, std::string_view encoding);

} // namespace briefels
