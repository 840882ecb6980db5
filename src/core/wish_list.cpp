/*
 * Parses wish text into a list and joins a list back, either onto one stored line with the " | "
 * separator or into newline-separated lines. wensenUit cuts at whichever comes first, a newline or
 * the separator, so both forms parse the same way.
 */
#include "wish_list.h"

#include "text_helpers.h"

namespace briefels {

namespace {

std::string joined(const Verlanglijstje& wensen, std::string_view separator) {
    std::string text;
    for (const std::string& wens : wensen) {
        if (!text.empty()) {
            text += separator;
        }
        text += wens;
    }
    return text;
}

} // namespace

Verlanglijstje wensenUit(std::string_view text) {
    Verlanglijstje wensen;
    while (!text.empty()) {
        const std::size_t feed = text.find('\n');
        const std::size_t separator = text.find(wensenScheiding);
        const std::size_t end = std::min(feed, separator);
        std::string wens = Trim(text.substr(0, end));
        if (!wens.empty()) {
            wensen.push_back(std::move(wens));
        }
        if (end == std::string_view::npos) {
            break;
        }
        // Skips one byte after a newline or the separator's three bytes: for "boek | sjaal" the
        // end is 4, so 7 bytes go and "sjaal" is left for the next round.
        text.remove_prefix(end + (end == feed ? 1 : wensenScheiding.size()));
    }
    return wensen;
}

std::string wensenRegel(const Verlanglijstje& wensen) {
    return joined(wensen, wensenScheiding);
}

std::string wensenTekst(const Verlanglijstje& wensen) {
    return joined(wensen, "\n");
}

} // namespace briefels
