/*
 * Checks what happens when a store of the settings, a log line or a sending run meets a disk that
 * is really full. Each test works on a 256 KiB tmpfs mounted over a folder of the test's temporary
 * directory. `fill` writes a filler file until the disk refuses more, then gives back exactly the
 * bytes a case asks for. Each case rebuilds its state, fills, checks and removes the filler again,
 * so no case inherits another's full disk. `SetUp` skips the whole test when it is not run as root
 * or the mount fails, and `TearDown` unmounts only what `SetUp` mounted.
 */
#include "app_state.h"
#include "exception.h"
#include "files/log_file.h"
#include "files/settings.h"
#include "log_entries.h"
#include "mailing/sending_run.h"
#include "message_recorder.h"
#include "recording_view.h"
#include "ring_draw.h"
#include "smtp_test_server.h"
#include "temp_dir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// A small tmpfs of its own, so that the disk can be filled for real.
class FullDiskTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::useSmtpLibrary(); }

    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "mounting a small tmpfs needs root; the full-disk cases did not run";
        }
        disk = dir.file("schijf");
        fs::create_directory(disk);
        // The size option keeps the disk small, so filling it takes a few dozen 4096-byte writes
        // rather than the host's free space.
        if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                         << "); the full-disk cases did not run";
        }
        // Stays false after either skip above, so `TearDown` never unmounts a folder that holds no
        // tmpfs.
        mounted = true;
    }

    void TearDown() override {
        if (mounted) {
            // A lazy detach succeeds even while something on the tmpfs is still open, so a failed
            // case cannot keep the mount busy.
            umount2(disk.c_str(), MNT_DETACH);
        }
    }

    // Fills the disk up to `free` bytes.
    void fill(std::size_t free) {
        const std::string filler = disk + "/vulling";
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        off_t size = 0;
        // Writes whole 4096-byte blocks until `write` returns zero or -1, adding up how many bytes
        // actually went in.
        for (ssize_t n = 0; (n = write(fd, block.data(), block.size())) > 0;) {
            size += n;
        }
        // The loop must have stopped because the disk is full; any other error would make the
        // later truncation meaningless.
        ASSERT_EQ(errno, ENOSPC);
        // Shrinking the filler by `free` hands exactly that much back. For example, after 258048
        // bytes went in, `fill(4096)` leaves a 253952-byte filler.
        ASSERT_EQ(ftruncate(fd, size - off_t(free)), 0);
        close(fd);
    }

    std::size_t fileCount() const {
        // The store test expects two entries here, the settings file and the filler. A third one
        // would be a temporary file left behind.
        return std::size_t(std::distance(fs::directory_iterator(disk), fs::directory_iterator()));
    }

    test::TempDir dir;
    test::MessageRecorder messages;
    std::string disk;
    bool mounted = false;
};

std::vector<DEELNEMER> participants(int count) {
    std::vector<DEELNEMER> list;
    for (int i = 0; i < count; ++i) {
        list.emplace_back("Deelnemer " + std::to_string(i), "d" + std::to_string(i) + "@x.org");
    }
    return list;
}

TEST_F(FullDiskTest, AStoreThatDoesNotFitLeavesTheOldFileAsItWas) {
    struct Case {
        std::size_t free;
        bool smtp; // the SMTP settings store instead of the participants store
        std::string shown;
    };
    const Case cases[] = {
        {0, false, "Kan Aantal niet naar INI-file schrijven"},
        {4096, false, "Kan Aantal niet naar INI-file schrijven"},
        {16384, false, "Kan Aantal niet naar INI-file schrijven"},
        {0, true, "Kan Servernaam niet naar INI-file schrijven"},
    };
    for (const Case& c : cases) {
        AppState state{AppFiles(disk + "/briefels")};
        state.settings.smtpServernaam = "oud.example.org";
        // The old file is stored while the disk still has room. This gives the failing store
        // something to replace.
        storeSmtpSettings(state);
        state.deelnemerLijst = participants(3);
        storeParticipants(state);
        const std::string before = test::readFile(state.files.settingsFile());
        // Only now is the disk filled, leaving `c.free` bytes for the store that must fail.
        fill(c.free);

        messages.clear();
        // Both stored values grow before the store, so whichever one a case calls writes a file
        // larger than the free bytes it leaves.
        state.deelnemerLijst = participants(999);
        state.settings.smtpServernaam = std::string(8192, 'n');
        try {
            // One store per case, picked by `c.smtp`. The expected message names that store's
            // first key: "Aantal" for participants, "Servernaam" for SMTP.
            c.smtp ? storeSmtpSettings(state) : storeParticipants(state);
            FAIL() << "stored on a full disk";
        } catch (const Exception& error) {
            EXPECT_EQ(error.what(), "Unable to write to " + state.files.settingsFile());
        }
        EXPECT_EQ(messages.texts(), Lines{c.shown});
        EXPECT_EQ(test::readFile(state.files.settingsFile()), before) << c.free;
        EXPECT_EQ(fileCount(), 2u) << "a temporary file stayed behind";
        // Frees the disk again, so the next case's first stores fit.
        fs::remove(disk + "/vulling");
    }
}

TEST_F(FullDiskTest, ALogLineThatDoesNotFitLeavesNoHalfLine) {
    const std::string name = disk + "/briefels.log";
    for (const std::size_t free : {std::size_t(0), std::size_t(4096), std::size_t(8192)}) {
        // Each case starts without a log, so the line count below covers only this case's writes.
        fs::remove(name);
        fill(free);
        messages.clear();
        Lines written;
        {
            // The scope closes the log before its content is read.
            LOGFILE log(name);
            try {
                // Lines of odd lengths, so that one ends up across the last free byte.
                for (int i = 0; i < 1000; ++i) {
                    const std::string text = "GOED: Verzenden naar " + std::to_string(i) + " <" +
                                             std::string(std::size_t(97 + i % 13), 'a') + ">";
                    log.WriteLine(text);
                    written.push_back(text);
                }
                FAIL() << "the disk did not fill";
            } catch (const Exception&) {
            }
            // After one failed line the log keeps refusing, even for a short line that might fit.
            EXPECT_THROW(log.WriteLine("daarna"), Exception);
        }
        const std::string content = test::readFile(name);
        EXPECT_TRUE(content.empty() || content.ends_with("\r\n")) << free;
        std::size_t lines = 0;
        // Counts CRLF pairs. Since the content ends in CRLF, this is the number of whole lines. It
        // must equal the lines whose `WriteLine` returned, so the failed one left no bytes.
        for (std::size_t at = 0; (at = content.find("\r\n", at)) != std::string::npos; at += 2) {
            ++lines;
        }
        EXPECT_EQ(lines, written.size());
        // Every line is under 200 bytes. So `free / 200` is a floor on what should fit, for
        // example at least 40 lines when 8192 bytes are free.
        EXPECT_GE(written.size(), free / 200); // what fitted did get in
        const std::string shown = "Kan niet schrijven naar logbestand " + name;
        // Two messages: one for the line that failed in the loop and one for "daarna".
        EXPECT_EQ(messages.texts(), (Lines{shown, shown}));
        fs::remove(disk + "/vulling");
    }
}

// A lot goes out only when the log has room for its entry, however long the
// name: the run ends before the session rather than send a lot it cannot record.
TEST_F(FullDiskTest, ALotIsSentOnlyWhenItsLongestEntryFits) {
    struct Case {
        std::size_t roomInTheLog; // in the log's last block; the disk has none
        bool sent;
    };
    // With 800 bytes, the entry holding the 900-character name cannot fit in the log's last block;
    // with 3500 it can.
    for (const Case c : {Case{800, false}, Case{3500, true}}) {
        SCOPED_TRACE(c.roomInTheLog);
        test::SmtpTestServer server;
        AppState state{AppFiles(disk + "/briefels")};
        state.deelnemerLijst = test::janPietZoeInARing();
        // The first participant's name alone is 900 characters, so its log entry is over 900
        // bytes.
        state.deelnemerLijst[0].naam = std::string(900, 'J');
        state.deelnemersAantal = 3;
        state.settings.smtpAntwoordadres = "sint@example.org";
        server.configure(state.settings);
        test::writeFile(state.files.templateFile(), "Beste {naam}, jij trekt {briefel}.");
        const std::string stamp = "[5-12-2025:21:03:15] ";
        const std::string earlier =
            stamp + std::string(4096 - c.roomInTheLog - stamp.size() - 2, 'x') + "\r\n";
        test::writeFile(state.files.logFile(), earlier);
        // No free bytes remain on the disk, so the log can only grow within the room its block
        // already has.
        fill(0);
        messages.clear();

        MailMessage bericht;
        test::RecordingView view;
        std::vector<UndeliveredLot> mislukt;
        const std::string shown = "Kan niet schrijven naar logbestand " + state.files.logFile();
        if (c.sent) {
            stuurBriefels(state, bericht, view, mislukt);
            EXPECT_EQ(server.waitForMessages(3).size(), 3u);
            const std::vector<std::string> entries = test::logEntries(state.files.logFile());
            // Four entries, of which the second is the lot with the full 900-character name.
            ASSERT_EQ(entries.size(), 4u);
            EXPECT_EQ(entries[1],
                      "GOED: Verzenden naar " + std::string(900, 'J') + " <jan@example.org>");
            EXPECT_TRUE(messages.entries().empty());
        } else {
            EXPECT_THROW(stuurBriefels(state, bericht, view, mislukt), Exception);
            EXPECT_EQ(messages.texts(), Lines{shown});
            // The refused run leaves the log byte for byte as it was. The server saw no
            // connection, so the run ended before any session.
            EXPECT_EQ(test::readFile(state.files.logFile()), earlier);
            EXPECT_EQ(server.connectionCount(), 0u);
        }
        fs::remove_all(disk + "/briefels.log");
        fs::remove(disk + "/vulling");
    }
}

} // namespace
} // namespace briefels
