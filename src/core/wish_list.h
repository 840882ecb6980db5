#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace briefels {

// A participant's wish list: a few lines, kept in the settings file on one
// line as "boek | sjaal". The separator " | " therefore ends a wish: typed
// inside a line it splits that line in two.
using Verlanglijstje = std::vector<std::string>;

inline constexpr std::string_view wensenScheiding = " | ";

// The wishes in a text of lines or a stored line, each trimmed; empty ones go.
Verlanglijstje wensenUit(std::string_view text);

// The list on one line, as the settings file keeps it.
std::string wensenRegel(const Verlanglijstje& wensen);

// The list as lines of text, as a field shows it.
std::string wensenTekst(const Verlanglijstje& wensen);

} // namespace briefels
