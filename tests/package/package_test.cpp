/*
 * Checks the built .deb package and its unpacked tree. Lintian checks the package,
 * desktop-file-validate checks the menu entry and appstreamcli checks the metainfo. The tests also
 * check the icon sizes in the hicolor theme and what a first start of the installed program writes
 * into an empty home. The run helper starts an external tool, merges its output and turns a hang
 * or an abnormal end into exit code -1. The PackageTest fixture takes its folder from the
 * build-time BRIEFELS_PACKAGE_FOLDER and gives each test a fresh temporary work folder.
 */
#include "temp_dir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace briefels {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode;
    std::string output; // standard output and error together
};

Outcome run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A tool that hangs is given up after three minutes and reported by name instead of blocking
    // the test run.
    if (!process.waitForFinished(180'000)) {
        return {-1, "did not finish: " + program.toStdString()};
    }
    // A crash or signal counts as -1, so it can never pass as exit code 0.
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, process.readAll().toStdString()};
}

std::set<std::string> filesUnder(const fs::path& folder) {
    std::set<std::string> files;
    // Folders are listed as well as files, relative to folder, e.g. ".local/share" and
    // ".local/share/Briefels/briefels.txt"; the set makes comparisons independent of iteration
    // order.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        files.insert(fs::relative(entry.path(), folder).string());
    }
    return files;
}

// Width and height from a PNG file's header.
std::pair<int, int> pngSize(const fs::path& file) {
    // A PNG starts with an 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte type,
    // so the width is at bytes 16 to 19 and the height at 20 to 23.
    const std::string bytes = test::readFile(file.string()).substr(16, 8);
    const auto number = [&](int at) {
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            // Big-endian: bytes 00 00 01 00 give 256. The unsigned char cast keeps bytes above 127
            // from turning negative.
            value = value * 256 + static_cast<unsigned char>(bytes[at + i]);
        }
        return value;
    };
    return {number(0), number(4)};
}

// The package and its unpacked files, made by the package_build test.
class PackageTest : public ::testing::Test {
protected:
    static fs::path root() { return packageFolder / "root"; }
    static QString inRoot(const std::string& path) {
        return QString::fromStdString((root() / path).string());
    }

    // Takes the first .deb in the folder and returns an empty path when there is none.
    static fs::path package() {
        for (const auto& entry : fs::directory_iterator(packageFolder)) {
            if (entry.path().extension() == ".deb") {
                return entry.path();
            }
        }
        return {};
    }

    static inline const fs::path packageFolder = BRIEFELS_PACKAGE_FOLDER;
    test::TempDir work;
};

TEST_F(PackageTest, LintianFindsNoErrors) {
    const Outcome lintian =
        run(QStringLiteral("lintian"), {QStringLiteral("--fail-on"), QStringLiteral("error"),
                                        QString::fromStdString(package().string())});
    EXPECT_EQ(lintian.exitCode, 0) << lintian.output;
    // Lintian prefixes errors with "E: ", so this is checked besides the exit code.
    EXPECT_EQ(lintian.output.find("E: "), std::string::npos) << lintian.output;
}

TEST_F(PackageTest, MenuEntryAndMetainfoAreValid) {
    const Outcome desktop = run(QStringLiteral("desktop-file-validate"),
                                {inRoot("usr/share/applications/briefels.desktop")});
    EXPECT_EQ(desktop.exitCode, 0) << desktop.output;
    // Any output at all, warnings included, fails this check.
    EXPECT_EQ(desktop.output, "");
    const Outcome appstream = run(QStringLiteral("appstreamcli"),
                                  {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                   inRoot("usr/share/metainfo/org.example.briefels.metainfo.xml")});
    EXPECT_EQ(appstream.exitCode, 0) << appstream.output;
}

TEST_F(PackageTest, TheMenuEntryFindsItsIconInTheTheme) {
    // The Icon key must be the bare name, without path or extension, so that it is looked up in
    // the theme below.
    EXPECT_NE(test::readFile((root() / "usr/share/applications/briefels.desktop").string())
                  .find("\nIcon=briefels\n"),
              std::string::npos);
    const fs::path theme = root() / "usr/share/icons/hicolor";
    EXPECT_TRUE(fs::is_regular_file(theme / "scalable/apps/briefels.svg"));
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_EQ(pngSize(theme / folder / "apps/briefels.png"), std::make_pair(size, size))
            << folder;
    }
}

TEST_F(PackageTest, TheInstalledProgramKeepsItsFilesInTheUsersFolder) {
    const fs::path home = work.path() / "home";
    const fs::path runtime = work.path() / "runtime";
    fs::create_directories(home);
    fs::create_directory(runtime);
    // The runtime folder gets owner-only rights, as the XDG base directory rules require of it.
    fs::permissions(runtime, fs::perms::owner_all);
    // Taken before the start and compared at the end, to show the program writes nothing into its
    // own installed tree.
    const std::set<std::string> packaged = filesUnder(root());

    QProcessEnvironment environment;
    // Only these variables reach the program, so nothing of the caller's home or display is used;
    // offscreen lets it open its window with no display.
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess briefels;
    briefels.setProcessEnvironment(environment);
    briefels.setProcessChannelMode(QProcess::ForwardedChannels);
    briefels.start(inRoot("usr/bin/briefels"), {});
    ASSERT_TRUE(briefels.waitForStarted());

    // First start: the example becomes the user's template. The program then
    // waits for the user, so it is ended from outside.
    const fs::path folder = home / ".local/share/Briefels";
    const fs::path templateFile = folder / "briefels.txt";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Each pass waits 20 ms. The loop stops once the template exists, the program has ended or 60
    // s have passed.
    while (!fs::exists(templateFile) && briefels.state() == QProcess::Running &&
           std::chrono::steady_clock::now() < deadline) {
        briefels.waitForFinished(20);
    }
    // A program that stopped on its own would skip the SIGTERM below, which asks it to end rather
    // than killing it outright.
    ASSERT_EQ(briefels.state(), QProcess::Running) << "the program ended on its own";
    ::kill(static_cast<pid_t>(briefels.processId()), SIGTERM);
    ASSERT_TRUE(briefels.waitForFinished(60'000));

    ASSERT_TRUE(fs::exists(templateFile));
    EXPECT_EQ(test::readFile(templateFile.string()),
              test::readFile((root() / "usr/share/briefels/briefels.txt").string()));
    // The data folder the program made must be open to its owner only.
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    // Exactly these four entries: the program leaves nothing else in the home folder.
    EXPECT_EQ(filesUnder(home),
              (std::set<std::string>{".local", ".local/share", ".local/share/Briefels",
                                     ".local/share/Briefels/briefels.txt"}));
    EXPECT_EQ(filesUnder(root()), packaged); // nothing beside the program
}

} // namespace
} // namespace briefels
