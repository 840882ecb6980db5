#include "exception.h"
#include "files/input_file.h"
#include "message_recorder.h"
#include "temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

namespace briefels {
namespace {

class InputFileTest : public ::testing::Test {
protected:
    // Every line a caller reading until Eof gets from a file holding these bytes.
    std::vector<std::string> linesOf(const std::string& bytes) {
        const std::string name = dir.file("sjabloon.txt");
        test::writeFile(name, bytes);
        IFILE reader(name);
        std::vector<std::string> lines;
        while (!reader.Eof()) {
            lines.push_back(reader.ReadLine());
        }
        return lines;
    }

    test::TempDir dir;
    test::MessageRecorder messages;
};

using Lines = std::vector<std::string>;

std::string repeat(const std::string& text, std::size_t times) {
    std::string result;
    for (std::size_t i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

TEST_F(InputFileTest, LineCountsFollowTheLineEnds) {
    struct Case {
        std::string bytes;
        Lines expected;
    };
    const std::string max(256, 'x');
    const std::string longer = std::string(256, 'a') + std::string(256, 'b') + "cd";
    const Case cases[] = {
        {"", {""}},
        {"a\nb\n", {"a", "b", ""}},
        {"a\nb", {"a", "b"}},
        {"\n", {"", ""}},
        {"a\r\nb\r\n", {"a", "b", ""}}, // CR LF reads like LF
        {"a\rb\r\n", {"a\rb", ""}},     // a lone CR is part of the line
        {"a\r", {"a\r"}},
        {max + "\nnext", {max, "next"}}, // exactly 256 characters stay one line
        {max + "\r\nnext", {max, "next"}},
        {max, {max}},
        {longer + "\nz", {std::string(256, 'a'), std::string(256, 'b'), "cd", "z"}},
        {"Zoë trekt {briefel}\n", {"Zoë trekt {briefel}", ""}},
        // A long line is cut between characters: 85 × "ëa" is 255 bytes.
        {repeat("ëa", 334), {repeat("ëa", 85), repeat("ëa", 85), repeat("ëa", 85), repeat("ëa", 79)}},
        {"a" + repeat("ë", 200) + "\n", {"a" + repeat("ë", 127), repeat("ë", 73), ""}},
        {"Ren\xE9 \x80 15\r\n", {"René € 15", ""}}, // not UTF-8: Windows-1252
        {"\xEF\xBB\xBF{naam}", {"{naam}"}},       // the byte-order mark goes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(linesOf(c.bytes), c.expected) << testing::PrintToString(c.bytes);
    }
    EXPECT_TRUE(messages.entries().empty());
}

TEST_F(InputFileTest, TheWholeTextIsReadAsTheReaderReadsItsLines) {
    const std::string name = dir.file("sjabloon.txt");
    test::writeFile(name, "Beste {naam},\r\nJij koopt voor \x80 15\r\n");
    EXPECT_EQ(readTemplateText(name), "Beste {naam},\r\nJij koopt voor € 15\r\n");
    try {
        readTemplateText(dir.path().string());
        FAIL() << "read a folder";
    } catch (const Exception& error) {
        EXPECT_EQ(error.what(), "Kan bestand " + dir.path().string() + " niet openen voor lezen");
    }
    EXPECT_TRUE(messages.entries().empty()); // the caller shows what went wrong
}

TEST_F(InputFileTest, ReadingAfterTheEndIsRefused) {
    const std::string name = dir.file("leeg.txt");
    test::writeFile(name, "");
    IFILE reader(name);
    EXPECT_FALSE(reader.Eof()); // the end is only found by reading
    EXPECT_EQ(reader.ReadLine(), "");
    ASSERT_TRUE(reader.Eof());
    const std::string text = "Leespoging na bestandseinde " + name;
    try {
        reader.ReadLine();
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.what(), text);
    }
    EXPECT_EQ(messages.texts(), Lines{text});
}

TEST_F(InputFileTest, OnlyARegularFileIsOpenedAndTheBoxNamesIt) {
#ifdef _WIN32
    // Windows' devices: any folder holds them, whatever the extension.
    const std::vector<std::string> odd = {"CON", "NUL", dir.file("nul.txt"), dir.file("COM1")};
#else
    ASSERT_EQ(mkfifo(dir.file("fifo.txt").c_str(), 0600), 0); // no writer: must not wait
    const std::vector<std::string> odd = {dir.file("fifo.txt"), "/dev/null", "/dev/zero"};
#endif
    std::vector<std::string> names = {dir.file("ontbreekt.txt"), dir.path().string()};
    names.insert(names.end(), odd.begin(), odd.end());
    for (const std::string& name : names) {
        messages.clear();
        try {
            IFILE reader(name);
            FAIL() << "opened " << name;
        } catch (const Exception& error) {
            EXPECT_STREQ(error.what(), "Kan invoerbestand niet lezen");
        }
        EXPECT_EQ(messages.texts(), Lines{"Kan bestand " + name + " niet openen voor lezen"});
    }
}

// A template is a page of text: a file past 1 MB is refused before it is
// read, one that is no text when it is; either shows why and raises the
// reader's error. Exactly 1 MB, and UTF-16 without a byte-order mark, are text.
TEST_F(InputFileTest, AFileThatCannotBeATemplateIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* shown; // after "Bestand <file> "; none: read as text
    };
    std::string utf16;
    for (const char c : std::string("Dag {naam}")) {
        utf16 += {c, '\0'};
    }
    const Case cases[] = {
        {"1 MB and a byte", std::string(maxTemplateSize + 1, 'a'),
         "is te groot voor een sjabloon (meer dan 1 MB)"},
        {"zero bytes", std::string("Dag {naam}\0\x01\x02\0\0\0\xFF", 17), "is geen tekstbestand"},
        {"exactly 1 MB", std::string(maxTemplateSize, 'a'), nullptr},
        {"UTF-16 without a mark", utf16, nullptr},
    };
    const std::string name = dir.file("sjabloon.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(name, c.bytes);
        messages.clear();
        if (c.shown == nullptr) {
            EXPECT_FALSE(readTemplateText(name).empty());
            IFILE reader(name);
            EXPECT_FALSE(reader.ReadLine().empty());
            EXPECT_TRUE(messages.entries().empty());
            continue;
        }
        const std::string shown = "Bestand " + name + " " + c.shown;
        try {
            readTemplateText(name);
            FAIL() << "read it";
        } catch (const InputFileError& error) {
            EXPECT_EQ(error.what(), shown);
        }
        try {
            IFILE reader(name);
            reader.ReadLine();
            FAIL() << "read it";
        } catch (const ReadError&) {
            FAIL() << "a read error would fail one message and let the run go on";
        } catch (const InputFileError& error) {
            EXPECT_STREQ(error.what(), "Kan invoerbestand niet lezen");
        }
        EXPECT_EQ(messages.texts(), Lines{shown});
    }
    EXPECT_EQ(linesOf(utf16), Lines{"Dag {naam}"});
}

TEST_F(InputFileTest, AnEmptyNameIsRefused) {
    EXPECT_THROW(IFILE reader(""), Exception);
    EXPECT_EQ(messages.texts(), Lines{"Ontbrekende naam voor invoerbestand"});
}

} // namespace
} // namespace briefels
