/*
 * Exercises INIFILE on real files in a temporary directory while a recorder captures the messages
 * it reports. Reads fall back to the given default when the file, section or key is missing, and
 * they create nothing. Writes keep every other line, comment and line ending where it was, and
 * they leave the file readable by its owner only. Section and key names match in any case. A
 * failed write or erase throws an Exception and records a message naming the key or section.
 */
#include "exception.h"
#include "ini_file.h"
#include "message_recorder.h"
#include "temp_dir.h"

#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// Each test gets its own temporary directory and message recorder, so neither files nor recorded
// messages carry over between tests.
class IniFileTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::MessageRecorder messages;
    // Declared after dir because members are initialised in declaration order and this uses dir.
    // The file itself does not exist until a test writes it.
    const std::string name = dir.file("briefels.ini");
};

TEST_F(IniFileTest, WithoutAFileEveryReadGivesItsDefaultAndCreatesNothing) {
    const INIFILE ini(name);
    EXPECT_EQ(ini.ReadString("Smtp", "Servernaam", "geen"), "geen");
    EXPECT_EQ(ini.ReadInteger("Smtp", "Poort", 25), 25);
    EXPECT_TRUE(ini.ReadBool("Debug", "Logging", true));
    EXPECT_FALSE(fs::exists(name));
    EXPECT_TRUE(messages.entries().empty());
}

TEST_F(IniFileTest, StoredTextsReadAsTheirTypes) {
    test::writeFile(name, "[Waarden]\n"
                          "twee=2\nminEen=-1\nnul=0\nwoord=ja\nleeg=\n"
                          "hex=0x1A\nhexGroot=0X1f\nkaal=0x\nrommel=25abc\nnegatief=-42\n"
                          "spaties=  587 \ntekst= met spaties \n");
    const INIFILE ini(name);
    struct BoolCase {
        const char* key;
        bool defaultValue;
        bool expected;
    };
    // Any nonzero number reads as true and 0 as false. Text that is no number, such as ja, and an
    // empty value give the default instead.
    for (const BoolCase& c : {BoolCase{"twee", false, true}, BoolCase{"minEen", false, true},
                              BoolCase{"nul", true, false}, BoolCase{"woord", true, true},
                              BoolCase{"woord", false, false}, BoolCase{"leeg", true, true}}) {
        EXPECT_EQ(ini.ReadBool("Waarden", c.key, c.defaultValue), c.expected) << c.key;
    }
    struct IntCase {
        const char* key;
        int expected;
    };
    // Hex is read with either 0x or 0X, so 0x1A gives 26 and 0X1f gives 31. A bare 0x, trailing
    // junk, an empty value and a missing key all give the default 7, while spaces around a number
    // are ignored.
    for (const IntCase& c : {IntCase{"hex", 26}, IntCase{"hexGroot", 31}, IntCase{"kaal", 7},
                             IntCase{"rommel", 7}, IntCase{"negatief", -42}, IntCase{"leeg", 7},
                             IntCase{"spaties", 587}, IntCase{"ontbreekt", 7}}) {
        EXPECT_EQ(ini.ReadInteger("Waarden", c.key, 7), c.expected) << c.key;
    }
    EXPECT_EQ(ini.ReadString("Waarden", "leeg", "standaard"), ""); // present but empty
    // ReadString keeps the spaces around a value that ReadInteger skipped.
    EXPECT_EQ(ini.ReadString("Waarden", "tekst", ""), " met spaties ");
}

TEST_F(IniFileTest, SectionAndKeyNamesIgnoreCase) {
    INIFILE ini(name);
    ini.WriteString("smtp", "servernaam", "mail.example.org");
    EXPECT_EQ(ini.ReadString("SMTP", "ServerNaam", ""), "mail.example.org");
    // This hits the same entry in another case. The section line keeps the spelling it was made
    // with, and the key line takes the spelling of this latest write.
    ini.WriteString("Smtp", "SERVERNAAM", "smtp.example.org");
    EXPECT_EQ(test::readFile(name), "[smtp]\nSERVERNAAM=smtp.example.org\n");
}

TEST_F(IniFileTest, LongValuesAreCutTo2047Characters) {
    INIFILE ini(name);
    ini.WriteString("Smtp", "Servernaam", std::string(3000, 'x'));
    EXPECT_EQ(ini.ReadString("Smtp", "Servernaam", ""), std::string(2047, 'x'));
}

TEST_F(IniFileTest, WritesKeepEveryOtherLineInItsPlace) {
    test::writeFile(name, "; met de hand geschreven\r\n"
                          "[Debug]\r\n"
                          "Logging=1\r\n"
                          "\r\n"
                          "[Smtp]\r\n"
                          "; de server van de provider\r\n"
                          "Servernaam=oud\r\n"
                          "Poort=25\r\n"
                          "\r\n"
                          "[Deelnemers]\r\n"
                          "Aantal=0\r\n");
    INIFILE ini(name);
    ini.WriteString("Smtp", "Servernaam", "nieuw");
    ini.WriteString("Smtp", "Antwoordadres", "sint@example.org");
    ini.WriteInteger("Extra", "Getal", -3);
    // The rewritten line keeps its CRLF. A new key lands after the last key of its section and
    // before the blank line, and a new section is appended at the end with the same CRLF endings.
    EXPECT_EQ(test::readFile(name), "; met de hand geschreven\r\n"
                                    "[Debug]\r\n"
                                    "Logging=1\r\n"
                                    "\r\n"
                                    "[Smtp]\r\n"
                                    "; de server van de provider\r\n"
                                    "Servernaam=nieuw\r\n"
                                    "Poort=25\r\n"
                                    "Antwoordadres=sint@example.org\r\n"
                                    "\r\n"
                                    "[Deelnemers]\r\n"
                                    "Aantal=0\r\n"
                                    "[Extra]\r\n"
                                    "Getal=-3\r\n");
}

TEST_F(IniFileTest, EraseSectionRemovesItsKeysAndMissingSectionsAreNoError) {
    test::writeFile(name, "[Deelnemers]\nAantal=2\nNaam0=Jan\n[Smtp]\nPoort=587\n"
                          "[deelnemers]\nNaam1=Piet\n");
    INIFILE ini(name);
    // Matching ignores case, so both [Deelnemers] and the later [deelnemers] go, together with
    // every key under them.
    ini.EraseSection("DEELNEMERS");
    EXPECT_EQ(ini.ReadInteger("Deelnemers", "Aantal", 0), 0);
    EXPECT_EQ(ini.ReadString("Deelnemers", "Naam1", "-"), "-");
    EXPECT_EQ(test::readFile(name), "[Smtp]\nPoort=587\n");
    ini.EraseSection("Bestaat niet");
    INIFILE(dir.file("nergens.ini")).EraseSection("Deelnemers");
    EXPECT_FALSE(fs::exists(dir.file("nergens.ini")));
    EXPECT_TRUE(messages.entries().empty());
}

TEST_F(IniFileTest, TheFileIsReadableByItsOwnerOnlyAndNoTemporaryFileStays) {
    INIFILE ini(name);
    ini.WriteString("Smtp", "Wachtwoord", "geheim");
    ini.WriteBool("Smtp", "Inloggen", true);
    struct stat info {};
    ASSERT_EQ(stat(name.c_str(), &info), 0);
    // Masking with 0777 keeps only the permission bits. One entry left in the directory after two
    // writes means only briefels.ini remains.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(IniFileTest, AnEmptyNameIsRefusedBeforeAnyFileAccess) {
    try {
        INIFILE ini("");
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Ontbrekende naam voor INI-file");
    }
    EXPECT_EQ(messages.texts(), Lines{"Ontbrekende naam voor INI-file"});
}

TEST_F(IniFileTest, AFileThatCannotBeWrittenIsReportedWithTheKey) {
    test::writeFile(dir.file("gewoon.txt"), "");
    fs::create_directory(dir.file("map.ini"));
    // These are three ways a write must fail: the parent is an ordinary file, the parent does not
    // exist, or the path is itself a directory.
    for (const std::string& file : {dir.file("gewoon.txt/briefels.ini"),
                                    dir.file("ontbreekt/briefels.ini"), dir.file("map.ini")}) {
        // Cleared each round so the check below sees only this path's message.
        messages.clear();
        INIFILE ini(file);
        try {
            ini.WriteInteger("Smtp", "Poort", 25);
            FAIL() << "wrote " << file;
        } catch (const Exception& error) {
            EXPECT_EQ(error.what(), "Unable to write to " + file);
        }
        EXPECT_EQ(messages.texts(), Lines{"Kan Poort niet naar INI-file schrijven"}) << file;
        // The failed value is not kept anywhere, so a later read still gives the default.
        EXPECT_EQ(ini.ReadInteger("Smtp", "Poort", 7), 7);
    }
}

TEST_F(IniFileTest, ASectionThatCannotBeErasedIsReportedWithTheSection) {
    fs::create_directory(dir.file("map.ini"));
    INIFILE ini(dir.file("map.ini"));
    try {
        // A directory in place of the file makes erasing fail, and the recorded message names the
        // section rather than a key.
        ini.EraseSection("Deelnemers");
        FAIL() << "erased";
    } catch (const Exception& error) {
        EXPECT_EQ(error.what(), "Unable to write to " + dir.file("map.ini"));
    }
    EXPECT_EQ(messages.texts(), Lines{"Kan Deelnemers niet uit INI-file wissen"});
}

TEST_F(IniFileTest, AValueWithALineBreakIsRefusedAndTheFileStaysWhole) {
    INIFILE ini(name);
    ini.WriteString("Deelnemers", "Naam0", "Jan");
    // A line break would let the value start a section of its own. The write is refused and the
    // file keeps only the earlier key.
    EXPECT_THROW(ini.WriteString("Deelnemers", "Naam1", "Piet\n[Smtp]"), Exception);
    EXPECT_EQ(test::readFile(name), "[Deelnemers]\nNaam0=Jan\n");
    EXPECT_EQ(messages.texts(), Lines{"Kan Naam1 niet naar INI-file schrijven"});
}

} // namespace
} // namespace briefels
