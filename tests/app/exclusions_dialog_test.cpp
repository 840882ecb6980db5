/*
 * Tests the dialog that edits exclusion pairs. The fixture writes a settings file with four
 * participants, one name among them twice, and two pairs; it loads that file into an AppState and
 * builds the dialog on that state. Helpers pick names in the combo boxes, click buttons and read
 * the shown rows. The tests cover showing the pairs, adding and removing them, refusing repeats,
 * cancelling, a store that fails, and, in the full program, Ctrl+U followed by a new draw.
 */
#include "app_state.h"
#include "exclusions_dialog.h"
#include "message_recorder.h"
#include "program_under_test.h"
#include "quiet_settings_load.h"
#include "temp_dir.h"

#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Lines = std::vector<std::string>;

// Anna de Vries appears twice and Dirk Bakker is no participant, so the combo boxes list three
// names.
const std::string settings = "[Deelnemers]\nAantal=4\n"
                             "Naam0=Anna de Vries\nEmail0=anna@x.nl\nNaam1=Bert Jansen\n"
                             "Email1=bert@x.nl\nNaam2=Cees van Dam\nEmail2=cees@x.nl\n"
                             "Naam3=Anna de Vries\nEmail3=anna2@x.nl\n"
                             "[Uitsluitingen]\nAantal=2\n"
                             "Naam0=Anna de Vries\nPartner0=Bert Jansen\n"
                             "Naam1=Cees van Dam\nPartner1=Dirk Bakker\n";

class ExclusionsDialogTest : public ::testing::Test {
protected:
    ExclusionsDialogTest() {
        // The members, the dialog included, are built before this body runs, so the dialog sees
        // the loaded settings only through the state it reads when it opens.
        test::writeFile(state.files.settingsFile(), settings);
        test::loadSettingsQuietly(state);
    }
    ~ExclusionsDialogTest() override { dialog.hide(); }

    void open() {
        dialog.show();
        // Activation and the processed events let the dialog finish showing before clicks are
        // sent.
        QApplication::setActiveWindow(&dialog);
        QApplication::processEvents();
    }

    QPushButton& button(const char* name) { return *dialog.findChild<QPushButton*>(name); }
    void click(const char* name) { QTest::mouseClick(&button(name), Qt::LeftButton); }

    // Chooses both names from the boxes and adds the pair.
    void add(const std::string& naam, const std::string& partner) {
        combo("cbNaam").setCurrentText(QString::fromStdString(naam));
        combo("cbPartner").setCurrentText(QString::fromStdString(partner));
        click("btnToevoegen");
    }

    void select(int row) {
        QTreeWidget& list = *dialog.findChild<QTreeWidget*>("lijstParen");
        list.setCurrentItem(list.topLevelItem(row));
    }

    QComboBox& combo(const char* name) { return *dialog.findChild<QComboBox*>(name); }

    Lines comboItems(const char* name) {
        Lines items;
        for (int i = 0; i < combo(name).count(); ++i) {
            items.push_back(combo(name).itemText(i).toStdString());
        }
        return items;
    }

    // "naam | partner" per shown row.
    Lines shownPairs() {
        QTreeWidget& list = *dialog.findChild<QTreeWidget*>("lijstParen");
        Lines rows;
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            rows.push_back(list.topLevelItem(i)->text(0).toStdString() + " | " +
                           list.topLevelItem(i)->text(1).toStdString());
        }
        return rows;
    }

    test::TempDir dir;
    test::MessageRecorder messages;
    // Paths under the temporary folder, so each test has its own settings file.
    AppState state{AppFiles(dir.file("briefels"))};
    // Declared after state because it is built from it; members initialise in declaration order.
    ExclusionsDialog dialog{state};
};

TEST_F(ExclusionsDialogTest, ShowsThePairsAndMarksNamesThatAreNoParticipant) {
    open();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Uitsluitingen"));
    EXPECT_EQ(shownPairs(), (Lines{"Anna de Vries | Bert Jansen",
                                   "Cees van Dam | Dirk Bakker (geen deelnemer)"}));
    const Lines names = {"Anna de Vries", "Bert Jansen", "Cees van Dam"};
    EXPECT_EQ(comboItems("cbNaam"), names);
    EXPECT_EQ(comboItems("cbPartner"), names);
}

TEST_F(ExclusionsDialogTest, AddRemoveAndOkStoreThePairs) {
    open();
    // The new pair becomes the third row; removing row 0 then drops Anna and Bert, which leaves
    // the two rows checked below.
    add("Bert Jansen", "Cees van Dam");
    select(0);
    click("btnVerwijderen");
    EXPECT_EQ(shownPairs(),
              (Lines{"Cees van Dam | Dirk Bakker (geen deelnemer)", "Bert Jansen | Cees van Dam"}));
    EXPECT_EQ(state.uitsluitingen.size(), 2u); // nothing stored before OK

    click("btnOk");
    EXPECT_FALSE(dialog.isVisible());
    const UitsluitingLijst stored = {{"Cees van Dam", "Dirk Bakker"},
                                     {"Bert Jansen", "Cees van Dam"}};
    EXPECT_EQ(state.uitsluitingen, stored);
    const std::string file = test::readFile(state.files.settingsFile());
    // OK rewrites the section: Aantal 2, and the pairs numbered from 0 in the order shown.
    EXPECT_NE(file.find("[Uitsluitingen]\nAantal=2\nNaam0=Cees van Dam\nPartner0=Dirk Bakker\n"
                        "Naam1=Bert Jansen\nPartner1=Cees van Dam\n"),
              std::string::npos);
    EXPECT_TRUE(messages.entries().empty());
}

TEST_F(ExclusionsDialogTest, ARepeatedPairOrOneNameTwiceIsRefused) {
    open();
    add("Bert Jansen", "Anna de Vries"); // the stored pair, the other way round
    add("Cees van Dam", "Cees van Dam");
    // Pairs count in either order, and the refusals are reported in the order they were tried.
    EXPECT_EQ(messages.texts(),
              (Lines{"Deze uitsluiting staat er al.", "Kies twee verschillende deelnemers."}));
    EXPECT_EQ(shownPairs().size(), 2u);
}

TEST_F(ExclusionsDialogTest, CancelDiscardsTheChanges) {
    const std::string before = test::readFile(state.files.settingsFile());
    open();
    add("Bert Jansen", "Cees van Dam");
    click("btnAnnuleren");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(state.uitsluitingen.size(), 2u);
    EXPECT_EQ(test::readFile(state.files.settingsFile()), before);

    open(); // a new opening starts from the stored pairs
    EXPECT_EQ(shownPairs().size(), 2u);
}

TEST_F(ExclusionsDialogTest, AFailedStoreIsReportedAndTheDialogClosesAllTheSame) {
    // A plain file named "gewoon" stands where a folder is needed, so nothing under
    // "gewoon/briefels" can be written.
    test::writeFile(dir.file("gewoon"), "");
    AppState blocked(AppFiles(dir.file("gewoon/briefels")));
    // The participants are copied so the combo boxes have names; with the boxes as they open, the
    // added pair is Anna de Vries and Bert Jansen.
    blocked.deelnemerLijst = state.deelnemerLijst;
    ExclusionsDialog form(blocked);
    form.show();
    QApplication::setActiveWindow(&form);
    QTest::mouseClick(form.findChild<QPushButton*>("btnToevoegen"), Qt::LeftButton);
    QTest::mouseClick(form.findChild<QPushButton*>("btnOk"), Qt::LeftButton);

    EXPECT_FALSE(form.isVisible());
    // The failed store still accepts the dialog and keeps the pair in memory; the error goes to
    // the recorder.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(blocked.uitsluitingen, (UitsluitingLijst{{"Anna de Vries", "Bert Jansen"}}));
    ASSERT_FALSE(messages.entries().empty());
    EXPECT_EQ(messages.entries().back().kind, MessageKind::Error);
}

TEST(ExclusionsInTheProgramTest, ControlUOpensThemAndOkAsksForANewDraw) {
    test::ProgramUnderTest program;
    test::writeFile(program.state.files.settingsFile(),
                    "[Smtp]\nServernaam=smtp.example.org\nAntwoordadres=sint@example.org\n"
                    "[Deelnemers]\nAantal=4\nNaam0=Anna de Vries\nEmail0=anna@x.nl\n"
                    "Naam1=Bert\nEmail1=bert@x.nl\nNaam2=Cees\nEmail2=cees@x.nl\n"
                    "Naam3=Dirk\nEmail3=dirk@x.nl\n"
                    "[Uitsluitingen]\nAantal=2\nNaam0=Anna de Vries\nPartner0=Bert\n"
                    "Naam1=Cees\nPartner1=Anna de Vries\n");
    program.start();
    // A fixed seed makes the draw repeatable; with 0, Anna de Vries draws Dirk.
    program.state.drawSeed = [] { return 0u; };
    QTest::mouseClick(&program.button("btnTrek"), Qt::LeftButton);
    ASSERT_TRUE(program.button("btnStuur").isEnabled());
    QLabel& progress = *program.window().findChild<QLabel*>("progressLabel");
    ASSERT_TRUE(progress.isVisible()); // the lots are ready to send
    EXPECT_EQ(program.state.deelnemerLijst[0].getrokkenNaam, "Dirk");
    // Anna de Vries may now draw nobody.
    program.dialogs.expect([](QWidget& dialog) {
        dialog.findChild<QComboBox*>("cbNaam")->setCurrentText(QStringLiteral("Dirk"));
        dialog.findChild<QComboBox*>("cbPartner")->setCurrentText(QStringLiteral("Anna de Vries"));
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnToevoegen"), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    });
    // The key press must reach the list view, so the main window has to be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window()));
    QTest::keyClick(&program.listView(), Qt::Key_U, Qt::ControlModifier);

    EXPECT_EQ(program.dialogs.shown(), Lines{"ExclusionsDialog"});
    EXPECT_TRUE(program.dialogs.forgotten().empty());
    // A changed list of exclusions drops the drawn lots: sending is disabled and the progress is
    // hidden.
    EXPECT_FALSE(program.button("btnStuur").isEnabled());
    EXPECT_FALSE(progress.isVisible());
    ASSERT_TRUE(program.button("btnTrek").isEnabled());
    QTest::mouseClick(&program.button("btnTrek"), Qt::LeftButton);
    EXPECT_EQ(program.messages.texts(), Lines{"Anna de Vries mag niemand trekken"});
}

} // namespace
} // namespace briefels
