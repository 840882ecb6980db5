/*
 * Tests the File menu items that open the folder, the template and the log, and the folder line in
 * the help. DesktopRecorder takes over the handler for file URLs, so opened paths are recorded
 * instead of launched. The fixture writes minimal SMTP settings before it starts the program, and
 * folder holds the path of the test directory.
 */
#include "program_under_test.h"

#include <filesystem>
#include <set>

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

namespace briefels {
namespace {

// Takes the desktop's place: records every file the program asks it to open.
class DesktopRecorder final : public QObject {
    Q_OBJECT

public:
    // Every file: URL now goes to the slot named "open", so that slot must keep its name; the
    // destructor hands file URLs back to the desktop.
    DesktopRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~DesktopRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    std::vector<std::string> opened;

public slots:
    // In the system's own form, as the program names its files.
    void open(const QUrl& url) {
        opened.push_back(QDir::toNativeSeparators(url.toLocalFile()).toStdString());
    }
};

class FileMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeFile(program.state.files.settingsFile(),
                        "[Smtp]\nServernaam=smtp.example.org\nAntwoordadres=sint@example.org\n");
        program.start();
    }

    std::vector<std::string> texts() { return program.messages.texts(); }

    test::ProgramUnderTest program;
    DesktopRecorder desktop;
    // Initialised after program because it reads program.dir, and members initialise in
    // declaration order.
    const std::string folder = program.dir.path().string();
};

TEST_F(FileMenuTest, OpensTheFolderOfTheFiles) {
    program.trigger("openFolder");
    EXPECT_EQ(desktop.opened, std::vector<std::string>{folder});
}

TEST_F(FileMenuTest, TheEditorHandsTheTemplateToAnotherEditorAndMakesAMissingOne) {
    const std::string templateFile = program.state.files.templateFile();
    // Each call queues a click on the editor's other-editor button and then opens the editor.
    const auto openElsewhere = [this] {
        program.dialogs.expect([](QWidget& editor) {
            editor.findChild<QPushButton*>(QStringLiteral("btnAndereEditor"))->click();
        });
        program.trigger("editTemplate");
    };
    openElsewhere();
    EXPECT_EQ(desktop.opened, std::vector<std::string>{templateFile});
    EXPECT_NE(test::readFile(templateFile).find("{briefel}"), std::string::npos); // the example

    test::writeFile(templateFile, "Beste {naam}");
    openElsewhere();
    EXPECT_EQ(desktop.opened.size(), 2U);
    // A template that already exists is handed on unchanged.
    EXPECT_EQ(test::readFile(templateFile), "Beste {naam}");
    EXPECT_EQ(program.dialogs.shown(), (std::vector<std::string>{"TemplateEditor", "TemplateEditor"}));
}

TEST_F(FileMenuTest, OpensTheLogOnceThereIsOne) {
    const std::string log = program.state.files.logFile();
    program.trigger("openLog");
    EXPECT_TRUE(desktop.opened.empty());
    // Without a log there is only a message: nothing is opened and no file is created.
    EXPECT_EQ(texts(), std::vector<std::string>{"Er is nog geen logbestand: " + log});
    EXPECT_FALSE(std::filesystem::exists(log));

    test::writeFile(log, "[5-12-2026:21:00:00] GOED\r\n");
    program.trigger("openLog");
    EXPECT_EQ(desktop.opened, std::vector<std::string>{log});
}

TEST_F(FileMenuTest, TheNewItemsComeBeforeEindeWithMnemonicsOfTheirOwn) {
    for (QAction* menuAction : program.window().menuBar()->actions()) {
        std::set<QChar> mnemonics;
        for (const QAction* item : menuAction->menu()->actions()) {
            // A separator has no text, so amp is only checked for the other items.
            const qsizetype amp = item->text().indexOf(u'&');
            if (!item->isSeparator()) {
                ASSERT_GE(amp, 0) << item->text().toStdString();
                // Letters are compared in lower case and must be unique within each menu.
                EXPECT_TRUE(mnemonics.insert(item->text().at(amp + 1).toLower()).second)
                    << item->text().toStdString();
            }
        }
    }
    std::vector<std::string> bestand;
    for (const QAction* item : program.window().menuBar()->actions().first()->menu()->actions()) {
        bestand.push_back(item->text().toStdString());
    }
    const std::vector<std::string> files = {"Map met &bestanden openen", "&Sjabloon bewerken",
                                            "&Logbestand openen", "", "E&inde"};
    ASSERT_GE(bestand.size(), files.size());
    // The last five items of the first menu, the separator included with its empty text.
    EXPECT_EQ(std::vector<std::string>(bestand.end() - 5, bestand.end()), files);
}

TEST_F(FileMenuTest, TheHelpNamesTheFolderInUse) {
    program.trigger("HelpContents1");
    const auto* help = program.window().findChild<QTextBrowser*>(QStringLiteral("HelpText"));
    ASSERT_NE(help, nullptr);
    // The help must name the folder, followed by ". ".
    EXPECT_NE(help->toPlainText().toStdString().find("in de map " + folder + ". "),
              std::string::npos);
}

} // namespace
} // namespace briefels

#include "file_menu_test.moc"
