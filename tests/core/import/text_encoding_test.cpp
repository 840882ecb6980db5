/*
 * Checks that decodeTextFile turns a file's raw bytes into UTF-8 whether they hold UTF-8 with or
 * without a byte order mark, Windows-1252 or UTF-16 in either byte order, and that empty input
 * stays empty.
 */
#include "import/text_encoding.h"

#include <string>

#include <gtest/gtest.h>

namespace briefels {
namespace {

TEST(DecodeTextFileTest, GivesUtf8WhateverTheFileWasWrittenIn) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // A UTF-8 mark before bytes that are not valid UTF-8 still falls back to Windows-1252. The
    // UTF-16 cases give an explicit length because their bytes contain zeros.
    const Case cases[] = {
        {"Utf8", "Zoë €", "Zoë €"},
        {"Utf8WithByteOrderMark", "\xEF\xBB\xBFZoë", "Zoë"},
        {"Windows1252", "Chlo\xE9 \x80 \x93ja\x94", "Chloé € “ja”"},
        {"Windows1252AfterAUtf8Mark",
         "\xEF\xBB\xBF"
         "Ren\xE9",
         "René"},
        {"Utf16LittleEndian", std::string("\xFF\xFEZ\0o\0\xEB\0", 8), "Zoë"},
        {"Utf16BigEndian", std::string("\xFE\xFF\0Z\0o\0\xEB \xAC", 10), "Zoë€"},
        {"Empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeTextFile(c.bytes), c.text) << c.name;
    }
}

TEST(DecodeTextFileTest, UnassignedWindows1252BytesSurviveAsCharacters) {
    // A byte Windows-1252 leaves unassigned becomes the code point of the same number, two bytes
    // in UTF-8, so nothing is lost and the text stays valid.
    const std::string text = windows1252ToUtf8("a\x81z");
    EXPECT_TRUE(isValidUtf8(text));
    EXPECT_EQ(text, "a\xC2\x81z");
}

} // namespace
} // namespace briefels
