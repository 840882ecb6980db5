// Runs with the read fault shim preloaded (see tests/support/read_fault_shim.cpp).
#include "app_state.h"
#include "files/input_file.h"
#include "log_entries.h"
#include "mailing/sending_run.h"
#include "message_recorder.h"
#include "recording_view.h"
#include "smtp_test_server.h"
#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Lines = std::vector<std::string>;

// Reads of the file fail with EIO from byte `after` on, for as long as it lives.
class ReadFault {
public:
    // These variables are read by the read fault shim. canonical gives the file's full path, so
    // the given name matches whatever form the file was opened by, and it throws if the file does
    // not exist yet. The last argument 1 overwrites values left by an earlier fault.
    ReadFault(const std::string& fileName, std::size_t after) {
        setenv("BRIEFELS_READ_FAULT_FILE", std::filesystem::canonical(fileName).c_str(), 1);
        setenv("BRIEFELS_READ_FAULT_AFTER", std::to_string(after).c_str(), 1);
    }
    // Removing both variables ends the fault, so later reads of the file succeed.
    ~ReadFault() {
        unsetenv("BRIEFELS_READ_FAULT_FILE");
        unsetenv("BRIEFELS_READ_FAULT_AFTER");
    }
    // Not copyable, so the variables are removed exactly once, when the one owner goes.
    ReadFault(const ReadFault&) = delete;
    ReadFault& operator=(const ReadFault&) = delete;
};

// 21 lines of 10 to 30 bytes.
Lines templateLines() {
    Lines lines;
    for (int i = 0; i < 21; ++i) {
        lines.push_back("Regel " + std::to_string(i) + std::string(std::size_t(i), '.'));
    }
    return lines;
}

// Every line ends with CRLF, the last one included, so the content ends with a line break.
std::string joined(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

class TemplateReadErrorTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::MessageRecorder messages;
};

TEST_F(TemplateReadErrorTest, AReadErrorIsRaisedAndNoLineComesCutShort) {
    const std::string name = dir.file("sjabloon.txt");
    const Lines lines = templateLines();
    const std::string content = joined(lines);
    test::writeFile(name, content);
    // The offsets cover a fault from the first byte, from the second, in the middle of the file,
    // at the last byte, and just past the end. Even at content.size(), where every byte can be
    // read, the read that should find the end fails, so Eof is never reached.
    for (const std::size_t after :
         {std::size_t(0), std::size_t(1), std::size_t(100), content.size() - 1, content.size()}) {
        // Cleared per offset, so each pass checks its own single message.
        messages.clear();
        // Made before the reader, so both opening and reading see the fault; it is removed at the
        // end of each pass.
        const ReadFault fault(name, after);
        IFILE reader(name);
        Lines read;
        try {
            while (!reader.Eof()) {
                read.push_back(reader.ReadLine());
            }
            FAIL() << "read to the end with a fault after " << after;
        } catch (const ReadError& error) {
            EXPECT_EQ(error.what(), "Leesfout in bestand " + name);
        }
        // Whatever was read is an exact prefix of the lines, so no line comes back cut short at
        // the fault.
        ASSERT_LE(read.size(), lines.size());
        EXPECT_EQ(read, Lines(lines.begin(), lines.begin() + std::ptrdiff_t(read.size())))
            << "after " << after;
        // After the error the reader does not claim to be at the end.
        EXPECT_FALSE(reader.Eof());
        // Raising ReadError also shows its text once through the recorder.
        EXPECT_EQ(messages.texts(), Lines{"Leesfout in bestand " + name});
    }
}

TEST_F(TemplateReadErrorTest, TheSendingRunFailsTheMessageAndSendsNothingCutShort) {
    test::useSmtpLibrary();
    AppState state{AppFiles(dir.file("briefels"))};
    state.deelnemerLijst = {DEELNEMER("Jan", "jan@example.org"),
                            DEELNEMER("Piet", "piet@example.org")};
    state.deelnemerLijst[0].getrokkenNaam = "Piet";
    state.deelnemerLijst[1].getrokkenNaam = "Jan";
    state.deelnemersAantal = 2;
    state.settings.smtpAntwoordadres = "sint@example.org";
    test::writeFile(state.files.templateFile(), joined(templateLines()));
    test::SmtpTestServer server;
    // The settings are pointed at this server, so a connection, if any were made, would be
    // counted.
    server.configure(state.settings);
    MailMessage bericht;
    std::vector<UndeliveredLot> mislukt;
    test::RecordingView view;
    {
        // The fault starts at byte 100, partway into the template, and the block removes it before
        // the checks read the log file.
        const ReadFault fault(state.files.templateFile(), 100);
        stuurBriefels(state, bericht, view, mislukt);
    }
    const std::string shown = "Leesfout in bestand " + state.files.templateFile();
    // Unlike a missing template, which ends the whole run, the read error fails each message: the
    // log line carries the error text, and the run goes on to the next participant.
    EXPECT_EQ(test::logEntries(state.files.logFile()),
              (Lines{"FOUT: Verzenden naar Jan <jan@example.org> - " + shown,
                     "FOUT: Verzenden naar Piet <piet@example.org> - " + shown}));
    EXPECT_EQ(mislukt.size(), 2u);
    EXPECT_EQ(messages.texts(), (Lines{shown, shown}));
    // The template is read before each session, so no connection is made.
    EXPECT_EQ(server.connectionCount(), 0u);
    // The run still ends the normal way, with "trek aan" as its last view event.
    EXPECT_EQ(view.events.back(), "trek aan");
}

} // namespace
} // namespace briefels
