/*
 * Tests composeLotPreview, which fills a MailMessage from the template file, the reply address
 * setting and the participant list, and previewLines, which turns that message into header lines,
 * one empty line and the body lines. The fixture writes a template that uses every placeholder
 * these tests check. Each test then varies only the participants, or passes editor text and
 * settings of its own. The preview shows the first participant's name and address, but the drawn
 * name and wish list appear only as parenthesized descriptions, and composing it leaves the stored
 * draw and settings unchanged.
 */
#include "app_state.h"
#include "exception.h"
#include "mailing/lot_preview.h"
#include "message_recorder.h"
#include "temp_dir.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Lines = std::vector<std::string>;

class LotPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every expected From line below carries this address.
        state.settings.smtpAntwoordadres = "sint@example.org";
        // The template uses CRLF line ends, and the expected preview has one line per template
        // line without the "\r"; its first line becomes the greeting after the empty line, and the
        // other four make up the shared body.
        test::writeFile(state.files.templateFile(),
                        "Beste {naam},\r\nJij trekt {briefel}.\r\n{BRIEFEL}!\r\n{wensen}\r\nSint");
    }

    // Composes into a fresh message on each call, so one case never sees the content of an earlier
    // one; this overload reads the stored template and settings.
    Lines preview() {
        MailMessage bericht;
        composeLotPreview(bericht, state);
        return previewLines(bericht);
    }

    // dir is declared before state because state's AppFiles uses dir.file, and members are
    // initialized in declaration order.
    test::TempDir dir;
    AppState state{AppFiles(dir.file("briefels"))};
    // Collects the messages shown while the test runs; the last test reads the template error from
    // it.
    test::MessageRecorder messages;
};

TEST_F(LotPreviewTest, ShowsTheFirstParticipantsMessageWithoutTheDraw) {
    struct Case {
        const char* what;
        DeelnemerLijst deelnemers;
        Lines expected;
    };
    DEELNEMER anna("Anna", "anna@example.org");
    // Anna's draw is set, so the preview is composed after a draw; the preview must still hide the
    // drawn name.
    anna.getrokkenNaam = "Bert"; // a draw has been made
    anna.getrokkenEmail = "bert@example.org";
    DEELNEMER bert("Bert", "bert@example.org");
    bert.wensen = {"fiets"}; // Anna's draw: never in a preview
    // The body is the same in both cases; only the headers and the greeting depend on whether
    // there is a first participant.
    const Lines body = {"Jij trekt (de getrokken naam).", "(DE GETROKKEN NAAM)!",
                        "(het verlanglijstje)", "Sint"};
    const Case cases[] = {
        {"after a draw",
         {anna, bert},
         {"Van: Sint <sint@example.org>", "Aan: Anna <anna@example.org>",
          "Onderwerp: Jouw briefel van Sint", "", "Beste Anna,"}},
        {"without participants",
         {},
         {"Van: Sint <sint@example.org>", "Aan: (naam van de deelnemer) <(adres van de deelnemer)>",
          "Onderwerp: Jouw briefel van Sint", "", "Beste (naam van de deelnemer),"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replacing the list per case makes the empty case show the descriptions for name and
        // address instead of Anna's.
        state.deelnemerLijst = c.deelnemers;
        Lines expected = c.expected;
        expected.insert(expected.end(), body.begin(), body.end());
        EXPECT_EQ(preview(), expected);
        // Composing must not clear the first participant's draw.
        if (!c.deelnemers.empty()) {
            EXPECT_EQ(state.deelnemerLijst[0].getrokkenNaam, "Bert"); // the draw stays
        }
    }
    EXPECT_TRUE(messages.entries().empty());
}

TEST_F(LotPreviewTest, TheEditorsTextAndSettingsShowBeforeTheyAreStored) {
    DEELNEMER anna("Anna de Vries", "anna@example.org");
    anna.getrokkenNaam = "Bert";
    anna.getrokkenEmail = "bert@example.org";
    DEELNEMER bert("Bert", "bert@example.org");
    bert.wensen = {"fiets", "boek"};
    state.deelnemerLijst = {anna, bert};
    state.settings.bericht.onderwerp = "Opgeslagen onderwerp";
    // As the expected lines show, the first field becomes the subject, the second fills {datum}
    // and the third fills {bedrag}.
    const BerichtInstellingen getypt = {"Lootjes", "5 december", "€ 15", "niets"};
    MailMessage bericht;
    // This text uses bare "\n" line ends, and {voornaam} yields only "Anna" from "Anna de Vries";
    // {wensen} still yields the description though Bert has two wishes.
    composeLotPreview(bericht, state, "Dag {voornaam}, voor {BRIEFEL} op {datum} ({bedrag}):\n{wensen}",
                      getypt);
    EXPECT_EQ(previewLines(bericht),
              (Lines{"Van: Sint <sint@example.org>", "Aan: Anna de Vries <anna@example.org>",
                     "Onderwerp: Lootjes", "",
                     "Dag Anna, voor (DE GETROKKEN NAAM) op 5 december (€ 15):",
                     "(het verlanglijstje)"}));
    // The typed subject only reaches the preview; the stored one is kept.
    EXPECT_EQ(state.settings.bericht.onderwerp, "Opgeslagen onderwerp");
}

TEST_F(LotPreviewTest, AMissingTemplateShowsTheReadersMessage) {
    std::filesystem::remove(state.files.templateFile());
    // A missing template is not shown as an empty preview: composing throws, and the reader's
    // message naming the file is shown once.
    EXPECT_THROW(preview(), Exception);
    EXPECT_EQ(messages.texts(),
              Lines{"Kan bestand " + state.files.templateFile() + " niet openen voor lezen"});
}

} // namespace
} // namespace briefels
