/*
 * Drives the template editor and the wish-lists dialog through their widgets, against a settings
 * file and a template written into a temporary directory. The fixture loads the settings quietly
 * and gives the first participant a drawn partner, so the preview has real draw data that it must
 * never reveal. A dialog driver answers the modal save-changes box; it is armed before the key
 * press that raises the box. A recorder captures error messages, so each test can check what was
 * shown and what ended up on disk. WishListsDialogTest reuses the same fixture and state.
 */
#include "app_state.h"
#include "exception.h"
#include "message_recorder.h"
#include "modal_dialog_driver.h"
#include "quiet_settings_load.h"
#include "temp_dir.h"
#include "template_editor.h"
#include "wish_lists_dialog.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Lines = std::vector<std::string>;

// Anna de Vries has drawn Bert, whose wish is a bike.
const std::string settings = "[Smtp]\nAntwoordadres=sint@example.org\n"
                             "[Bericht]\nOnderwerp=Lootjes\nDatum=5 december\nBedrag=€ 15\n"
                             "[Deelnemers]\nAantal=3\n"
                             "Naam0=Anna de Vries\nEmail0=anna@x.nl\n"
                             "Naam1=Bert\nEmail1=bert@x.nl\nWensen1=fiets\n"
                             "Naam2=Cees\nEmail2=cees@x.nl\n";

class TemplateEditorTest : public ::testing::Test {
protected:
    TemplateEditorTest() {
        // The template uses CRLF line ends. The editor shows them as plain newlines, and a save
        // must write CRLF back.
        test::writeFile(state.files.settingsFile(), settings);
        test::writeFile(state.files.templateFile(),
                        "Beste {voornaam},\r\nJij trekt {briefel}.\r\n");
        // Settings must load before the draw is patched in, because loading fills the
        // deelnemerLijst that index 0 relies on.
        test::loadSettingsQuietly(state);
        // Gives Anna a drawn partner and that partner's wishes, so the preview test can prove that
        // neither leaks into the preview.
        state.deelnemerLijst[0].getrokkenNaam = "Bert";
        state.deelnemerLijst[0].getrokkenEmail = "bert@x.nl";
    }

    // Each call replaces the previous editor, so every loop case starts fresh. Making the editor
    // the active window lets key clicks and focus checks reach it.
    void open() {
        editor = std::make_unique<TemplateEditor>(state);
        editor->show();
        QApplication::setActiveWindow(editor.get());
        QApplication::processEvents();
    }

    // EXPECT_NE only records the missing name; it does not stop the test.
    template <typename T> T& child(const char* name) {
        T* found = editor->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    QPlainTextEdit& sjabloon() { return child<QPlainTextEdit>("Sjabloon"); }
    QString preview() { return child<QPlainTextEdit>("Voorbeeld").toPlainText(); }
    void click(const char* name) { QTest::mouseClick(&child<QPushButton>(name), Qt::LeftButton); }
    // Answers "Wijzigingen bewaren?" with the button of that name.
    void answer(const char* button) {
        // Must be set up before the key press that raises the box, because the driver handles the
        // next modal dialog it sees.
        dialogs.expect([button](QWidget& box) {
            box.findChild<QPushButton*>(QString::fromUtf8(button))->click();
        });
    }

    test::TempDir dir;
    test::MessageRecorder messages;
    test::ModalDialogDriver dialogs;
    // Members are built in declaration order, so dir exists before state takes its path from it.
    // editor, declared last, is destroyed first, before state.
    AppState state{AppFiles(dir.file("briefels"))};
    std::unique_ptr<TemplateEditor> editor;
};

// The preview fills the placeholders from the first participant. {briefel} and the wishes
// placeholder show neutral wording instead of Bert's name and his wish.
TEST_F(TemplateEditorTest, ThePreviewFollowsTheTypingAndNeverShowsTheDraw) {
    open();
    EXPECT_EQ(sjabloon().toPlainText(),
              QStringLiteral("Beste {voornaam},\nJij trekt {briefel}.\n"));
    EXPECT_EQ(child<QLineEdit>("Onderwerp").text(), QStringLiteral("Lootjes"));
    EXPECT_EQ(child<QLineEdit>("Datum").text(), QStringLiteral("5 december"));
    EXPECT_EQ(child<QLineEdit>("Bedrag").text(), QStringLiteral("€ 15"));

    sjabloon().moveCursor(QTextCursor::End);
    QTest::keyClicks(&sjabloon(), "Wensen: ");
    click("btn_wensen"); // at the cursor
    QTest::keyClicks(&sjabloon(), " op ");
    click("btn_datum");
    // Typing into the subject field updates the preview's subject line as well.
    QTest::keyClicks(&child<QLineEdit>("Onderwerp"), "!");
    EXPECT_EQ(preview(), QStringLiteral("Van: Sint <sint@example.org>\n"
                                        "Aan: Anna de Vries <anna@x.nl>\n"
                                        "Onderwerp: Lootjes!\n\n"
                                        "Beste Anna,\n"
                                        "Jij trekt (de getrokken naam).\n"
                                        "Wensen: (het verlanglijstje) op 5 december"));
    EXPECT_FALSE(preview().contains(QStringLiteral("Bert")));
    EXPECT_FALSE(preview().contains(QStringLiteral("fiets")));
    // Clicking a placeholder button must hand focus back to the template text.
    EXPECT_TRUE(sjabloon().hasFocus());
}

// {naam} is a known placeholder, {brifel} is unknown, and the last {naam is unclosed. Only the
// last two must be marked and named.
TEST_F(TemplateEditorTest, UnknownPlaceholdersAreMarkedAndNamed) {
    open();
    auto& onbekend = child<QLabel>("lblOnbekend");
    EXPECT_FALSE(onbekend.isVisible());
    // In "Zoë {brifel} {naam} {naam", where ë is one character, {brifel} starts at 4 with length 8
    // and the unclosed {naam starts at 20 with length 5.
    sjabloon().setPlainText(QStringLiteral("Zoë {brifel} {naam} {naam"));
    EXPECT_TRUE(onbekend.isVisible());
    EXPECT_EQ(onbekend.text(), QStringLiteral("Wordt niets: {brifel} en {naam"));

    std::vector<std::pair<int, int>> marked;
    // Only the wave-underlined ranges of the first block's layout count as marks.
    for (const QTextLayout::FormatRange& range :
         sjabloon().document()->firstBlock().layout()->formats()) {
        if (range.format.underlineStyle() == QTextCharFormat::WaveUnderline) {
            marked.emplace_back(range.start, range.length);
        }
    }
    EXPECT_EQ(marked, (std::vector<std::pair<int, int>>{{4, 8}, {20, 5}}));
}

TEST_F(TemplateEditorTest, OkWritesTheTemplateInItsLineEndsAndTheSettings) {
    // The \x80 byte must be read as the euro sign and saved as such. The CRLF ends must be kept,
    // and the typed "Sint" gets no line end added after it.
    test::writeFile(state.files.templateFile(),
                    "Beste {naam},\r\nVoor \x80 15\r\n"); // Windows-1252
    open();
    sjabloon().moveCursor(QTextCursor::End);
    QTest::keyClicks(&sjabloon(), "Sint");
    // A cleared subject must be stored empty rather than keep its old value.
    child<QLineEdit>("Onderwerp").clear();
    child<QLineEdit>("Bedrag").setText(QStringLiteral("€ 20"));
    click("btnOk");

    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_EQ(test::readFile(state.files.templateFile()), "Beste {naam},\r\nVoor € 15\r\nSint");
    EXPECT_EQ(state.settings.bericht.onderwerp, "");
    EXPECT_EQ(state.settings.bericht.bedrag, "€ 20");
    const std::string ini = test::readFile(state.files.settingsFile());
    // The [Bericht] keys are written in a fixed order, and an empty value is still written.
    EXPECT_NE(ini.find("[Bericht]\nOnderwerp=\nDatum=5 december\nBedrag=€ 20\n"), std::string::npos)
        << ini;
    EXPECT_TRUE(messages.entries().empty());
    EXPECT_TRUE(dialogs.shown().empty());
}

#ifndef _WIN32
// Linux alone: file modes and symbolic links. The template is the user's own
// file: a save keeps its mode, through a link too, and a link that points at
// nothing is refused rather than given a target.
TEST_F(TemplateEditorTest, ASaveKeepsTheFilesModeAndRefusesALinkToNothing) {
    namespace fs = std::filesystem;
    const std::string file = state.files.templateFile();
    const std::string target = dir.file("echt.txt");
    struct Case {
        const char* name;
        std::function<void()> before; // the file as it is once the editor is open
        fs::perms mode;               // of what the save wrote
    };
    // The second case replaces the template with a relative link to a file of mode 0640. The saved
    // mode is then the target's, and the link itself must survive.
    const Case cases[] = {
        {"a file readable by all",
         [&] { fs::permissions(file, fs::perms(0644)); }, fs::perms(0644)},
        {"a link to a file of its group",
         [&] {
             test::writeFile(target, "oud");
             fs::permissions(target, fs::perms(0640));
             fs::remove(file);
             // A relative link resolves in the link's own directory, which is why the target is
             // made with dir.file.
             fs::create_symlink("echt.txt", file);
         },
         fs::perms(0640)},
    };
    // Each case opens the editor before changing the file, so the save meets a file that changed
    // after it was read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        c.before();
        sjabloon().setPlainText(QStringLiteral("Dag {naam}, jij trekt {briefel}."));
        click("btnOk");
        EXPECT_EQ(editor->result(), QDialog::Accepted);
        EXPECT_EQ(test::readFile(file), "Dag {naam}, jij trekt {briefel}.");
        EXPECT_EQ(fs::status(file).permissions(), c.mode);
        EXPECT_TRUE(messages.entries().empty());
    }
    // After the link case the template path is still a symbolic link, so the save wrote through it
    // instead of replacing it.
    EXPECT_TRUE(fs::is_symlink(file));

    open();
    fs::remove(file);
    // A dangling link: the save must report an error, keep the editor open, and create no weg.txt.
    fs::create_symlink("weg.txt", file);
    sjabloon().setPlainText(QStringLiteral("Dag {naam}."));
    click("btnOk");
    EXPECT_EQ(messages.entries(), (std::vector<test::MessageRecorder::Entry>{
                                      {MessageKind::Error, "Kan sjabloon " + file + " niet opslaan."}}));
    EXPECT_TRUE(editor->isVisible()); // the text is not lost
    EXPECT_FALSE(fs::exists(dir.file("weg.txt")));
    EXPECT_TRUE(fs::is_symlink(file));
}
#endif

// Escape without edits closes silently. After an edit it raises the save-changes box: Annuleren
// keeps the editor open, Nee discards the edit, and Ja saves the added x.
TEST_F(TemplateEditorTest, EscapeAsksOnlyWhenSomethingChanged) {
    const std::string before = test::readFile(state.files.templateFile());
    open();
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(dialogs.shown().empty());

    struct Case {
        const char* button;
        bool staysOpen;
        std::string file;
    };
    const Case cases[] = {
        {"btnAnnuleren", true, before},
        {"btnNee", false, before},
        {"btnJa", false, before + "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        open();
        sjabloon().moveCursor(QTextCursor::End);
        QTest::keyClicks(&sjabloon(), "x");
        // Armed before Escape, which raises the box.
        answer(c.button);
        QTest::keyClick(editor.get(), Qt::Key_Escape);
        EXPECT_EQ(editor->isVisible(), c.staysOpen);
        EXPECT_EQ(test::readFile(state.files.templateFile()), c.file);
    }
    // One box per edited case, and none for the unedited close at the start.
    EXPECT_EQ(dialogs.shown(), (Lines(3, "SaveChangesBox")));
}

TEST_F(TemplateEditorTest, AMissingTemplateStartsFromTheExampleAndAnOddOneIsRefused) {
    std::filesystem::remove(state.files.templateFile());
    open();
    EXPECT_TRUE(sjabloon().toPlainText().contains(QStringLiteral("{briefel}")));
    EXPECT_FALSE(std::filesystem::exists(state.files.templateFile())); // not before OK
    // The editor is destroyed before the template path becomes a directory or a FIFO.
    editor.reset();

#ifdef _WIN32
    std::filesystem::create_directory(state.files.templateFile()); // Windows has no FIFO
#else
    // Opening a FIFO for reading waits for a writer, so the constructor must refuse the path by
    // throwing instead of reading it.
    ASSERT_EQ(mkfifo(state.files.templateFile().c_str(), 0600), 0);
#endif
    try {
        TemplateEditor refused(state);
        FAIL() << "opened it";
    } catch (const Exception& error) {
        EXPECT_EQ(error.what(),
                  "Kan bestand " + state.files.templateFile() + " niet openen voor lezen");
    }
}

// Both new windows: a name for every control a screen reader reaches, a
// mnemonic of its own for every button and labelled field, room on a small
// screen.
TEST_F(TemplateEditorTest, BothWindowsAreReachableByKeyboardAndFitASmallScreen) {
    // Each window is built through a factory so it lives only for its own loop iteration.
    const std::pair<const char*, std::function<std::unique_ptr<QDialog>()>> windows[] = {
        {"TemplateEditor", [this] { return std::make_unique<TemplateEditor>(state); }},
        {"WishListsDialog", [this] { return std::make_unique<WishListsDialog>(state); }},
    };
    for (const auto& [name, make] : windows) {
        SCOPED_TRACE(name);
        const std::unique_ptr<QDialog> window = make();
        window->show();
        QApplication::processEvents();
        std::set<QChar> mnemonics;
        // Takes the character after the first ampersand, lower-cased. It fails if a text has no
        // ampersand, or if the window already uses that letter, so "&Ok" and "&OK" would clash.
        const auto mnemonic = [&](const QString& text) {
            const qsizetype amp = text.indexOf(u'&');
            ASSERT_GE(amp, 0) << text.toStdString();
            EXPECT_TRUE(mnemonics.insert(text.at(amp + 1).toLower()).second) << text.toStdString();
        };
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            // Only focusable direct children visible in the window need a name. Scroll bars and
            // nested widgets such as viewports are skipped.
            if (widget->focusPolicy() != Qt::NoFocus && widget->isVisibleTo(window.get()) &&
                !widget->inherits("QScrollBar") && widget->parentWidget() == window.get()) {
                EXPECT_FALSE(widget->accessibleName().isEmpty())
                    << widget->objectName().toStdString();
            }
            if (!widget->toolTip().isEmpty()) {
                // A tooltip must be repeated as the accessible description, so screen readers get
                // the same hint.
                EXPECT_EQ(widget->accessibleDescription(), widget->toolTip());
            }
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                mnemonic(button->text());
            }
            // A label counts only when it has a buddy, because only then does its mnemonic move
            // focus.
            if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy()) {
                mnemonic(label->text());
            }
        }
        // Both the shown frame and the smallest usable size must fit within 1024 by 600.
        EXPECT_LE(window->frameGeometry().width(), 1024);
        EXPECT_LE(window->frameGeometry().height(), 600);
        EXPECT_LE(window->minimumSizeHint().width(), 1024);
        EXPECT_LE(window->minimumSizeHint().height(), 600);
    }
}

class WishListsDialogTest : public TemplateEditorTest {
protected:
    void openLists() {
        lists = std::make_unique<WishListsDialog>(state);
        lists->show();
        QApplication::setActiveWindow(lists.get());
        QApplication::processEvents();
    }
    QListWidget& deelnemers() { return *lists->findChild<QListWidget*>("lijstDeelnemers"); }
    QPlainTextEdit& wensen() { return *lists->findChild<QPlainTextEdit*>("Wensen"); }

    std::unique_ptr<WishListsDialog> lists;
};

// Wishes are typed one per line. Blank lines and surrounding spaces are dropped, and " | " on one
// line also splits, giving thee and koffie. The settings file joins each list with " | ".
TEST_F(WishListsDialogTest, EachParticipantHasAListAndOkStoresThem) {
    openLists();
    ASSERT_EQ(deelnemers().count(), 3);
    EXPECT_EQ(deelnemers().item(0)->text(), QStringLiteral("Anna de Vries"));
    // The first participant is current on opening, and Anna has no wishes.
    EXPECT_EQ(wensen().toPlainText(), QString());
    deelnemers().setCurrentRow(1);
    EXPECT_EQ(wensen().toPlainText(), QStringLiteral("fiets"));
    // The accessible name follows the selected participant.
    EXPECT_EQ(wensen().accessibleName(), QStringLiteral("Wensen van Bert"));
    wensen().moveCursor(QTextCursor::End);
    wensen().insertPlainText(QStringLiteral("\n  boek \n\n"));
    deelnemers().setCurrentRow(2);
    QTest::keyClicks(&wensen(), "thee | koffie");
    lists->findChild<QLineEdit*>("GeenWensen")->setText(QStringLiteral("Verras me"));
    QTest::mouseClick(lists->findChild<QPushButton*>("btnOk"), Qt::LeftButton);

    EXPECT_EQ(lists->result(), QDialog::Accepted);
    // Anna's list stays empty, Bert's keeps fiets and gains boek, and Cees gets the two split
    // items.
    const std::vector<Verlanglijstje> expected = {{}, {"fiets", "boek"}, {"thee", "koffie"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(state.deelnemerLijst[i].wensen, expected[i]);
    }
    EXPECT_EQ(state.settings.bericht.geenWensen, "Verras me");
    const std::string ini = test::readFile(state.files.settingsFile());
    EXPECT_NE(ini.find("Email1=bert@x.nl\nWensen1=fiets | boek\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Wensen2=thee | koffie\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("GeenWensen=Verras me\n"), std::string::npos) << ini;
}

TEST_F(WishListsDialogTest, EscapeWithChangesAsksAndNoLeavesEverythingAsItWas) {
    const std::string before = test::readFile(state.files.settingsFile());
    openLists();
    QTest::keyClicks(&wensen(), "boek");
    // Nee must leave both memory and the settings file byte for byte as before.
    answer("btnNee");
    QTest::keyClick(lists.get(), Qt::Key_Escape);
    EXPECT_FALSE(lists->isVisible());
    EXPECT_EQ(dialogs.shown(), Lines{"SaveChangesBox"});
    EXPECT_TRUE(state.deelnemerLijst[0].wensen.empty());
    EXPECT_EQ(test::readFile(state.files.settingsFile()), before);
}

} // namespace
} // namespace briefels
