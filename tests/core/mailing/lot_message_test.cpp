/*
 * Tests how a lot message is composed and how it arrives. vervang fills placeholders in one line
 * of text, and voornaam takes a first name. onbekendePlaatshouders, onbekendePlaatsen and
 * opsomming find and list text that looks like a placeholder but is not one. composeLotMessage
 * reads the template file from disk on every call and fills a MailMessage for one participant.
 * stuurBriefels sends a message to each participant through an SMTP test server, where the
 * messages are decoded as a mail reader would and compared line by line.
 */
#include "app_state.h"
#include "exception.h"
#include "mailing/lot_message.h"
#include "mailing/sending_run.h"
#include "message_recorder.h"
#include "recording_view.h"
#include "ring_draw.h"
#include "smtp_test_server.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Lines = std::vector<std::string>;

// The fields fill, in order, {naam}, {voornaam}, {briefel}, {datum}, {bedrag} and {wensen}, as the
// cases show.
TEST(VervangTest, ReplacesEveryPlaceholderInOnePass) {
    const Invulling invulling = {"Jan de Vries", "Jan", "Zoë", "5 december", "€ 15", "boek\nsjaal"};
    // Only the all-lower-case and all-upper-case forms are placeholders, and the upper-case form
    // upper-cases its value, ë included. "{{naam}}" keeps its outer braces, and an unclosed
    // "{naam" stays as it is.
    const std::pair<std::string, std::string> cases[] = {
        {"Beste {voornaam},", "Beste Jan,"},
        {"{naam} en {naam}", "Jan de Vries en Jan de Vries"},
        {"{NAAM} en {naam}", "JAN DE VRIES en Jan de Vries"},
        {"voor {briefel}, {BRIEFEL}!", "voor Zoë, ZOË!"},
        {"{datum}{bedrag}", "5 december€ 15"},
        {"{wensen}", "boek\nsjaal"},
        {"{WENSEN}", "BOEK\nSJAAL"},
        {"{Naam} {nAAM} {brifel} {naam", "{Naam} {nAAM} {brifel} {naam"},
        {"{{naam}}", "{Jan de Vries}"},
        {"geen plaatshouder", "geen plaatshouder"},
    };
    for (const auto& [line, expected] : cases) {
        std::string filled = line;
        vervang(filled, invulling);
        EXPECT_EQ(filled, expected) << line;
    }
    // A value is not read for placeholders itself.
    std::string line = "{naam} trekt {briefel}";
    // The inserted values contain placeholders, and they stay as they are because the line is
    // scanned only once.
    vervang(line, Invulling{"Jan {briefel}", "", "Piet {naam}", "", "", ""});
    EXPECT_EQ(line, "Jan {briefel} trekt Piet {naam}");
}

// Leading spaces and tabs are skipped and the name ends at the next whitespace; an empty name
// gives an empty result.
TEST(VoornaamTest, IsTheFirstWordOfTheName) {
    EXPECT_EQ(voornaam("Jan de Vries"), "Jan");
    EXPECT_EQ(voornaam("  Zoë\tJansen "), "Zoë");
    EXPECT_EQ(voornaam("Piet"), "Piet");
    EXPECT_EQ(voornaam(""), "");
}

TEST(OnbekendePlaatshoudersTest, FindsWhatLooksLikeAPlaceholderAndFillsInNothing) {
    // Known placeholders in either case are not reported, and neither are "{ }", "{}" and "{{
    // :-}". Only "{123" is reported.
    EXPECT_EQ(onbekendePlaatshouders({"Beste {naam}, {NAAM} {voornaam} {VOORNAAM}",
                                      "{briefel} {datum} {bedrag} {wensen} {WENSEN}",
                                      "{ } {{ :-} {} {123"}),
              Lines{"{123"});
    // Results come in the order they first appear, and "{brifel}" is listed once. "{naam," is
    // reported as "{naam" because the comma ends it, and then it is the same as the later "{naam".
    EXPECT_EQ(onbekendePlaatshouders({"Beste {brifel} en {Naam}", "{naam,", "{brifel} {naam"}),
              (Lines{"{brifel}", "{Naam}", "{naam"}));
    // Positions are in bytes: "Zoë " is 5 bytes, because ë takes two, so "{brifel}" starts at 5
    // and is 8 long. The space after it sits at 13, so "{naam" starts at 14 and is 5 long.
    const std::vector<Plaats> plaatsen = onbekendePlaatsen("Zoë {brifel} {naam");
    ASSERT_EQ(plaatsen.size(), 2u);
    EXPECT_EQ(plaatsen[0].at, 5u);
    EXPECT_EQ(plaatsen[0].size, 8u);
    EXPECT_EQ(plaatsen[1].at, 14u);
    EXPECT_EQ(plaatsen[1].size, 5u);
    EXPECT_EQ(opsomming({"{a}"}), "{a}");
    // Items are joined with ", " except the last, which gets " en ".
    EXPECT_EQ(opsomming({"{a}", "{b}", "{c}"}), "{a}, {b} en {c}");
}

class LotMessageTest : public ::testing::Test {
protected:
    // dir is declared before state, so the temporary directory already exists when state is built
    // inside it. The reply address set here is the sender the tests expect.
    LotMessageTest() : state(AppFiles(dir.file("briefels"))) {
        state.settings.smtpAntwoordadres = "sint@example.org";
    }

    // The body composed for the participant from a template holding these bytes.
    Lines bodyFor(const DEELNEMER& deelnemer, const std::string& sjabloon) {
        test::writeFile(state.files.templateFile(), sjabloon);
        composeLotMessage(bericht, deelnemer, state);
        return bericht.Body;
    }

    // The participant and the one they drew both get an address made from their name at
    // example.org.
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

// {naam} is the participant's own name and {briefel} the drawn name. Both "\n" and "\r\n" split
// lines, and a final line break gives an empty last line.
TEST_F(LotMessageTest, FillsInThePlaceholdersLineByLine) {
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
        {"every one of two", drew("Jan", "Piet"), "{briefel} {briefel}", {"Piet Piet"}},
        {"both forms", drew("Jan", "Piet"), "{BRIEFEL} {briefel}", {"PIET Piet"}},
        {"mixed case stays", drew("Jan", "Piet"), "{Naam} {Briefel}", {"{Naam} {Briefel}"}},
        {"a name holding {briefel}",
         drew("Jan {briefel}", "Piet"),
         "{naam} trekt {briefel}",
         {"Jan {briefel} trekt Piet"}},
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

// Recipients and Subject are given old values first and composed twice. Only one recipient is
// left, from the second composition, so each composition replaces whatever was there before.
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

// The first reader is still held when the file is rewritten, and the second composition still sees
// the new text. The returned reader belongs to the caller and has already been read to the end.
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

// The temporary directory has no template, so composing throws, and one message naming the
// template path is recorded.
TEST_F(LotMessageTest, AMissingTemplateStopsTheComposition) {
    EXPECT_THROW(composeLotMessage(bericht, drew("Jan", "Piet"), state), Exception);
    EXPECT_EQ(messages.texts(),
              Lines{"Kan bestand " + state.files.templateFile() + " niet openen voor lezen"});
}

// The messages as a mail reader shows them, after quoted-printable and RFC 2047.
class LotMessageOnTheWireTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::useSmtpLibrary(); }

    // Jan de Vries drew Piet, whose wishes are a book and a scarf; Zoë drew
    // Jan, who has no list.
    LotMessageOnTheWireTest() {
        state.deelnemerLijst = test::janPietZoeInARing();
        state.deelnemerLijst[0].naam = "Jan de Vries";
        state.deelnemerLijst[2].getrokkenNaam = "Jan de Vries";
        state.deelnemerLijst[1].wensen = {"boek", "sjaal"};
        state.deelnemersAantal = 3;
        state.settings.smtpAntwoordadres = "sint@example.org";
        server.configure(state.settings);
    }

    test::TempDir dir;
    // Declared after dir, whose directory it uses.
    AppState state{AppFiles(dir.file("briefels"))};
    test::MessageRecorder messages;
    test::SmtpTestServer server;
    MailMessage bericht;
    std::vector<UndeliveredLot> mislukt;
    test::RecordingView view;
};

TEST_F(LotMessageOnTheWireTest, EveryTemplateReachesTheReaderAsComposed) {
    // The last setting is the text that {wensen} becomes for someone without a wish list, as Zoë's
    // expected line shows.
    const BerichtInstellingen sinterklaas = {"Lootjes voor Sinterklaas", "zaterdag 5 december",
                                             "€ 15", std::string(standaardGeenWensen)};
    std::string lang;
    // 500 characters of two bytes each, 1,000 bytes in all. The reader gets them as lines of 128,
    // 128, 128 and 116 characters (500 in all), followed by the empty line from the final CRLF.
    for (int i = 0; i < 500; ++i) {
        lang += "ë"; // 1,000 bytes of two-byte characters
    }
    const auto ees = [](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            text += "ë";
        }
        return text;
    };
    struct Case {
        const char* what;
        BerichtInstellingen instellingen;
        std::string sjabloon;
        std::string subject;
        Lines jan; // who drew Piet
        Lines zoe; // who drew Jan, without a wish list
    };
    // Most cases check only Jan's message; Zoë's is compared only when its expected lines are
    // given.
    const Case cases[] = {
        {"every placeholder",
         sinterklaas,
         "{naam}|{voornaam}|{briefel}|{datum}|{bedrag}\n{wensen}",
         "Lootjes voor Sinterklaas",
         {"Jan de Vries|Jan|Piet|zaterdag 5 december|€ 15", "boek", "sjaal"},
         {"Zoë|Zoë|Jan de Vries|zaterdag 5 december|€ 15", "Geen verlanglijstje opgegeven."}},
        {"twice on a line, in capitals",
         sinterklaas,
         "{briefel} en {BRIEFEL}, {VOORNAAM}: {WENSEN}\n",
         "Lootjes voor Sinterklaas",
         {"Piet en PIET, JAN: BOEK", "SJAAL", ""},
         {"Jan de Vries en JAN DE VRIES, ZOË: GEEN VERLANGLIJSTJE OPGEGEVEN.", ""}},
        {"unknown ones stay",
         sinterklaas,
         "{brifel} {Naam} {naam",
         "Lootjes voor Sinterklaas",
         {"{brifel} {Naam} {naam"},
         {}},
        {"a 1,000-byte line of two-byte characters",
         sinterklaas,
         lang + "\r\n",
         "Lootjes voor Sinterklaas",
         {ees(128), ees(128), ees(128), ees(116), ""},
         {}},
        {"Windows-1252", sinterklaas, "Voor \x80 15 bij Ren\xE9", "Lootjes voor Sinterklaas",
         {"Voor € 15 bij René"}, {}},
        {"empty settings",
         {"", "", "", ""},
         "Op {datum} voor {bedrag}: {wensen}.",
         "Jouw briefel van Sint",
         {"Op  voor : boek", "sjaal."},
         {"Op  voor : ."}},
        {"absent settings",
         {},
         "{wensen}",
         "Jouw briefel van Sint",
         {"boek", "sjaal"},
         {"Geen verlanglijstje opgegeven."}},
    };
    // The server keeps every message it has received, so the count grows by three each run. Jan's
    // message is taken as the third from the end and Zoë's as the last, following the
    // participants' order.
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::writeFile(state.files.templateFile(), c.sjabloon);
        state.settings.bericht = c.instellingen;
        stuurBriefels(state, bericht, view, mislukt);
        EXPECT_TRUE(mislukt.empty());
        sent += 3;
        const auto& received = server.waitForMessages(sent);
        ASSERT_EQ(received.size(), sent);
        const test::ReceivedMessage& jan = received[sent - 3];
        EXPECT_EQ(jan.subject, c.subject);
        EXPECT_EQ(jan.bodyLines, c.jan);
        EXPECT_TRUE(jan.defects.empty());
        if (!c.zoe.empty()) {
            EXPECT_EQ(received[sent - 1].bodyLines, c.zoe);
        }
    }
    // No message was recorded in any of the runs.
    EXPECT_TRUE(messages.entries().empty());
}

} // namespace
} // namespace briefels
