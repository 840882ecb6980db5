#include "exception.h"
#include "import/participant_import.h"
#include "message_recorder.h"
#include "participant_rows.h"
#include "temp_dir.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using test::Rows;
using test::rowsOf;

std::string dataFile(const std::string& name) {
    return std::string(BRIEFELS_TEST_DATA) + "/" + name;
}

struct ImportCase {
    const char* name;
    std::string file; // a file in the test data, or the bytes of one
    Rows participants;
    Rows skipped;
};

void PrintTo(const ImportCase& c, std::ostream* out) {
    *out << c.name;
}

class ExportTest : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ExportTest, GivesItsParticipantsAndSaysWhatItSkipped) {
    const ImportCase& c = GetParam();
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

TEST_P(SmallFileTest, GivesItsParticipantsAndSaysWhatItSkipped) {
    const ImportCase& c = GetParam();
    test::TempDir dir;
    test::writeFile(dir.file("adressen.csv"), c.file);
    const ParticipantImport result = importParticipants(dir.file("adressen.csv"), {});
    EXPECT_EQ(rowsOf(result.deelnemers), c.participants);
    EXPECT_EQ(result.overgeslagen, c.skipped);
}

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
     std::string("\xFF\xFEN\0a\0a\0m\0\t\0E\0m\0a\0i\0l\0\r\0\n\0Z\0o\0\xEB\0\t\0z\0@\0x\0\r\0\n\0",
                 42),
     {"Zoë|z@x"}, {}},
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

TEST(ParticipantImportTest, AnUnreadableFileIsShownAndRaisesAnError) {
    test::TempDir dir;
    test::writeFile(dir.file("plain.txt"), "");
    std::filesystem::create_directory(dir.file("map.csv"));
    const std::string big = dir.file("groot.csv");
    test::writeFile(big, "");
    std::filesystem::resize_file(big, maxImportFileSize + 1); // sparse: costs no disk

    struct Case {
        std::string fileName;
        std::string shown;
    };
    const Case cases[] = {
        {dir.file("ontbreekt.csv"),
         "Kan bestand " + dir.file("ontbreekt.csv") + " niet openen voor lezen"},
        {dir.file("map.csv"), "Kan bestand " + dir.file("map.csv") + " niet openen voor lezen"},
        {dir.file("plain.txt") + "/adressen.csv",
         "Kan bestand " + dir.file("plain.txt") + "/adressen.csv niet openen voor lezen"},
        {big, "Bestand " + big + " is te groot voor een adressenlijst"},
    };
    for (const Case& c : cases) {
        test::MessageRecorder messages;
        try {
            importParticipants(c.fileName, {});
            ADD_FAILURE() << c.fileName << " was read";
        } catch (const Exception& error) {
            EXPECT_STREQ(error.what(), "Kan invoerbestand niet lezen");
        }
        EXPECT_EQ(messages.texts(), Rows{c.shown});
    }
}

TEST(ImportSummaryTest, SaysHowManyWereAddedAndWhichLinesWereSkipped) {
    const auto skippedLines = [](int count) {
        Rows lines;
        for (int i = 1; i <= count; ++i) {
            lines.push_back("regel " + std::to_string(i) + ": geen e-mailadres");
        }
        return lines;
    };
    const auto listed = [](int from, int to) {
        std::string text;
        for (int i = from; i <= to; ++i) {
            text += "\nregel " + std::to_string(i) + ": geen e-mailadres";
        }
        return text;
    };
    DeelnemerLijst three;
    for (const char* naam : {"Anna", "Bert", "Cees"}) {
        three.emplace_back(naam, "x@x.nl");
    }
    struct Case {
        ParticipantImport result;
        std::string summary;
    };
    const Case cases[] = {
        {{}, "Er zijn geen deelnemers toegevoegd."},
        {{{three[0]}, {}}, "Er is 1 deelnemer toegevoegd."},
        {{three, skippedLines(2)},
         "Er zijn 3 deelnemers toegevoegd.\n\nOvergeslagen:" + listed(1, 2)},
        {{{}, skippedLines(16)},
         "Er zijn geen deelnemers toegevoegd.\n\nOvergeslagen:" + listed(1, 15) +
             "\nen nog 1 regel"},
        {{three, skippedLines(40)},
         "Er zijn 3 deelnemers toegevoegd.\n\nOvergeslagen:" + listed(1, 15) +
             "\nen nog 25 regels"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(importSummary(c.result), c.summary);
    }
}

} // namespace
} // namespace briefels
