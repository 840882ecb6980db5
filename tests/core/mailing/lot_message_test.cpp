#include "app_state.h"
#include "exception.h"
#include "mailing/lot_message.h"
#include "message_recorder.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Lines = std::vector<std::string>;

TEST(VervangTest, ReplacesOnePlaceholderAtMost) {
    struct Case {
        std::string line;
        std::string key;
        std::string value;
        std::string expected;
    };
    const Case cases[] = {
        {"Beste {naam},", "naam", "Jan", "Beste Jan,"},
        {"{naam} en {naam}", "naam", "Jan", "Jan en {naam}"},
        {"{NAAM}!", "naam", "Zoë", "ZOË!"},
        {"{NAAM} en {naam}", "naam", "Jan", "{NAAM} en Jan"}, // the lower-case form wins
        {"{Naam} en {nAAM}", "naam", "Jan", "{Naam} en {nAAM}"},
        {"{naam}", "briefel", "Piet", "{naam}"},
        {"{naam}", "naam", "", ""},
        {"geen plaatshouder", "naam", "Jan", "geen plaatshouder"},
        {"{naam", "naam", "Jan", "{naam"},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        vervang(line, c.key, c.value);
        EXPECT_EQ(line, c.expected) << c.line << " / " << c.key;
    }
}

class LotMessageTest : public ::testing::Test {
protected:
    LotMessageTest() : state(AppFiles(dir.file("briefels"))) {
        state.settings.smtpAntwoordadres = "sint@example.org";
    }

    // The body composed for the participant from a template holding these bytes.
    Lines bodyFor(const DEELNEMER& deelnemer, const std::string& sjabloon) {
        test::writeFile(state.files.templateFile(), sjabloon);
        composeLotMessage(bericht, deelnemer, state);
        return bericht.Body;
    }

    static DEELNEMER drew(const std::string& naam, const std::string& getrokken) {
        DEELNEMER deelnemer(naam, naam + "@example.org");
        deelnemer.getrokkenNaam = getrokken;
        deelnemer.getrokkenEmail = getrokken + "@example.org";
        return deelnemer;
    }

    test::TempDir dir;
    test::MessageRecorder messages;
    AppState state;
    MailMessage bericht;
};

TEST_F(LotMessageTest, FillsInNameAndDrawnNameLineByLine) {
    struct Case {
        const char* what;
        DEELNEMER deelnemer;
        std::string sjabloon;
        Lines expected;
    };
    const Case cases[] = {
        {"both placeholders", drew("Jan", "Piet"), "{naam}, {briefel}", {"Jan, Piet"}},
        {"upper-case forms", drew("Jan", "Piet"), "{NAAM}, {BRIEFEL}", {"JAN, PIET"}},
        {"upper case of more than ASCII",
         drew("Zoë", "Éva"),
         "{NAAM} trekt {BRIEFEL}",
         {"ZOË trekt ÉVA"}},
        {"a line without placeholders", drew("Jan", "Piet"), "Hallo daar", {"Hallo daar"}},
        {"the first of two", drew("Jan", "Piet"), "{naam} {naam}", {"Jan {naam}"}},
        {"lower case first", drew("Jan", "Piet"), "{NAAM} {naam}", {"{NAAM} Jan"}},
        {"mixed case stays", drew("Jan", "Piet"), "{Naam} {Briefel}", {"{Naam} {Briefel}"}},
        {"a name holding {briefel}",
         drew("Jan {briefel}", "Piet"),
         "{naam} trekt {briefel}",
         {"Jan Piet trekt {briefel}"}},
        {"three lines and a final line break",
         drew("Jan", "Piet"),
         "a\nb {naam}\nc\n",
         {"a", "b Jan", "c", ""}},
        {"three lines without it", drew("Jan", "Piet"), "a\r\nb {naam}\r\nc", {"a", "b Jan", "c"}},
        {"the drawn address never",
         drew("Jan", "Piet"),
         "{email} {getrokkenEmail}",
         {"{email} {getrokkenEmail}"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bodyFor(c.deelnemer, c.sjabloon), c.expected) << c.what;
    }
}

TEST_F(LotMessageTest, SetsSubjectSenderAndTheOneRecipient) {
    bericht.Recipients.Add().Address = "oud@example.org";
    bericht.Recipients.Add().Address = "ouder@example.org";
    bericht.Subject = "Oud";

    bodyFor(drew("Jan", "Piet"), "{naam}\n");
    bodyFor(drew("Zoë", "Jan"), "Beste {naam},\n");

    EXPECT_EQ(bericht.Subject, "Jouw briefel van Sint");
    EXPECT_EQ(bericht.From.Name, "Sint");
    EXPECT_EQ(bericht.From.Address, "sint@example.org");
    ASSERT_EQ(bericht.Recipients.Count(), 1u);
    EXPECT_EQ(bericht.Recipients[0].Name, "Zoë");
    EXPECT_EQ(bericht.Recipients[0].Address, "Zoë@example.org");
    EXPECT_EQ(bericht.Body, (Lines{"Beste Zoë,", ""}));
}

TEST_F(LotMessageTest, TheTemplateIsReadAnewAndItsReaderStaysWithTheCaller) {
    test::writeFile(state.files.templateFile(), "eerste versie\n");
    const std::unique_ptr<IFILE> first = composeLotMessage(bericht, drew("Jan", "Piet"), state);
    test::writeFile(state.files.templateFile(), "tweede versie {naam}");
    const std::unique_ptr<IFILE> second = composeLotMessage(bericht, drew("Zoë", "Jan"), state);

    EXPECT_EQ(bericht.Body, Lines{"tweede versie Zoë"});
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->FileName(), state.files.templateFile());
    EXPECT_TRUE(second->Eof());
}

TEST_F(LotMessageTest, AMissingTemplateStopsTheComposition) {
    EXPECT_THROW(composeLotMessage(bericht, drew("Jan", "Piet"), state), Exception);
    EXPECT_EQ(messages.texts(),
              Lines{"Kan bestand " + state.files.templateFile() + " niet openen voor lezen"});
}

} // namespace
} // namespace briefels
