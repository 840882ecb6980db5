/*
 * Checks that a wish list survives being stored: each text is parsed with wensenUit, then written
 * back with wensenRegel (one line) and with wensenTekst (one wish per line) and parsed again, and
 * every parse must give the same wishes.
 */
#include "wish_list.h"

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Lines = std::vector<std::string>;

TEST(WishListTest, LinesAndStoredLinesGiveTheSameWishes) {
    const std::pair<std::string, Lines> cases[] = {
        {"", {}},
        {"boek\nsjaal", {"boek", "sjaal"}},
        {"  boek \r\n\n\t\nsjaal\n", {"boek", "sjaal"}}, // blanks and empty lines go
        {"boek | sjaal", {"boek", "sjaal"}},             // as the settings file keeps it
        {"boek |  | sjaal", {"boek", "sjaal"}},
        {"a|b en c | d\nZoë's €", {"a|b en c", "d", "Zoë's €"}},
    };
    for (const auto& [text, wensen] : cases) {
        EXPECT_EQ(wensenUit(text), wensen) << text;
        // Reading back the one-line form must keep a bar without blanks beside it inside its wish,
        // as "a|b en c" shows.
        EXPECT_EQ(wensenUit(wensenRegel(wensen)), wensen) << text;
        EXPECT_EQ(wensenUit(wensenTekst(wensen)), wensen) << text;
    }
    EXPECT_EQ(wensenRegel({"boek", "sjaal"}), "boek | sjaal");
    EXPECT_EQ(wensenTekst({"boek", "sjaal"}), "boek\nsjaal");
}

} // namespace
} // namespace briefels
