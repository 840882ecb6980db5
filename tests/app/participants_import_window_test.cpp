/*
 * Tests the participants editor's import button. Each test sets the CSV path that the injected
 * file chooser returns, clicks btnImport, then checks the grid, the working list, the recorded
 * messages and the settings file. The fixture stores three participants and records the stored
 * file text first, so the tests can show that an import changes only the working list until btnOk
 * is pressed. Duplicate rows and rows without an e-mail address are skipped and reported by their
 * CSV line number.
 */
#include "files/settings.h"
#include "mail/blocking_call.h"
#include "message_recorder.h"
#include "participants_editor_fixture.h"
#include "participants_grid.h"
#include "quiet_settings_load.h"
#include "temp_dir.h"
#include "worker_thread_runner.h"

#include <string>
#include <vector>

#include <QPushButton>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using test::Rows;
using test::rowsOf;

class ImportWindowTest : public test::ParticipantsEditorFixture {
protected:
    ImportWindowTest() {
        // Anna is stored here so that the first test can check that a duplicate imported row is
        // skipped.
        state.deelnemerLijst = test::listOf({"Anna|Anna@x.nl", "Bert|Bert@x.nl", "Cees|Cees@x.nl"});
        storeParticipants(state);
        // Read after storing, so a later equality check proves that importing alone writes nothing
        // to disk.
        storedBefore = test::readFile(state.files.settingsFile());
        // The counter shows whether each click asks for a file once, and an empty chosenFile
        // stands for a cancelled choice.
        dialog.setImportFileChooser([this] {
            ++choices;
            return chosenFile;
        });
        reopen();
    }

    std::string storedBefore;
    std::string chosenFile;
    int choices = 0;
};

TEST_F(ImportWindowTest, AppendsAfterTheCompleteRowsAndStoresOnlyOnOk) {
    chosenFile = dir.file("adressen.csv");
    test::writeFile(chosenFile, "Naam;E-mailadres\r\nEls;els@x.nl\r\nAnna;Anna@x.nl\r\n"
                                "Fien;\r\n\"Gijs \"\"G\"\" Smit\";gijs@x.nl\r\n");
    // Half is left without an e-mail address, and the expected rows show that it is dropped and
    // that imported rows follow Dirk.
    run({"Ctrl+End", "=Dirk", "Tab", "=Dirk@x.nl", "Return", "=Half"});

    QTest::mouseClick(&button("btnImport"), Qt::LeftButton);

    const Rows expected = {"Anna|Anna@x.nl", "Bert|Bert@x.nl", "Cees|Cees@x.nl",
                           "Dirk|Dirk@x.nl", "Els|els@x.nl",   "Gijs \"G\" Smit|gijs@x.nl"};
    EXPECT_EQ(choices, 1);
    EXPECT_EQ(gridRows(), expected);
    EXPECT_EQ(dialog.participantRows(), 6);
    EXPECT_EQ(grid().row(), 7); // the new entry row
    EXPECT_EQ(rowsOf(state.werkLijst), expected);
    EXPECT_EQ(messages.texts(), Rows{"Er zijn 2 deelnemers toegevoegd.\n\nOvergeslagen:\n"
                                     "regel 3: staat al in de lijst (Anna, Anna@x.nl)\n"
                                     "regel 4: geen e-mailadres (Fien)"});
    // Before Ok, neither the stored list nor the settings file has changed.
    EXPECT_EQ(state.deelnemerLijst.size(), 3u);
    EXPECT_EQ(test::readFile(state.files.settingsFile()), storedBefore);

    QTest::mouseClick(&button("btnOk"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(rowsOf(state.deelnemerLijst), expected);
    // A fresh state loaded from the same files proves that Ok wrote the imported rows to disk.
    AppState reloaded(state.files);
    test::loadSettingsQuietly(reloaded);
    EXPECT_EQ(rowsOf(reloaded.deelnemerLijst), expected);
}

TEST_F(ImportWindowTest, NoFileChosenOrNothingAddedLeavesTheGridAlone) {
    test::writeFile(dir.file("leeg.csv"), "Naam;Email\nFien;\n");
    const Rows typed = {"Anna|Anna@x.nl", "Bert|Bert@x.nl", "Cees|Cees@x.nl", "Half|"};
    struct Case {
        std::string file;
        Rows messages;
    };
    // An empty path gives no message, and a file whose only data row is skipped reports that
    // nobody was added.
    const Case cases[] = {
        {"", {}},
        {dir.file("leeg.csv"),
         {"Er zijn geen deelnemers toegevoegd.\n\nOvergeslagen:\nregel 2: geen e-mailadres "
          "(Fien)"}},
    };
    run({"Ctrl+End", "=Half"});
    for (const Case& c : cases) {
        chosenFile = c.file;
        messages.clear();
        QTest::mouseClick(&button("btnImport"), Qt::LeftButton);
        EXPECT_EQ(gridRows(), typed);
        // The working list leaves out the trailing incomplete Half row that the grid still shows.
        EXPECT_EQ(rowsOf(state.werkLijst), (Rows{typed.begin(), typed.end() - 1}));
        EXPECT_EQ(messages.texts(), c.messages);
    }
    // One chooser call per click, including the cancelled one.
    EXPECT_EQ(choices, 2);
    EXPECT_EQ(test::readFile(state.files.settingsFile()), storedBefore);
}

TEST_F(ImportWindowTest, AnUnreadableFileIsReportedAndChangesNothing) {
    chosenFile = dir.file("ontbreekt.csv");
    QTest::mouseClick(&button("btnImport"), Qt::LeftButton);
    // A missing file gives a detail message first, then an error.
    EXPECT_EQ(messages.entries(),
              (std::vector<test::MessageRecorder::Entry>{
                  {MessageKind::Message, "Kan bestand " + chosenFile + " niet openen voor lezen"},
                  {MessageKind::Error, "Kan invoerbestand niet lezen."}}));
    EXPECT_EQ(dialog.participantRows(), 3);
    EXPECT_EQ(rowsOf(state.werkLijst),
              (Rows{"Anna|Anna@x.nl", "Bert|Bert@x.nl", "Cees|Cees@x.nl"}));
}

TEST_F(ImportWindowTest, ReadsTheFileOnTheWorkerThread) {
    QThread* readOn = nullptr;
    // Records which thread runs the read while still running it through runOnWorkerThread.
    const BlockingRunner previous = setBlockingRunner([&](const std::function<void()>& work) {
        runOnWorkerThread([&] {
            readOn = QThread::currentThread();
            work();
        });
    });
    chosenFile = dir.file("adressen.csv");
    test::writeFile(chosenFile, "Els;els@x.nl\n");

    QTest::mouseClick(&button("btnImport"), Qt::LeftButton);
    // Restored straight after the click, so later code uses the previous runner.
    setBlockingRunner(previous);

    EXPECT_NE(readOn, nullptr);
    EXPECT_NE(readOn, QThread::currentThread());
    EXPECT_EQ(rowsOf(state.werkLijst),
              (Rows{"Anna|Anna@x.nl", "Bert|Bert@x.nl", "Cees|Cees@x.nl", "Els|els@x.nl"}));
    // A single participant uses the singular wording.
    EXPECT_EQ(messages.texts(), Rows{"Er is 1 deelnemer toegevoegd."});
}

} // namespace
} // namespace briefels
