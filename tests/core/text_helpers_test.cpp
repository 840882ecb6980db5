/*
 * Checks four text helpers by example: Trim on control characters and blanks, StrToIntDef on whole
 * numbers with a fallback, AnsiUpperCase on UTF-8 and invalid bytes, and ChangeFileExt on the last
 * path element's extension.
 */
#include "text_helpers.h"

#include <gtest/gtest.h>

namespace briefels {
namespace {

TEST(TrimTest, RemovesControlCharactersAndBlanksAtBothEndsOnly) {
    EXPECT_EQ(Trim(" \t\r\n Jan  de Vries \x01\x1f "), "Jan  de Vries");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Trim(""), "");
    // Bytes of UTF-8 characters are above 32 and stay.
    EXPECT_EQ(Trim(" Zoë "), "Zoë");
}

TEST(StrToIntDefTest, TakesWholeNumbersOnly) {
    struct Case {
        const char* text;
        int expected;
    };
    // 99 is the fallback: only leading blanks, one sign and digits that fit an int parse, so "25 "
    // fails; "2147483648" is INT_MAX plus one, and INT_MIN is written as -2147483647 - 1 because
    // 2147483648 alone does not fit an int literal.
    const Case cases[] = {
        {"25", 25},         {"0", 0},
        {"-7", -7},         {"+465", 465},
        {"  587", 587},     {"", 99},
        {"abc", 99},        {"25abc", 99},
        {"25 ", 99},        {"2147483647", 2147483647},
        {"2147483648", 99}, {"-2147483648", -2147483647 - 1},
        {"+-1", 99},        {"1.5", 99},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrToIntDef(c.text, 99), c.expected) << '"' << c.text << '"';
    }
}

TEST(AnsiUpperCaseTest, IsUnicodeAware) {
    EXPECT_EQ(AnsiUpperCase("zoë"), "ZOË");
    EXPECT_EQ(AnsiUpperCase("{naam}"), "{NAAM}");
    // Æ and ø turn into capitals, and "ij" is uppercased as two letters.
    EXPECT_EQ(AnsiUpperCase("Ærøskøbing ijs"), "ÆRØSKØBING IJS");
}

TEST(AnsiUpperCaseTest, KeepsEveryByteOfInvalidUtf8) {
    EXPECT_EQ(AnsiUpperCase("ab\xff"
                            "c"),
              "AB\xff"
              "C");
}

TEST(ChangeFileExtTest, ReplacesOrAppendsTheExtensionOfTheLastElement) {
    EXPECT_EQ(ChangeFileExt("/opt/briefels/briefels.exe", ".ini"), "/opt/briefels/briefels.ini");
    EXPECT_EQ(ChangeFileExt("/opt/briefels/briefels", ".log"), "/opt/briefels/briefels.log");
    // The dot in the folder name "v1.2" is not taken as an extension.
    EXPECT_EQ(ChangeFileExt("/opt/v1.2/briefels", ".txt"), "/opt/v1.2/briefels.txt");
    // Only the last extension is replaced.
    EXPECT_EQ(ChangeFileExt("briefels.tar.gz", ".ini"), "briefels.tar.ini");
}

} // namespace
} // namespace briefels
