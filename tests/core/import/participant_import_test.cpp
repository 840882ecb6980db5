/*
 * Tests importParticipants, which reads a CSV or vCard file and compares it with the participants
 * already present. It returns the new participants, the reasons for the skipped lines, the number
 * of skipped lines and the number left out at maxDeelnemers. Real exports come from the test data
 * directory, small files are written into a temporary directory, and each case compares names,
 * addresses and reasons in order. The last tests cover files refused before reading, values too
 * long to store, the cap on reasons, and the text importSummary builds from a result.
 */
#include "files/ini_file.h"
#include "import/participant_import.h"
#include "message_recorder.h"
#include "participant_rows.h"
#include "temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

namespace briefels {
namespace {

using test::Rows;
using test::rowsOf;

// This overload for imported participants gives the same "name|address" rows as test::rowsOf gives
// for a stored list.
Rows rowsOf(const ImportedParticipants& list) {
    Rows rows;
    for (const ImportedParticipant deelnemer : list) {
        rows.push_back(std::string(deelnemer.naam) + "|" + std::string(deelnemer.email));
    }
    return rows;
}

// Joins the directory named by BRIEFELS_TEST_DATA with the file name.
std::string dataFile(const std::string& name) {
    return std::string(BRIEFELS_TEST_DATA) + "/" + name;
}

struct ImportCase {
    const char* name;
    std::string file; // a file in the test data, or the bytes of one
    Rows participants;
    Rows skipped;
};

// gtest prints only the case name, not the whole file text, when a parameterised case fails.
void PrintTo(const ImportCase& c, std::ostream* out) {
    *out << c.name;
}

class ExportTest : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ExportTest, GivesItsParticipantsAndSaysWhatItSkipped) {
    const ImportCase& c = GetParam();
    // An empty present list means no line is skipped for being in the list already.
    const ParticipantImport result = importParticipants(dataFile(c.file), {});
    EXPECT_EQ(rowsOf(result.deelnemers), c.participants);
    EXPECT_EQ(result.overgeslagen, c.skipped);
}

// clang-format off
const ImportCase exportCases[] = {
    {"GoogleContacts", "google_contacts.csv",
     {"Anna de Vries|anna.devries@example.nl", "Bert Jansen|bert@jansen.example",
      "Dirk Bakker|dirk.bakker@example.org"},
     {"regel 5: geen e-mailadres (Chloé Dubois)", "regel 6: geen naam (info@bakkerij.example)"}},
    {"OutlookDutchWindows1252", "outlook_nl.csv",
     {"René Peeters|rene.peeters@example.be", "Els van Dam|els.vandam@example.nl",
      "Frédérique Maas|f.maas@example.nl"},
     {"regel 5: geen e-mailadres (Gijs Smit)"}},
    {"VCard30", "contacts.vcf",
     {"Anna de Vries|anna.devries@example.nl", "Jansen, Bert|bert@jansen.example",
      "Dirk Bakker|dirk.bakker@example.org", "Zoë Visser|zoe@visser.example"},
     {"regel 21: geen e-mailadres (Gijs Maas)"}},
    {"VCard21QuotedPrintable", "outlook_v21.vcf",
     {"René Peeters|rene.peeters@example.be",
      "Frédérique Brönte van de Lange Wegen tot Aan de Zee|frederique@example.nl"},
     {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(ParticipantImport, ExportTest, ::testing::ValuesIn(exportCases),
                         [](const auto& param) { return std::string(param.param.name); });

class SmallFileTest : public ::testing::TestWithParam<ImportCase> {};

// Each case's bytes go into adressen.csv in a fresh temporary directory. Skip reasons read "regel
// N: reason (details)", where N is the file line the record starts on. The cases cover header
// detection, the address in either column, several encodings, control characters in names turning
// into blanks, and addresses that cannot be sent as written.
TEST_P(SmallFileTest, GivesItsParticipantsAndSaysWhatItSkipped) {
    const ImportCase& c = GetParam();
    test::TempDir dir;
    test::writeFile(dir.file("adressen.csv"), c.file);
    const ParticipantImport result = importParticipants(dir.file("adressen.csv"), {});
    EXPECT_EQ(rowsOf(result.deelnemers), c.participants);
    EXPECT_EQ(result.overgeslagen, c.skipped);
}

// Many small-file cases expect just these two participants, whatever the layout of the file.
const Rows annaBert = {"Anna|anna@x.nl", "Bert|bert@x.nl"};

// clang-format off
const ImportCase smallFileCases[] = {
    {"TwoColumnsWithHeader", "naam,e-mail\nAnna,anna@x.nl\nBert,bert@x.nl\n", annaBert, {}},
    {"TwoColumnsWithoutHeader", "Anna,anna@x.nl\nBert,bert@x.nl\n", annaBert, {}},
    {"AddressFirst", "anna@x.nl;Anna\nbert@x.nl;Bert\n", annaBert, {}},
    {"HeaderInWordsOfItsOwn", "Wie;Waarheen\nAnna;anna@x.nl\nBert;bert@x.nl\n", annaBert, {}},
    {"FirstRowWithoutAddressIsNoHeader", "Anna;\nBert;bert@x.nl\n", {"Bert|bert@x.nl"},
     {"regel 1: geen e-mailadres (Anna)"}},
    {"TabSeparated", "Naam\tE-mail\nAnna de Vries\tanna@x.nl\n", {"Anna de Vries|anna@x.nl"}, {}},
    {"QuotedCommaAndLineBreak",
     "\"Vries, Anna de\",anna@x.nl\n\"Bert\nJansen\",\"bert@x.nl\"\nCees,cees@x.nl\nDirk,\n",
     {"Vries, Anna de|anna@x.nl", "Bert Jansen|bert@x.nl", "Cees|cees@x.nl"},
     {"regel 5: geen e-mailadres (Dirk)"}},
    {"DoubledQuotes", "\"Anna \"\"Ankie\"\" de Vries\",anna@x.nl\n",
     {"Anna \"Ankie\" de Vries|anna@x.nl"}, {}},
    {"UnclosedQuoteEndsAtTheLine", "\"Anna,anna@x.nl\nBert,bert@x.nl\n",
     {"\"Anna|anna@x.nl", "Bert|bert@x.nl"}, {}},
    {"Utf8ByteOrderMarkBeforeTheHeader", "\xEF\xBB\xBFnaam;email\r\nZoë;zoe@x.nl\r\n",
     {"Zoë|zoe@x.nl"}, {}},
    {"Utf16AsSpreadsheetsSaveUnicodeText",
     std::string("\xFF\xFEN\0a\0a\0m\0\t\0E\0m\0a\0i\0l\0\r\0\n\0Z\0o\0\xEB\0\t\0z\0@\0x\0.\0n\0l\0\r\0\n\0",
                 48),
     {"Zoë|z@x.nl"}, {}},
    {"Windows1252", "Chlo\xE9;chloe@x.nl\n", {"Chloé|chloe@x.nl"}, {}},
    {"SpreadsheetSeparatorLine", "sep=,\nNaam,Email\n\"Vries; Anna\",anna@x.nl\n",
     {"Vries; Anna|anna@x.nl"}, {}},
    {"BlankLinesTrailingSeparatorsAndBlanks",
     "Naam;Email;;\nAnna;anna@x.nl;;\n;;;\n\n  Bert ; bert@x.nl ;;\n", annaBert, {}},
    {"ThunderbirdDisplayNameOrFirstAndLastName",
     "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email\n"
     "Anna,de Vries,Anna de Vries (thuis),,anna@x.nl,\nBert,Jansen,,,,bert@y.nl\n",
     {"Anna de Vries (thuis)|anna@x.nl", "Bert Jansen|bert@y.nl"}, {}},
    {"GoogleContactsOlderExport",
     "Name,Given Name,Additional Name,Family Name,E-mail 1 - Type,E-mail 1 - Value\n"
     "Anna de Vries,Anna,,de Vries,* Home,anna@x.nl\n,Bert,,Jansen,* Work,bert@x.nl\n",
     {"Anna de Vries|anna@x.nl", "Bert Jansen|bert@x.nl"}, {}},
    {"AddressesWithTheirNames",
     "Anna <anna@x.nl>\n\"Bert\" <mailto:bert@x.nl>\ncees@x.nl\n", annaBert,
     {"regel 3: geen naam (cees@x.nl)"}},
    {"FirstOfSeveralAddresses", "Anna;anna@x.nl, anna@y.nl\nBert;bert@x.nl ::: b@y.nl\n",
     annaBert, {}},
    {"NoAddressInTheAddressColumn", "Anna;anna@x.nl\nBert;bert at x.nl\nCees;Dorp 1\n;\n",
     {"Anna|anna@x.nl"},
     {"regel 2: geen geldig e-mailadres (Bert, bert at x.nl)",
      "regel 3: geen geldig e-mailadres (Cees, Dorp 1)"}},
    {"AddressesThatAreNoMailbox", "Anna;anna@x.nl\nBert;bert..jansen@x.nl\nCees;cees@localhost\n",
     {"Anna|anna@x.nl"},
     {"regel 2: geen geldig e-mailadres (Bert, bert..jansen@x.nl)",
      "regel 3: geen geldig e-mailadres (Cees, cees@localhost)"}},
    {"NoAddressAnywhere", "Anna;Dorp 1\nBert;Dorp 2\n", {},
     {"regel 1: geen e-mailadres (Anna)", "regel 2: geen e-mailadres (Bert)"}},
    {"NeitherNameNorAddress", "Naam;Email;Telefoon\nAnna;anna@x.nl;1\n;;2\n", {"Anna|anna@x.nl"},
     {"regel 3: geen naam en geen e-mailadres"}},
    {"TheSameParticipantTwice", "Anna;anna@x.nl\nAnna;anna@x.nl\nAnna;anna@y.nl\n",
     {"Anna|anna@x.nl", "Anna|anna@y.nl"}, {"regel 2: staat al in de lijst (Anna, anna@x.nl)"}},
    {"ControlCharactersInANameBecomeBlanks", "\"Anna\r\n\tde\x01Vries\";anna@x.nl\n",
     {"Anna de Vries|anna@x.nl"}, {}},
    {"VCard40", "BEGIN:VCARD\nVERSION:4.0\nFN:Anna\nEMAIL;TYPE=\"work,home:x\";PREF=1:"
                "mailto:anna@x.nl\nEND:VCARD\nBEGIN:VCARD\nVERSION:4.0\nN:;Bert;;;\n"
                "EMAIL:bert@x.nl\nEND:VCARD\n",
     annaBert, {}},
    {"VCardWithoutAName", "BEGIN:VCARD\nVERSION:3.0\nEMAIL:anna@x.nl\nEND:VCARD\n", {},
     {"regel 1: geen naam (anna@x.nl)"}},
    {"Empty", "", {}, {}},
    // In CSV a field that holds quotes is quoted itself, its quotes doubled.
    {"QuotedLocalPartKeptWhole",
     "Ida;\"\"\"ida smit\"\"@x.nl\"\nJan;\"\"\"jan\\\"\"s\"\"@x.nl\"\n",
     {"Ida|\"ida smit\"@x.nl", "Jan|\"jan\\\"s\"@x.nl"}, {}},
    {"AddressesThatCannotBeSentAsWritten",
     "Dora;dora@x.nl>\nEef;<eef@x.nl\nJan;jan smit@x.nl\nIda;\"\"\"ida\"\"smit@x.nl\"\n"
     "Kees;kees\"@x.nl\nLot;\"\"\"lot\x01\"\"@x.nl\"\nMia;Mia <mia@x.nl> <m@x.nl>\n",
     {},
     {"regel 1: e-mailadres met een punthaak (Dora, dora@x.nl>)",
      "regel 2: e-mailadres met een punthaak (Eef, <eef@x.nl)",
      "regel 3: e-mailadres met een spatie (Jan, jan smit@x.nl)",
      "regel 4: e-mailadres met aanhalingstekens die zo niet te versturen zijn "
      "(Ida, \"ida\"smit@x.nl)",
      "regel 5: e-mailadres met aanhalingstekens die zo niet te versturen zijn "
      "(Kees, kees\"@x.nl)",
      "regel 6: e-mailadres met een stuurteken (Lot, \"lot \"@x.nl)",
      "regel 7: e-mailadres met een punthaak (Mia, Mia <mia@x.nl> <m@x.nl>)"}},
    {"ZeroByteFromAQuotedPrintableCard",
     "BEGIN:VCARD\nFN:Jan\nEMAIL;ENCODING=QUOTED-PRINTABLE:jan=00@x.nl\nEND:VCARD\n", {},
     {"regel 1: e-mailadres met een stuurteken (Jan, jan @x.nl)"}},
    {"Utf16WithoutByteOrderMark",
     std::string("J\0a\0n\0;\0j\0a\0n\0@\0x\0.\0n\0l\0\n\0", 26), {"Jan|jan@x.nl"}, {}},
    {"Utf16BigEndianWithoutByteOrderMark",
     std::string("\0J\0a\0n\0;\0j\0a\0n\0@\0x\0.\0n\0l\0\n", 26), {"Jan|jan@x.nl"}, {}},
    {"DirectionAndControlCharactersLeaveNames",
     "\"Anna \xE2\x80\xAEsirveD\xE2\x81\xA9\";anna@x.nl\n\"Bert\xC2\x85Jansen\";bert@x.nl\n",
     {"Anna sirveD|anna@x.nl", "Bert Jansen|bert@x.nl"}, {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(ParticipantImport, SmallFileTest, ::testing::ValuesIn(smallFileCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ParticipantImportTest, SkipsParticipantsAlreadyPresent) {
    test::TempDir dir;
    test::writeFile(dir.file("adressen.csv"), "Anna;anna@x.nl\nBert;bert@x.nl\nCees;c@x.nl\n");
    DeelnemerLijst present;
    present.emplace_back("Anna", "anna@x.nl");
    present.emplace_back("Cees", "cees@x.nl");

    const ParticipantImport result = importParticipants(dir.file("adressen.csv"), present);

    EXPECT_EQ(rowsOf(result.deelnemers), (Rows{"Bert|bert@x.nl", "Cees|c@x.nl"}));
    EXPECT_EQ(result.overgeslagen, Rows{"regel 1: staat al in de lijst (Anna, anna@x.nl)"});
}

// Whether a row is there already is settled a few rows after it is read; the
// reasons must still come in the file's order, among the other reasons and up
// to the last one shown.
TEST(ParticipantImportTest, FindsDuplicatesAnywhereAndKeepsTheReasonsInFileOrder) {
    const auto row = [](int i) {
        return "P" + std::to_string(i) + ";p" + std::to_string(i) + "@x.nl\n";
    };
    // Builds the reason for a row on the given line that repeats participant i.
    const auto twice = [](int line, int i) {
        return "regel " + std::to_string(line) + ": staat al in de lijst (P" + std::to_string(i) +
               ", p" + std::to_string(i) + "@x.nl)";
    };
    struct Case {
        const char* name;
        std::string text;
        Rows participants;
        Rows skipped;
        std::size_t skippedCount;
    };
    std::vector<Case> cases;
    {
        Case c{"FarAndNear", "", {}, {}, 4};
        for (int i = 1; i <= 12; ++i) {
            c.text += row(i);
            c.participants.push_back("P" + std::to_string(i) + "|p" + std::to_string(i) + "@x.nl");
        }
        c.text += row(2) + "X;\n" + row(13) + row(13) + "Y;geen\n";
        c.participants.push_back("P13|p13@x.nl");
        c.skipped = {twice(13, 2), "regel 14: geen e-mailadres (X)", twice(16, 13),
                     "regel 17: geen geldig e-mailadres (Y, geen)"};
        cases.push_back(c);
    }
    {
        // Lines 11 to 30 alternate a row seen at line 1 and a row without an address.
        Case c{"MoreThanShown", "", {}, {}, 20};
        for (int i = 1; i <= 10; ++i) {
            c.text += row(i);
            c.participants.push_back("P" + std::to_string(i) + "|p" + std::to_string(i) + "@x.nl");
        }
        for (int line = 11; line <= 30; ++line) {
            c.text += line % 2 ? row(1) : "Z;\n";
        }
        for (int line = 11; line < 11 + int(shownReasons); ++line) {
            c.skipped.push_back(line % 2
                                    ? twice(line, 1)
                                    : "regel " + std::to_string(line) + ": geen e-mailadres (Z)");
        }
        cases.push_back(c);
    }
    test::TempDir dir;
    for (const Case& c : cases) {
        test::writeFile(dir.file("adressen.csv"), c.text);
        const ParticipantImport result = importParticipants(dir.file("adressen.csv"), {});
        EXPECT_EQ(rowsOf(result.deelnemers), c.participants) << c.name;
        EXPECT_EQ(result.overgeslagen, c.skipped) << c.name;
        EXPECT_EQ(result.overgeslagenAantal, c.skippedCount) << c.name;
    }
}

// The list stops at maxDeelnemers with those present; after that a new row is
// counted as left out, one that is there already still says so, and rows
// that give no participant are still skipped with their reasons.
TEST(ParticipantImportTest, StopsAtTheLimitAndCountsTheNewRowsLeftOut) {
    const auto row = [](std::size_t i) {
        return "P" + std::to_string(i) + ";p" + std::to_string(i) + "@x.nl\n";
    };
    DeelnemerLijst present;
    // With three present, maxDeelnemers minus three new rows fill the list.
    for (std::size_t i = 0; i < 3; ++i) {
        present.emplace_back("Al " + std::to_string(i), "al" + std::to_string(i) + "@x.nl");
    }
    std::string text;
    for (std::size_t i = 0; i < maxDeelnemers - 3; ++i) {
        text += row(i);
    }
    const std::size_t full = maxDeelnemers - 3; // the lines that fill the list
    text += row(full) + "Al 1;al1@x.nl\n" + row(5) + "Zonder;\n" + row(full + 1) + row(full);
    test::TempDir dir;
    test::writeFile(dir.file("adressen.csv"), text);

    const ParticipantImport result = importParticipants(dir.file("adressen.csv"), present);

    ASSERT_EQ(result.deelnemers.size(), maxDeelnemers - 3);
    // The last participant kept is P(full-1), from line full.
    EXPECT_EQ(std::string(result.deelnemers[full - 1].naam), "P" + std::to_string(full - 1));
    // Past the limit, the row seen twice is left out twice: each row counts.
    EXPECT_EQ(result.weggelaten, 3u);
    const auto line = [full](std::size_t after) { return "regel " + std::to_string(full + after); };
    EXPECT_EQ(result.overgeslagen,
              (Rows{line(2) + ": staat al in de lijst (Al 1, al1@x.nl)",
                    line(3) + ": staat al in de lijst (P5, p5@x.nl)",
                    line(4) + ": geen e-mailadres (Zonder)"}));

    DeelnemerLijst fullList(maxDeelnemers, DEELNEMER("Vol", "vol@x.nl"));
    const ParticipantImport none = importParticipants(dir.file("adressen.csv"), fullList);
    EXPECT_TRUE(none.deelnemers.empty());
    // Nothing is added, so every row with an address is left out. That is full rows, then
    // row(full), Al 1, row(5), row(full+1) and row(full) again, which makes full+5. "Zonder" has
    // no address and is not counted.
    EXPECT_EQ(none.weggelaten, full + 5); // every row with a participant of its own, repeats too
}

TEST(ParticipantImportTest, RefusesAtOnceWhatIsNoRegularTextFileWithinTheLimit) {
    test::TempDir dir;
    test::writeFile(dir.file("plain.txt"), "");
    std::filesystem::create_directory(dir.file("map.csv"));
    const std::string big = dir.file("groot.csv");
    test::writeFile(big, "");
    std::filesystem::resize_file(big, maxImportFileSize + 1); // sparse: costs no disk
#ifdef _WIN32
    // Devices, whatever the folder or extension.
    const std::vector<std::string> devices = {dir.file("con.csv"), "NUL", dir.file("aux")};
#else
    const std::string fifo = dir.file("fifo.csv");
    // A FIFO with no writer would block a read, so it must be refused before any read.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0); // nobody writes: reading it would wait
    const std::vector<std::string> devices = {fifo, "/dev/zero", "/dev/urandom"};
#endif
    // The length 27 keeps the zero byte, which makes the file count as no text file.
    test::writeFile(dir.file("nullen.csv"), std::string("Anna;anna@x.nl\0\nBert;b@x.nl\n", 27));

    const auto cannotOpen = [](const std::string& file) {
        return "Kan bestand " + file + " niet openen voor lezen";
    };
    struct Case {
        std::string fileName;
        std::string error;
    };
    std::vector<Case> cases = {
        {dir.file("ontbreekt.csv"), cannotOpen(dir.file("ontbreekt.csv"))},
        {dir.file("map.csv"), cannotOpen(dir.file("map.csv"))},
        {dir.file("plain.txt") + "/adressen.csv",
         cannotOpen(dir.file("plain.txt") + "/adressen.csv")},
        {big, "Bestand " + big + " is te groot voor een adressenlijst"},
        {dir.file("nullen.csv"), "Bestand " + dir.file("nullen.csv") + " is geen tekstbestand"},
    };
    // Each device must be refused with the same message as a file that cannot be opened.
    for (const std::string& device : devices) {
        cases.push_back({device, cannotOpen(device)});
    }
    for (const Case& c : cases) {
        // A fresh recorder per case checks that the refusal comes only as an ImportError.
        test::MessageRecorder messages;
        try {
            importParticipants(c.fileName, {});
            ADD_FAILURE() << c.fileName << " was read";
        } catch (const ImportError& error) {
            EXPECT_EQ(error.what(), c.error);
        }
        EXPECT_TRUE(messages.texts().empty()) << "the window shows it, not the import";
    }
}

TEST(ParticipantImportTest, LongValuesAreSkippedSoWhatIsStoredReadsBack) {
    test::TempDir dir;
    // One character over the limit, so this name is skipped.
    const std::string longName(maxStoredValueLength + 1, 'n');
    // A local part at the limit plus "@x.nl" makes the address too long to store.
    const std::string longLocal(maxStoredValueLength, 'a');
    test::writeFile(dir.file("lang.csv"), "Anna;anna@x.nl\n" + longName + ";lang@x.nl\nBert;" +
                                              longLocal + "@x.nl\n" +
                                              std::string(maxStoredValueLength, 'c') + ";c@x.nl\n");

    const ParticipantImport result = importParticipants(dir.file("lang.csv"), {});

    ASSERT_EQ(result.deelnemers.size(), 2u);
    // A name of exactly maxStoredValueLength characters is accepted.
    EXPECT_EQ(result.deelnemers[1].naam.size(), maxStoredValueLength);
    // A reason shows the first 60 characters of a long value, followed by an ellipsis.
    EXPECT_EQ(result.overgeslagen,
              (Rows{"regel 2: naam langer dan 2047 tekens (" + std::string(60, 'n') + "…)",
                    "regel 3: e-mailadres langer dan 2047 tekens (Bert, " + std::string(60, 'a') +
                        "…)"}));
}

TEST(ParticipantImportTest, KeepsTheFirstReasonsAndCountsAllSkippedLines) {
    test::TempDir dir;
    std::string text = "Naam;Email\n";
    // After the header, 100000 lines have no address, so only the last line adds a participant.
    for (int i = 0; i < 100000; ++i) {
        text += "Jan;\n";
    }
    test::writeFile(dir.file("leeg.csv"), text + "Anna;anna@x.nl\n");

    const ParticipantImport result = importParticipants(dir.file("leeg.csv"), {});

    EXPECT_EQ(rowsOf(result.deelnemers), Rows{"Anna|anna@x.nl"});
    EXPECT_EQ(result.overgeslagen.size(), shownReasons);
    EXPECT_EQ(result.overgeslagen.front(), "regel 2: geen e-mailadres (Jan)");
    EXPECT_EQ(result.overgeslagenAantal, 100000u);
}

TEST(ImportSummaryTest, SaysHowManyWereAddedAndWhichLinesWereSkipped) {
    // The reasons kept, at most as many as are shown, and the count of all.
    const auto skipped = [](ImportedParticipants added, int count) {
        // The result holds the participants, then the reasons and then the skip count; weggelaten
        // keeps its default.
        ParticipantImport result{std::move(added), {}, std::size_t(count)};
        for (int i = 1; i <= std::min<int>(count, shownReasons); ++i) {
            result.overgeslagen.push_back("regel " + std::to_string(i) + ": geen e-mailadres");
        }
        return result;
    };
    const auto leftOut = [&skipped](ImportedParticipants added, std::size_t left, int count) {
        ParticipantImport result = skipped(std::move(added), count);
        result.weggelaten = left;
        return result;
    };
    // Builds the expected list of reasons from line from up to line to, each on a line of its own.
    const auto listed = [](int from, int to) {
        std::string text;
        for (int i = from; i <= to; ++i) {
            text += "\nregel " + std::to_string(i) + ": geen e-mailadres";
        }
        return text;
    };
    ImportedParticipants one;
    one.push_back({"Anna", "x@x.nl"});
    ImportedParticipants three = one;
    for (const char* naam : {"Bert", "Cees"}) {
        three.push_back({naam, "x@x.nl"});
    }
    struct Case {
        ParticipantImport result;
        std::string summary;
    };
    // The expected texts list fifteen reasons at most. With 16 skipped lines the rest is "en nog 1
    // regel", and with 40 it is "en nog 25 regels". Participants left out at the limit are
    // reported before the skipped lines, with singular or plural by count.
    const Case cases[] = {
        {{}, "Er zijn geen deelnemers toegevoegd."},
        {{one, {}}, "Er is 1 deelnemer toegevoegd."},
        {skipped(three, 2), "Er zijn 3 deelnemers toegevoegd.\n\nOvergeslagen:" + listed(1, 2)},
        {skipped({}, 16), "Er zijn geen deelnemers toegevoegd.\n\nOvergeslagen:" + listed(1, 15) +
                              "\nen nog 1 regel"},
        {skipped(three, 40), "Er zijn 3 deelnemers toegevoegd.\n\nOvergeslagen:" + listed(1, 15) +
                                 "\nen nog 25 regels"},
        {leftOut(three, 1, 0), "Er zijn 3 deelnemers toegevoegd.\n\nEen lijst heeft hoogstens "
                               "10.000 deelnemers: 1 deelnemer uit het bestand is niet toegevoegd."},
        {leftOut({}, 1157602, 2),
         "Er zijn geen deelnemers toegevoegd.\n\nEen lijst heeft hoogstens 10.000 deelnemers: "
         "1157602 deelnemers uit het bestand zijn niet toegevoegd.\n\nOvergeslagen:" +
             listed(1, 2)},
    };
    for (const Case& c : cases) {
        // Each summary must match its expected text exactly.
        EXPECT_EQ(importSummary(c.result), c.summary);
    }
}

} // namespace
} // namespace briefels
