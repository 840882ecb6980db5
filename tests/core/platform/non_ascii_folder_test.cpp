/*
 * Checks that the files layer creates, replaces, appends to and reads files in a folder whose name
 * holds an en dash and "ë". The fixture makes that folder inside a temporary directory and names
 * an executable in it; AppFiles derives the template, settings and log paths from that executable.
 * Each file is then read back in binary, and its bytes are compared.
 */
#include "files/app_files.h"
#include "files/atomic_file.h"
#include "files/input_file.h"
#include "files/log_file.h"
#include "platform/utf8_path.h"
#include "temp_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace briefels {
namespace {

namespace fs = std::filesystem;

// The folder's name reaches the system unchanged: on Windows through the wide
// calls, where the ANSI code page has no "–" and would mangle "ë".
class NonAsciiFolderTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(folder); }

    static std::string bytesOf(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        // Reads every byte with no newline translation, so CRLF stays visible to the checks.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    test::TempDir dir;
    // Members initialise in declaration order, so dir exists before folder is built, and folder
    // before executable.
    const fs::path folder = dir.path() / utf8Path("Sinterklaas 2026 \u2013 Zo\u00eb");
    const std::string executable = utf8String(folder / "briefels.exe");
};

TEST_F(NonAsciiFolderTest, TheFilesLayerWritesAndReadsThere) {
    const AppFiles files(executable);
    EXPECT_EQ(files.folder(), utf8String(folder));
    files.createTemplateIfMissing();
    EXPECT_TRUE(fs::is_regular_file(folder / "briefels.txt"));

    ASSERT_TRUE(replaceFileAtomically(files.settingsFile(), "[SMTP]\r\nHost=oud\r\n"));
    ASSERT_TRUE(replaceFileAtomically(files.settingsFile(), "[SMTP]\r\nHost=nieuw\r\n")); // over the old
    EXPECT_EQ(bytesOf(folder / "briefels.ini"), "[SMTP]\r\nHost=nieuw\r\n");
    // Exactly two entries, the template and the settings file: replacing twice leaves no temporary
    // file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);

    {
        LOGFILE log(files.logFile());
        log.WriteLine("GOED: Zo\u00eb");
    }
    const std::string logged = bytesOf(folder / "briefels.log");
    EXPECT_TRUE(logged.ends_with("] GOED: Zo\u00eb\r\n")) << logged; // binary: no "\r\r\n"

    IFILE input(files.settingsFile());
    EXPECT_EQ(input.ReadLine(), "[SMTP]");
    EXPECT_EQ(input.ReadLine(), "Host=nieuw");
}

} // namespace
} // namespace briefels
