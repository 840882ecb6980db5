/*
 * Tests of LOGFILE, which writes date-stamped, CRLF-ended lines to a log file and reports failures
 * both as a shown message and as a thrown Exception. Most tests construct a LOGFILE in a temporary
 * folder with a fixed clock, write lines, close it by leaving a scope, and read the file back. The
 * fixture sets a Dutch default locale so that the stamp's date has a known form, and restores the
 * system locale afterwards. A MessageRecorder captures what is shown, so each failure can be
 * checked both ways.
 */
#include "exception.h"
#include "files/log_file.h"
#include "message_recorder.h"
#include "temp_dir.h"

#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <QLocale>

#include <gtest/gtest.h>

namespace briefels {
namespace {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

class LogFileTest : public ::testing::Test {
protected:
    // The expected stamps call the same default QLocale, so they follow whatever short date format
    // it gives.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // This fixed moment is passed as the log's clock, so every stamp ends in ":21:03:15] " after
    // the short date.
    static QDateTime sinterklaasavond() { return QDateTime(QDate(2006, 12, 5), QTime(21, 3, 15)); }

    test::TempDir dir;
    test::MessageRecorder messages;
    // This is declared after dir, so dir already exists when the path is built.
    const std::string name = dir.file("briefels.log");
};

TEST_F(LogFileTest, WritesTheDateAndTimeOfTheUsersLocaleAndCrLf) {
    {
        // The inner scope closes the log before the file is read.
        LOGFILE log(name, &sinterklaasavond);
        log.WriteLine("GOED: Verzenden naar Jan <jan@example.org>");
        log.WriteLine("");
    }
    const QLocale dutch;
    const std::string stamp =
        "[" + dutch.toString(QDate(2006, 12, 5), QLocale::ShortFormat).toStdString() +
        ":21:03:15] ";
    EXPECT_EQ(test::readFile(name),
              stamp + "GOED: Verzenden naar Jan <jan@example.org>\r\n" + stamp + "\r\n");
    EXPECT_TRUE(messages.entries().empty());
}

TEST_F(LogFileTest, EachLineIsInTheFileAtOnceAndLaterWritersAppend) {
    {
        LOGFILE log(name, &sinterklaasavond);
        // The file is created on construction and left empty until a line is written.
        EXPECT_EQ(test::readFile(name), ""); // created, even before a line
        log.WriteLine("eerste");
        EXPECT_NE(test::readFile(name).find("eerste\r\n"), std::string::npos);
    }
    {
        LOGFILE log(name, &sinterklaasavond);
        log.WriteLine("tweede");
    }
    const std::string content = test::readFile(name);
    // The second writer appends, so "eerste" stays before "tweede".
    EXPECT_LT(content.find("eerste"), content.find("tweede"));
}

// Each entry is one line that shows as it is: a name from a hand-edited file
// can neither hide a part of it nor add an entry of its own.
TEST_F(LogFileTest, ControlAndDirectionCharactersAreWrittenVisibly) {
    const QLocale dutch;
    const std::string stamp =
        "[" + dutch.toString(QDate(2006, 12, 5), QLocale::ShortFormat).toStdString() +
        ":21:03:15] ";
    // Each control or direction character is written as <U+XXXX>. A newline or CR that is followed
    // by a fake stamp therefore stays inside one visible line.
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"GOED: Anna \xE2\x80\xAEsirveD\xE2\x81\xA6 <a\x01\x7F@x\xC2\x85>",
         "GOED: Anna <U+202E>sirveD<U+2066> <a<U+0001><U+007F>@x<U+0085>>"},
        {"FOUT: Verzenden naar Jan\n" + stamp + "GOED: Verzenden naar Piet <p@x.nl>",
         "FOUT: Verzenden naar Jan<U+000A>" + stamp + "GOED: Verzenden naar Piet <p@x.nl>"},
        {"Jan\r\n" + stamp + "GOED", "Jan<U+000D><U+000A>" + stamp + "GOED"},
        {"twee\tkolommen", "twee<U+0009>kolommen"},
        {std::string("nul\0byte", 8), "nul<U+0000>byte"},
        {std::string("\xC2\x9B") + "31m", "<U+009B>31m"}, // a terminal's escape
    };
    for (const auto& c : cases) {
        // Each case starts from no file, so the whole file is just that one line.
        fs::remove(name);
        {
            LOGFILE log(name, &sinterklaasavond);
            log.WriteLine(c.text);
        }
        EXPECT_EQ(test::readFile(name), stamp + c.written + "\r\n") << c.written;
    }
}

// File modes are Linux's; on Windows the log takes the access rules of its folder.
#ifndef _WIN32
TEST_F(LogFileTest, AnExistingLogOfTheUsersOwnIsMadeReadableByItsOwnerOnly) {
    test::writeFile(name, "oud\r\n");
    // An existing 0644 log must be narrowed to 0600 by opening alone, before any line is written.
    fs::permissions(name, fs::perms(0644));
    LOGFILE log(name, &sinterklaasavond);
    EXPECT_EQ(fs::status(name).permissions(), fs::perms(0600));
}

TEST_F(LogFileTest, ANewFileIsReadableByItsOwnerOnly) {
    // A zero umask means the 0600 result comes from LOGFILE itself and not from the process mask.
    const mode_t oldMask = umask(0);
    {
        LOGFILE log(name, &sinterklaasavond);
        log.WriteLine("Jan trekt Piet");
    }
    umask(oldMask);
    struct stat info {};
    ASSERT_EQ(stat(name.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}
#endif

TEST_F(LogFileTest, OpeningFailuresAreShownAndRaised) {
    test::writeFile(dir.file("gewoon.txt"), "");
    struct Case {
        std::string fileName;
        std::string text;
    };
#ifdef _WIN32
    // A device, not a file on disk, in any folder.
    const std::string odd = dir.file("con.log");
#else
    const std::string odd = dir.file("fifo.log");
    // A FIFO with no reader would block an ordinary open for writing, so LOGFILE has to refuse it
    // instead of waiting.
    ASSERT_EQ(mkfifo(odd.c_str(), 0600), 0); // no reader: must not wait
#endif
    const Case cases[] = {
        {"", "Ontbrekende naam voor logbestand"},
        {dir.file("ontbreekt/briefels.log"),
         "Kan logbestand " + dir.file("ontbreekt/briefels.log") + " niet openen"},
        {dir.file("gewoon.txt/briefels.log"),
         "Kan logbestand " + dir.file("gewoon.txt/briefels.log") + " niet openen"},
        {dir.path().string(), "Kan logbestand " + dir.path().string() + " niet openen"},
        {odd, "Kan logbestand " + odd + " niet openen"},
    };
    for (const Case& c : cases) {
        messages.clear();
        try {
            // No clock is passed here, because only the opening step is under test.
            LOGFILE log(c.fileName);
            FAIL() << "opened " << c.fileName;
        } catch (const Exception& error) {
            EXPECT_EQ(error.what(), c.text);
        }
        // Each failure is shown exactly once, with the same text as the exception.
        EXPECT_EQ(messages.texts(), Lines{c.text});
    }
    // Opening never creates a missing folder.
    EXPECT_FALSE(std::filesystem::exists(dir.file("ontbreekt")));
}

// Linux alone: /dev/full, a file every write to fails.
#ifndef _WIN32
TEST_F(LogFileTest, AFailedWriteIsShownAndEveryLaterWriteFailsToo) {
    // /dev/full opens fine, so only the writes fail.
    LOGFILE log("/dev/full", &sinterklaasavond);
    const std::string text = "Kan niet schrijven naar logbestand /dev/full";
    EXPECT_THROW(log.WriteLine("GOED"), Exception);
    EXPECT_THROW(log.WriteLine("FOUT"), Exception);
    // Each failed write is shown again, not only the first one.
    EXPECT_EQ(messages.texts(), (Lines{text, text}));
}
#endif

} // namespace
} // namespace briefels
