#include "exception.h"
#include "files/ini_file.h"
#include "message_recorder.h"
#include "temp_dir.h"

#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::MessageRecorder messages;
    // Initialised from `dir`, which is declared above it and so is built first; reordering these
    // members would use `dir` before it exists.
    const std::string name = dir.file("briefels.ini");
};

TEST_F(IniFileTest, WithoutAFileEveryReadGivesItsDefaultAndCreatesNothing) {
    const INIFILE ini(name);
    // No file exists yet, so each of these three reads returns the default it was given.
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
    // Non-zero numbers, negative ones included, read as true and 0 as false. A non-numeric value
    // such as "ja", or an empty one, gives back the default, as the paired "woord" cases show.
    for (const BoolCase& c : {BoolCase{"twee", false, true}, BoolCase{"minEen", false, true},
                              BoolCase{"nul", true, false}, BoolCase{"woord", true, true},
                              BoolCase{"woord", false, false}, BoolCase{"leeg", true, true}}) {
        EXPECT_EQ(ini.ReadBool("Waarden", c.key, c.defaultValue), c.expected) << c.key;
    }
    struct IntCase {
        const char* key;
        int expected;
    };
    // Hex with either "0x" or "0X" converts, for example 0x1A to 26. A bare "0x", trailing junk as
    // in "25abc", an empty value or a missing key give the default 7. Blanks around a number are
    // ignored.
    for (const IntCase& c : {IntCase{"hex", 26}, IntCase{"hexGroot", 31}, IntCase{"kaal", 7},
                             IntCase{"rommel", 7}, IntCase{"negatief", -42}, IntCase{"leeg", 7},
                             IntCase{"spaties", 587}, IntCase{"ontbreekt", 7}}) {
        EXPECT_EQ(ini.ReadInteger("Waarden", c.key, 7), c.expected) << c.key;
    }
    EXPECT_EQ(ini.ReadString("Waarden", "leeg", "standaard"), ""); // present but empty
    // Blanks around the value are dropped, but those inside it stay.
    EXPECT_EQ(ini.ReadString("Waarden", "tekst", ""), "met spaties");
}

TEST_F(IniFileTest, SectionAndKeyNamesIgnoreCase) {
    INIFILE ini(name);
    ini.WriteString("smtp", "servernaam", "mail.example.org");
    EXPECT_EQ(ini.ReadString("SMTP", "ServerNaam", ""), "mail.example.org");
    // Writing under other casings updates the same entry. The section keeps its first spelling,
    // "smtp", while the key takes the latest spelling.
    ini.WriteString("Smtp", "SERVERNAAM", "smtp.example.org");
    ini.UpdateFile();
    EXPECT_EQ(test::readFile(name), "[smtp]\nSERVERNAAM=smtp.example.org\n");
}

TEST_F(IniFileTest, LongValuesAreCutTo2047CharactersSoLongerOnesAreNotWritten) {
    test::writeFile(name, "[Smtp]\nServernaam=" + std::string(3000, 'x') + "\n");
    // A stored value longer than 2047 characters reads as its first 2047.
    EXPECT_EQ(INIFILE(name).ReadString("Smtp", "Servernaam", ""), std::string(2047, 'x'));

    INIFILE ini(name);
    // Exactly 2047 characters are accepted. One more is refused already in `WriteString`, and the
    // message names that key.
    ini.WriteString("Smtp", "Poort", std::string(2047, '1'));
    EXPECT_THROW(ini.WriteString("Smtp", "Servernaam", std::string(2048, 'y')), Exception);
    EXPECT_EQ(messages.texts(), Lines{"Kan Servernaam niet naar INI-file schrijven"});
}

// As the Windows profile functions read them: blanks and tabs around the "="
// and around the value go, and so does one pair of quotes around the value.
TEST_F(IniFileTest, BlanksAroundKeysAndValuesAreNoPartOfThem) {
    test::writeFile(name, "[Deelnemers]\n Naam4 = Cor \n\tEmail4\t=\tcor@x.nl\t\n"
                          "Naam5=\" Dirk \"\nNaam6='Els'\nNaam7=\"Fien'\n");
    const INIFILE ini(name);
    EXPECT_EQ(ini.ReadString("Deelnemers", "Naam4", ""), "Cor");
    EXPECT_EQ(ini.ReadString("Deelnemers", "Email4", ""), "cor@x.nl");
    // The pair of quotes goes but the blanks inside it stay. With mismatched quotes, as in Naam7,
    // nothing is stripped.
    EXPECT_EQ(ini.ReadString("Deelnemers", "Naam5", ""), " Dirk ");
    EXPECT_EQ(ini.ReadString("Deelnemers", "Naam6", ""), "Els");
    EXPECT_EQ(ini.ReadString("Deelnemers", "Naam7", ""), "\"Fien'");
}

TEST_F(IniFileTest, ValuesThatReadingWouldChangeAreWrittenSoTheyReadBack) {
    // Each value either has blanks at an end or begins and ends with quotes, so reading would
    // alter it if it were written bare. Only "gewoon" needs no protection.
    const Lines values = {" voor", "na\t",  "\"aanhalingstekens\"", "'enkel'", "\"", "\"half'",
                          "' '",   "gewoon"};
    {
        INIFILE ini(name);
        for (std::size_t i = 0; i < values.size(); ++i) {
            ini.WriteString("Waarden", "w" + std::to_string(i), values[i]);
        }
        ini.UpdateFile();
    }
    const INIFILE ini(name);
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(ini.ReadString("Waarden", "w" + std::to_string(i), ""), values[i]);
    }
    // A value with a leading blank is written inside double quotes; a plain one is written as it
    // is.
    EXPECT_NE(test::readFile(name).find("w0=\" voor\"\n"), std::string::npos);
    EXPECT_NE(test::readFile(name).find("w7=gewoon\n"), std::string::npos);
}

// The Windows program wrote its file in Windows-1252, perhaps after a UTF-8 mark.
TEST_F(IniFileTest, AWindows1252FileReadsWithItsAccentsAndIsWrittenBackAsUtf8) {
    // The file starts with a UTF-8 byte-order mark and mixes single Windows-1252 bytes with Naam2,
    // which is already UTF-8.
    test::writeFile(name, "\xEF\xBB\xBF[Deelnemers]\nNaam0=Zo\xEB\nNaam1=\xDCr\xFCn\n"
                          "Naam2=Zoë\n[Sjabloon]\nBedrag=\x80 15 voor Ren\xE9\n");
    {
        INIFILE ini(name);
        EXPECT_EQ(ini.ReadString("Deelnemers", "Naam0", ""), "Zoë");
        EXPECT_EQ(ini.ReadString("Deelnemers", "Naam1", ""), "Ürün");
        EXPECT_EQ(ini.ReadString("Deelnemers", "Naam2", ""), "Zoë");
        EXPECT_EQ(ini.ReadString("Sjabloon", "Bedrag", ""), "€ 15 voor René");
        // Values written back are stored as UTF-8, which is why Naam0 and Naam1 differ from the
        // original bytes in the file below.
        ini.WriteString("Deelnemers", "Naam0", ini.ReadString("Deelnemers", "Naam0", ""));
        ini.WriteString("Deelnemers", "Naam1", ini.ReadString("Deelnemers", "Naam1", ""));
        ini.UpdateFile();
    }
    // A line not written keeps its bytes; each value reads by itself.
    EXPECT_EQ(test::readFile(name), "[Deelnemers]\nNaam0=Zoë\nNaam1=Ürün\nNaam2=Zoë\n"
                                    "[Sjabloon]\nBedrag=\x80 15 voor Ren\xE9\n");
    const INIFILE again(name);
    EXPECT_EQ(again.ReadString("Deelnemers", "Naam1", ""), "Ürün");
    EXPECT_EQ(again.ReadString("Sjabloon", "Bedrag", ""), "€ 15 voor René");
}

TEST_F(IniFileTest, AFileItsOwnerMadeReadOnlyIsNotReplaced) {
    test::writeFile(name, "[Smtp]\nPoort=25\n");
    // Without root, the owner-only read right makes the replacement fail.
    fs::permissions(name, fs::perms::owner_read); // 0400: root could write it, we do not
    INIFILE ini(name);
    ini.WriteInteger("Smtp", "Poort", 587);
    try {
        ini.UpdateFile();
        FAIL() << "replaced a read-only file";
    } catch (const Exception& error) {
        EXPECT_EQ(error.what(), "Unable to write to " + name);
    }
    EXPECT_EQ(messages.texts(), Lines{"Kan Poort niet naar INI-file schrijven"});
    // Neither the content nor the rights of the refused file change, and the message names the
    // first key written.
    EXPECT_EQ(test::readFile(name), "[Smtp]\nPoort=25\n");
#ifdef _WIN32 // the read-only mark, which shows as no write rights for anyone
    EXPECT_EQ(fs::status(name).permissions() & fs::perms::all, fs::perms(0444));
#else
    EXPECT_EQ(fs::status(name).permissions(), fs::perms::owner_read);
#endif
}

TEST_F(IniFileTest, WritesKeepEveryOtherLineInItsPlace) {
    // Hand-written comments, blank lines and CRLF endings must all survive a rewrite.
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
    ini.UpdateFile();
    // The changed key keeps its place. A new key in an existing section goes after that section's
    // last key, before the blank line. A new section is added at the end, and every line ends in
    // CRLF as the file does.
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

// As the Windows profile functions erase a section: the first of its name,
// whose place a rewrite takes; a later one of the name stays in the file.
TEST_F(IniFileTest, EraseSectionRemovesItsKeysAndMissingSectionsAreNoError) {
    const std::string later = "[deelnemers]\nNaam1=Piet\n";
    test::writeFile(name, "[Deelnemers]\nAantal=2\nNaam0=Jan\n[Smtp]\nPoort=587\n" + later);
    {
        INIFILE ini(name);
        // The erase ignores case. Afterwards, reads give defaults even for Naam1, which the later
        // "[deelnemers]" section still holds.
        ini.EraseSection("DEELNEMERS");
        EXPECT_EQ(ini.ReadInteger("Deelnemers", "Aantal", 0), 0);
        EXPECT_EQ(ini.ReadString("Deelnemers", "Naam1", "-"), "-");
        ini.WriteInteger("Deelnemers", "Aantal", 1);
        ini.UpdateFile();
    }
    // The section written after the erase takes the erased one's place, ahead of [Smtp].
    EXPECT_EQ(test::readFile(name), "[Deelnemers]\nAantal=1\n[Smtp]\nPoort=587\n" + later);
    INIFILE ini(name);
    ini.EraseSection("DEELNEMERS");
    ini.UpdateFile();
    // An erase with nothing written after it removes the section lines entirely, and the later
    // section of the same name stays.
    EXPECT_EQ(test::readFile(name), "[Smtp]\nPoort=587\n" + later);
    // Erasing a section that is not there, or one in a file that does not exist, is no error. It
    // creates no file and shows no message.
    ini.EraseSection("Bestaat niet");
    INIFILE nergens(dir.file("nergens.ini"));
    nergens.EraseSection("Deelnemers");
    nergens.UpdateFile();
    EXPECT_FALSE(fs::exists(dir.file("nergens.ini")));
    EXPECT_TRUE(messages.entries().empty());
}

TEST_F(IniFileTest, TheFileIsReadableByItsOwnerOnlyAndNoTemporaryFileStays) {
    INIFILE ini(name);
    ini.WriteString("Smtp", "Wachtwoord", "geheim");
    ini.WriteBool("Smtp", "Inloggen", true);
    ini.UpdateFile();
#ifndef _WIN32 // on Windows the file takes the access rules of its folder
    struct stat info {};
    ASSERT_EQ(stat(name.c_str(), &info), 0);
    // Only the owner may read or write the file; it holds a password here.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
    // One entry in the folder: the file itself, with no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(IniFileTest, AnEmptyNameIsRefusedBeforeAnyFileAccess) {
    try {
        // The constructor throws before touching any file, and shows the same text it throws.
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
#ifdef _WIN32
    const std::string odd = dir.file("con.ini"); // a device in any folder
#else
    const std::string odd = dir.file("fifo.ini");
    ASSERT_EQ(mkfifo(odd.c_str(), 0600), 0); // read without waiting, kept
#endif
    // Four ways to fail: a path under a regular file, a missing folder, a folder in place of the
    // file, and a fifo or device.
    for (const std::string& file : {dir.file("gewoon.txt/briefels.ini"),
                                    dir.file("ontbreekt/briefels.ini"), dir.file("map.ini"), odd}) {
        messages.clear();
        INIFILE ini(file);
        ini.WriteInteger("Smtp", "Poort", 25);
        // A second key is written, but the message still names only the first, "Poort".
        ini.WriteInteger("Smtp", "Later", 1);
        try {
            ini.UpdateFile();
            FAIL() << "wrote " << file;
        } catch (const Exception& error) {
            EXPECT_EQ(error.what(), "Unable to write to " + file);
        }
        EXPECT_EQ(messages.texts(), Lines{"Kan Poort niet naar INI-file schrijven"}) << file;
        // The refused store wrote nothing, so the key reads back as the default.
        EXPECT_EQ(INIFILE(file).ReadInteger("Smtp", "Poort", 7), 7);
    }
}

TEST_F(IniFileTest, ASectionThatCannotBeErasedIsReportedWithTheSection) {
    fs::create_directory(dir.file("map.ini"));
    INIFILE ini(dir.file("map.ini"));
    // An erase on a path that is a folder reports the section's name rather than a key.
    ini.EraseSection("Deelnemers");
    try {
        ini.UpdateFile();
        FAIL() << "erased";
    } catch (const Exception& error) {
        EXPECT_EQ(error.what(), "Unable to write to " + dir.file("map.ini"));
    }
    EXPECT_EQ(messages.texts(), Lines{"Kan Deelnemers niet uit INI-file wissen"});
}

TEST_F(IniFileTest, WhatTheFileCouldNotHoldIsRefusedAndNothingOfTheStoreIsWritten) {
    struct Case {
        std::string section, key, value;
    };
    const Case cases[] = {
        {"Deelnemers", "Naam1", "Piet\n[Smtp]"}, {"Deelnemers", "Naam1", "Jan\rPiet"},
        {"Deelnemers", "Naam1", "Jan\r"},        {"Deelnemers", "Naam=1", "x"},
        {"Deelnemers", "[Smtp]", "x"},           {"Deelnemers", " Naam1", "x"},
        {"Deelnemers]x", "Naam1", "x"},          {"Smtp\n", "Naam1", "x"},
        {" Deelnemers", "Naam1", "x"},
    };
    test::writeFile(name, "[Deelnemers]\nAantal=1\n");
    for (const Case& c : cases) {
        messages.clear();
        INIFILE ini(name);
        // A valid change is made first, so the test also proves that it does not reach the file
        // when the later write is refused.
        ini.WriteInteger("Deelnemers", "Aantal", 2);
        try {
            ini.WriteString(c.section, c.key, c.value);
            ini.UpdateFile();
            FAIL() << "stored " << testing::PrintToString(c.section + "/" + c.key + "=" + c.value);
        } catch (const Exception& error) {
            EXPECT_EQ(error.what(), "Unable to write to " + name);
        }
        // The message names `c.key` even when the section is at fault, because the refused write
        // is the one that shows it.
        EXPECT_EQ(messages.texts(), Lines{"Kan " + c.key + " niet naar INI-file schrijven"});
        EXPECT_EQ(test::readFile(name), "[Deelnemers]\nAantal=1\n");

        // A section written whole refuses the same line among others, and names
        // its key; a section that cannot be, by its first key.
        const std::string refused = c.section == "Deelnemers" ? c.key : "Aantal";
        messages.clear();
        INIFILE whole(name);
        INIFILE::SectionLines lines;
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"Aantal", "2"},
                                         {"Naam0", "Jan"},
                                         {c.key, c.value},
                                         {"Naam2", "Kees"},
                                         {"Email2", std::string(maxStoredValueLength + 1, 'k')}}) {
            lines.add(key, value);
        }
        // A whole-section write is refused at once, before any `UpdateFile`.
        EXPECT_THROW(whole.WriteSection(c.section, std::move(lines)), Exception);
        EXPECT_EQ(messages.texts(), Lines{"Kan " + refused + " niet naar INI-file schrijven"});
        EXPECT_EQ(test::readFile(name), "[Deelnemers]\nAantal=1\n");
    }
}

// Written whole, a section takes the place of the first of its name and ends
// its lines as the file does; a value that reading would change goes in quotes.
TEST_F(IniFileTest, ASectionWrittenWholeReadsBackAsWrittenKeyByKey) {
    test::writeFile(name, "[Smtp]\r\nPoort=25\r\n[Deelnemers]\r\nAantal=9\r\nNaam8=Oud\r\n"
                          "[Debug]\r\nLogging=1\r\n");
    {
        INIFILE ini(name);
        INIFILE::SectionLines lines;
        lines.add("Aantal", "2");
        lines.add("Naam0", " Jan ");
        lines.add("Naam1", "\"Zoë\"");
        // The lowercase name finds the existing section and keeps its spelling. Keys such as Naam8
        // that are not in the new lines disappear.
        ini.WriteSection("deelnemers", std::move(lines));
        EXPECT_EQ(ini.ReadString("Deelnemers", "Naam0", ""), " Jan ");
        EXPECT_EQ(ini.ReadString("Deelnemers", "Naam8", "-"), "-");
        ini.UpdateFile();
    }
    // " Jan " and "\"Zoë\"" are both wrapped in an extra pair of quotes, so reading strips only
    // that pair. Each line ends in CRLF like the rest of the file.
    EXPECT_EQ(test::readFile(name), "[Smtp]\r\nPoort=25\r\n[Deelnemers]\r\nAantal=2\r\n"
                                    "Naam0=\" Jan \"\r\nNaam1=\"\"Zoë\"\"\r\n"
                                    "[Debug]\r\nLogging=1\r\n");
    const INIFILE reread(name);
    EXPECT_EQ(reread.ReadString("Deelnemers", "Naam1", ""), "\"Zoë\"");
    EXPECT_TRUE(messages.entries().empty());
}

TEST_F(IniFileTest, WritesReachTheDiskOnlyTogetherThroughUpdateFile) {
    test::writeFile(name, "[Smtp]\nPoort=25\n");
    {
        INIFILE ini(name);
        ini.WriteInteger("Smtp", "Poort", 587);
        // The erase also drops the write made just before it, so only Servernaam remains in
        // memory.
        ini.EraseSection("Smtp");
        ini.WriteString("Smtp", "Servernaam", "mail.example.org");
        EXPECT_EQ(ini.ReadInteger("Smtp", "Poort", 7), 7); // reads see the writes at once
        EXPECT_EQ(test::readFile(name), "[Smtp]\nPoort=25\n");
        // No UpdateFile: a store that stops half-way changes nothing.
    }
    EXPECT_EQ(test::readFile(name), "[Smtp]\nPoort=25\n");
    INIFILE ini(name);
    ini.WriteInteger("Smtp", "Poort", 587);
    ini.UpdateFile();
    // Writes made after an `UpdateFile` wait for the next one.
    ini.WriteInteger("Smtp", "Poort", 465);
    EXPECT_EQ(test::readFile(name), "[Smtp]\nPoort=587\n");
    ini.UpdateFile();
    EXPECT_EQ(test::readFile(name), "[Smtp]\nPoort=465\n");
}

TEST_F(IniFileTest, ALoneCarriageReturnEndsALineLikeALineFeed) {
    struct Case {
        std::string content;
        std::string key;
        std::string expected;
    };
    const Case cases[] = {
        {"[Deelnemers]\nNaam1=Jan\rPiet\nEmail1=jan@x\n", "Naam1", "Jan"},
        {"[Deelnemers]\nNaam1=Jan\rPiet\nEmail1=jan@x\n", "Email1", "jan@x"},
        {"[Deelnemers]\rNaam1=Jan\rEmail1=jan@x\r", "Email1", "jan@x"}, // old Mac line ends
        {"[Deelnemers]\r\nNaam1=Jan\r\r\nEmail1=jan@x", "Naam1", "Jan"},
        {"[Deelnemers]\nNaam1=\r\nEmail1=jan@x", "Naam1", ""},
    };
    for (const Case& c : cases) {
        test::writeFile(name, c.content);
        INIFILE ini(name);
        const std::string value = ini.ReadString("Deelnemers", c.key, "-");
        EXPECT_EQ(value, c.expected) << testing::PrintToString(c.content);
        // Whatever was read can be stored again.
        ini.WriteString("Deelnemers", c.key, value);
        ini.UpdateFile();
        EXPECT_EQ(INIFILE(name).ReadString("Deelnemers", c.key, "-"), c.expected);
    }
}

// Linux alone: wine has no symbolic links, and a Windows user makes none.
#ifndef _WIN32
TEST_F(IniFileTest, ASymbolicLinkKeepsPointingAtItsTarget) {
    fs::create_directory(dir.file("echt"));
    struct Case {
        std::string link;
        fs::path target;
    };
    const Case cases[] = {
        {dir.file("relatief.ini"), "echt/relatief.ini"},
        {dir.file("absoluut.ini"), dir.file("echt/absoluut.ini")},
        {dir.file("keten.ini"), "relatief.ini"}, // a link to a link
        {dir.file("nieuw.ini"), "echt/bestaat-nog-niet.ini"},
    };
    test::writeFile(dir.file("echt/relatief.ini"), "[Debug]\nLogging=1\n");
    test::writeFile(dir.file("echt/absoluut.ini"), "");
    for (const Case& c : cases) {
        // Each case adds one more link. The third links to the first, and the fourth points to a
        // file that does not exist yet.
        fs::create_symlink(c.target, c.link);
        INIFILE ini(c.link);
        ini.WriteString("Smtp", "Servernaam", c.link);
        ini.UpdateFile();
        EXPECT_TRUE(fs::is_symlink(c.link)) << c.link;
        // The replacement goes through to the target: the link itself stays a link with the same
        // target.
        EXPECT_EQ(fs::read_symlink(c.link), c.target);
        EXPECT_EQ(INIFILE(c.link).ReadString("Smtp", "Servernaam", ""), c.link);
    }
    // The chain ends at the first case's file, so the last value written there is the one written
    // through "keten.ini". The key that was already there stays.
    EXPECT_EQ(INIFILE(dir.file("echt/relatief.ini")).ReadString("Smtp", "Servernaam", ""),
              dir.file("keten.ini"));
    EXPECT_TRUE(INIFILE(dir.file("echt/relatief.ini")).ReadBool("Debug", "Logging", false));
    // Writing through a dangling link creates its target.
    EXPECT_TRUE(fs::exists(dir.file("echt/bestaat-nog-niet.ini")));
}
#endif

// A count that is no usable whole number reads as absent, so every index
// there counts: a list is never read shorter than it stands.
TEST_F(IniFileTest, ReadIndexesFindsTheKeysThereBelowAUsableCountInTheFirstSectionOnly) {
    // "Naam0=los" stands before any section and is not counted. [Smtp] and the later
    // "[deelnemers]" are not counted either. " naam1 " and "Naam1" count once as index 1, while
    // "Naam01", "Naam+2" and a bare "Naam" give no index.
    test::writeFile(name, "Naam0=los\n[Deelnemers]\nAantal=2\nZeven=7\nHonderd=100\nMin=-5\n"
                          "TeGroot=99999999999999999999\nWoord=veel\nLeeg=\n; opmerking\n"
                          "Naam7=B\n naam1 = C\nNaam01=x\nNaam+2=x\nNaam=x\nNaam1=D\nEmail3=a\n"
                          "[Smtp]\nNaam2=x\n[deelnemers]\nNaam4=Z\n");
    const INIFILE ini(name);
    using Indexes = std::vector<int>;
    struct Case {
        const char* section;
        const char* count;
        const char* prefix;
        Indexes indexes;
    };
    const Case cases[] = {
        {"Deelnemers", "Aantal", "Naam", {1}},     {"DEELNEMERS", "zeven", "Naam", {1}},
        {"Deelnemers", "Honderd", "email", {3}},   {"Deelnemers", "Ontbreekt", "Naam", {1, 7}},
        {"Deelnemers", "Min", "Naam", {1, 7}},     {"Deelnemers", "TeGroot", "Naam", {1, 7}},
        {"Deelnemers", "Woord", "Naam", {1, 7}},   {"Deelnemers", "Leeg", "Naam", {1, 7}},
        {"Ontbreekt", "Aantal", "Naam", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.ReadIndexes(c.section, c.count, c.prefix), c.indexes) << c.count;
    }
    EXPECT_EQ(ini.ReadString("Deelnemers", "naam1", ""), "C"); // the first naam1 counts
}

} // namespace
} // namespace briefels
