/*
 * Starts the program with three participants and a two-line template, then opens the message
 * preview through the voorbeeld action; each test meets the modal dialog with a step queued on
 * program.dialogs. The tests check the text shown before any draw, the warning about placeholders
 * that fill in nothing, and what happens when the template file is missing.
 */
#include "program_under_test.h"

#include <filesystem>

#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace briefels {
namespace {

class MessagePreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeFile(program.state.files.settingsFile(),
                        "[Smtp]\nServernaam=smtp.example.org\nAntwoordadres=sint@example.org\n"
                        "[Deelnemers]\nAantal=3\n"
                        "Naam0=Anna\nEmail0=anna@example.org\n"
                        "Naam1=Bert\nEmail1=bert@example.org\n"
                        "Naam2=Cees\nEmail2=cees@example.org\n");
        // The template uses CRLF line ends, while the expected preview text in the first test has
        // plain newlines.
        test::writeFile(program.state.files.templateFile(),
                        "Beste {naam},\r\nJij trekt {briefel}.\r\n");
        program.start();
    }

    test::ProgramUnderTest program;
};

// Before any draw the first participant, Anna, is previewed, and {briefel} shows a placeholder
// text because no name has been drawn yet. The values are copied out inside the step, because the
// dialog is closed once trigger() returns.
TEST_F(MessagePreviewTest, ShowsTheFirstParticipantsMessageReadOnlyBeforeAnyDraw) {
    QString shown;
    bool readOnly = false;
    program.dialogs.expect([&](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Voorbeeld van het bericht"));
        const auto* text = dialog.findChild<QPlainTextEdit*>(QStringLiteral("Bericht"));
        ASSERT_NE(text, nullptr);
        shown = text->toPlainText();
        readOnly = text->isReadOnly();
        dialog.close();
    });
    program.trigger("voorbeeld");
    EXPECT_EQ(program.dialogs.shown(), std::vector<std::string>{"MessagePreview"});
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(shown, QStringLiteral("Van: Sint <sint@example.org>\n"
                                    "Aan: Anna <anna@example.org>\n"
                                    "Onderwerp: Jouw briefel van Sint\n"
                                    "\n"
                                    "Beste Anna,\n"
                                    "Jij trekt (de getrokken naam).\n"));
    EXPECT_TRUE(program.messages.entries().empty());
}

// A template whose placeholders all fill in leaves the warning hidden, read as a null string. The
// second template's warning names, in order of appearance, the wrong-case {Naam}, the misspelt
// {brifel} and the unclosed {naam, joined by a comma and 'en'.
TEST_F(MessagePreviewTest, NamesWhatInTheTemplateFillsInNothing) {
    struct Case {
        std::string sjabloon;
        QString warning;
    };
    const Case cases[] = {
        {"Beste {naam},\n", QString()},
        {"Beste {Naam},\n{brifel} {naam", QStringLiteral("Het sjabloon bevat {Naam}, {brifel} en "
                                                          "{naam, die niets worden.")},
    };
    for (const Case& c : cases) {
        test::writeFile(program.state.files.templateFile(), c.sjabloon);
        QString warning;
        program.dialogs.expect([&](QWidget& dialog) {
            const auto* label = dialog.findChild<QLabel*>(QStringLiteral("lblWaarschuwing"));
            // isVisibleTo judges the label against the dialog only, so a label the dialog hides
            // counts as no warning.
            warning = label->isVisibleTo(&dialog) ? label->text() : QString();
            dialog.close();
        });
        program.trigger("voorbeeld");
        EXPECT_EQ(warning, c.warning);
    }
}

// Without a template no preview window opens. The reader's own message naming the file comes
// first, then the error.
TEST_F(MessagePreviewTest, AMissingTemplateShowsTheReadersMessageAndNoWindow) {
    std::filesystem::remove(program.state.files.templateFile());
    program.trigger("voorbeeld");
    EXPECT_TRUE(program.dialogs.shown().empty());
    EXPECT_EQ(program.messages.entries(),
              (std::vector<test::MessageRecorder::Entry>{
                  {MessageKind::Message,
                   "Kan bestand " + program.state.files.templateFile() + " niet openen voor lezen"},
                  {MessageKind::Error, "Kan invoerbestand niet lezen."}}));
}

} // namespace
} // namespace briefels
