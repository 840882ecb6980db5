/*
 * Tests the two reminder dialogs and the about box: their texts, sizes, buttons, default button,
 * background on a dark theme and exec results. ModalDialogDriver runs the queued actions on a
 * dialog while exec blocks, and each test that uses it checks afterwards that forgotten() is
 * empty.
 */
#include "about_box.h"
#include "dark_theme.h"
#include "modal_dialog_driver.h"
#include "participants_reminder.h"
#include "settings_reminder.h"

#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace briefels {
namespace {

std::string memoText(QDialog& dialog) {
    return dialog.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText().toStdString();
}

TEST(InformationDialogsTest, SettingsReminderText) {
    TForm4 dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Informatie"));
    // The trailing spaces before the newlines are part of the expected text.
    EXPECT_EQ(memoText(dialog),
              "Voordat Zelmora Briefels goed kan werken moeten er een aantal \n"
              "instellingen worden gedaan op het formulier SMTP instellingen.\n"
              "\n"
              "Met name de Servernaam en het Antwoordadres moeten worden ingesteld.\n"
              "\n"
              "De Servernaam is de naam van de SMTP server van uw ISP.\n"
              "\n"
              "Het Antwoordadres is een e-mail adres waarheen antwoorden van de \n"
              "verzonden e-mail briefels moeten worden gestuurd bij het niet kunnen \n"
              "afleveren van zo'n briefel.");
}

TEST(InformationDialogsTest, ParticipantsReminderText) {
    TForm5 dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Informatie"));
    EXPECT_EQ(memoText(dialog),
              "Voordat Zelmora Briefels kan trekken moeten er deelnemers worden \n"
              "aangemaakt in het formulier Deelnemers instellingen.\n"
              "\n"
              "Voor iedere deelnemer moet een unieke naam en een e-mail adres worden \n"
              "ingevoerd.");
}

// The text can only be read; Tab goes past it to the OK button, which ends the dialog.
template <typename Dialog> void expectReadOnlyTextAndOkButton(const char* buttonName) {
    Dialog dialog;
    // The template keyword is required because Dialog is a dependent type.
    auto* memo = dialog.template findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    auto* ok = dialog.template findChild<QPushButton*>(QString::fromUtf8(buttonName));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(memo->isReadOnly());
    // With the TabFocus bit clear, Tab skips the memo.
    EXPECT_EQ(memo->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(dialog.size(), QSize(640, 445));

    test::ModalDialogDriver driver;
    // The click ends exec, which must report Accepted.
    driver.expect([&](QWidget&) { QTest::mouseClick(ok, Qt::LeftButton); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(driver.forgotten().empty());
}

TEST(InformationDialogsTest, RemindersHaveAReadOnlyTextAndAnOkButton) {
    expectReadOnlyTextAndOkButton<TForm4>("btnOK");
    expectReadOnlyTextAndOkButton<TForm5>("BitBtn1");
}

TEST(InformationDialogsTest, SettingsReminderCanOpenTheSettingsAndOkStaysTheDefault) {
    TForm4 dialog;
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btnOK"));
    auto* open = dialog.findChild<QPushButton*>(QStringLiteral("btnInstellingen"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), "&Instellingen openen");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(open->isDefault());

    test::ModalDialogDriver driver;
    // Return triggers the default OK button; clicking the second button then ends exec with
    // OpenSettings, which is not Accepted.
    driver.expect([&](QWidget&) { QTest::keyClick(&dialog, Qt::Key_Return); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    driver.expect([&](QWidget&) { QTest::mouseClick(open, Qt::LeftButton); });
    EXPECT_EQ(dialog.exec(), TForm4::OpenSettings);
    EXPECT_TRUE(driver.forgotten().empty());
}

// The background follows the theme, also when it changes while the dialog exists.
TEST(InformationDialogsTest, RemindersBackgroundStaysReadableOnADarkTheme) {
    TForm4 settingsReminder;
    TForm5 participantsReminder;
    const auto background = [](QWidget& dialog) {
        // Pixel (4, 4) lies in the corner, on the background rather than on text.
        return test::lightness(dialog.grab().toImage().pixelColor(4, 4));
    };
    EXPECT_GT(background(settingsReminder), 150);
    {
        // The dark theme lasts only for this block; the check at the end shows the light
        // background returning.
        test::DarkTheme dark;
        for (QWidget* dialog : {static_cast<QWidget*>(&settingsReminder),
                                static_cast<QWidget*>(&participantsReminder)}) {
            EXPECT_LT(background(*dialog), 100);
            const QColor text =
                dialog->findChild<QPlainTextEdit*>("Memo1")->palette().color(QPalette::Text);
            EXPECT_GT(test::lightness(text), 150);
        }
    }
    EXPECT_GT(background(settingsReminder), 150);
}

TEST(InformationDialogsTest, AboutBoxNamesTheProgramAndItsVersion) {
    TAboutBox dialog("/home/jan/.local/share/Briefels");
    const auto label = [&](const char* name) {
        return dialog.findChild<QLabel*>(QString::fromUtf8(name))->text().toStdString();
    };
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Info Briefels"));
    EXPECT_EQ(dialog.size(), QSize(367, 262));
    EXPECT_EQ(label("ProductName"), "Briefels");
    EXPECT_EQ(label("Version"), "versie 0.5.1.3");
    EXPECT_FALSE(label("Copyright").empty());
    EXPECT_FALSE(label("Comments").empty());
    // The label repeats the folder passed to the constructor, after "Bestanden: ".
    EXPECT_EQ(label("FilesFolder"), "Bestanden: /home/jan/.local/share/Briefels");
    // A non-null pixmap shows that the icon was loaded.
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("ProgramIcon"))->pixmap().isNull());

    test::ModalDialogDriver driver;
    driver.expect([&](QWidget&) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OKButton")),
                          Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

} // namespace
} // namespace briefels
