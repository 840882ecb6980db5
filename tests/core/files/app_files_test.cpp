#include "exception.h"
#include "files/app_files.h"
#include "platform/utf8_path.h"
#include "temp_dir.h"

#include <filesystem>
#ifdef _WIN32
#include <random>
#include <shlobj.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

namespace briefels {
namespace {

namespace fs = std::filesystem;

const std::string example = "Beste {naam},\nJij trekt {briefel}.\n";

class AppFilesTest : public ::testing::Test {
protected:
#ifdef _WIN32
    ~AppFilesTest() override {
        if (!installedFolder.empty()) {
            fs::remove_all(installedFolder);
        }
    }

    // A folder of its own where the installer puts the program with the
    // example beside it: %LOCALAPPDATA%\Programs, the user's own programs
    // folder, which wine 8 knows by that path alone, not by its id.
    std::string installLayout() {
        PWSTR local = nullptr;
        if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local) == S_OK) {
            installedFolder = fs::path(local) / L"Programs" /
                              ("Briefels-test-" + std::to_string(std::random_device{}()));
        }
        ::CoTaskMemFree(local);
        fs::create_directories(installedFolder);
        installedExample = utf8String(installedFolder / "briefels-voorbeeld.txt");
        test::writeFile(installedExample, example);
        return utf8String(installedFolder / "briefels.exe");
    }

    fs::path installedFolder;
#else
    // <dir>/usr/bin/briefels, with the example where installing puts it.
    std::string installLayout() {
        fs::create_directories(dir.path() / "usr" / "bin");
        fs::create_directories(dir.path() / "usr" / "share" / "briefels");
        installedExample = dir.file("usr/share/briefels/briefels.txt");
        test::writeFile(installedExample, example);
        return dir.file("usr/bin/briefels");
    }
#endif

    test::TempDir dir;
    std::string installedExample;
    const std::string userFolder = dir.file("home/.local/share/Briefels");
    // With the system's separator, as the program joins the names.
    std::string userFile(const std::string& name) const {
        return utf8String(utf8Path(userFolder) / name);
    }
};

TEST_F(AppFilesTest, APortableCopyKeepsItsFilesBesideTheExecutable) {
#ifdef _WIN32
    // A folder it can write to, outside the programs folders, is a portable copy.
    fs::create_directories(dir.path() / "Programs" / "Briefels");
    fs::create_directories(dir.path() / "stick");
    const std::string executables[] = {"stick/briefels.exe", "Programs/Briefels/briefels.exe"};
#else
    fs::create_directories(dir.path() / "stick" / "bin");
    fs::create_directories(dir.path() / "build" / "share" / "briefels" / "briefels.txt");
    installLayout();
    // Only the whole install layout counts: a bin folder alone, or a folder where
    // the example should be, is a portable copy.
    const std::string executables[] = {"build/briefels", "stick/bin/briefels", "usr/briefels"};
#endif
    for (const std::string& executable : executables) {
        SCOPED_TRACE(executable);
        const AppFiles files = AppFiles::forExecutable(dir.file(executable), userFolder);
        const std::string stem = dir.file(executable.substr(0, executable.find(".exe")));
        EXPECT_FALSE(files.installed());
        EXPECT_EQ(files.folder(), fs::path(stem).parent_path().string());
        EXPECT_EQ(files.settingsFile(), stem + ".ini");
        EXPECT_EQ(files.templateFile(), stem + ".txt");
        EXPECT_EQ(files.logFile(), stem + ".log");
        EXPECT_EQ(files.exampleTemplate(), "");
    }
}

TEST_F(AppFilesTest, AnInstalledCopyKeepsItsFilesInTheUsersFolder) {
    const AppFiles files = AppFiles::forExecutable(installLayout(), userFolder);
    EXPECT_TRUE(files.installed());
    EXPECT_EQ(files.folder(), userFolder);
    EXPECT_EQ(files.settingsFile(), userFile("briefels.ini"));
    EXPECT_EQ(files.templateFile(), userFile("briefels.txt"));
    EXPECT_EQ(files.logFile(), userFile("briefels.log"));
    EXPECT_EQ(files.exampleTemplate(), installedExample);
}

TEST_F(AppFilesTest, FirstStartMakesAnOwnerOnlyFolderWithTheExampleTemplate) {
    const AppFiles files = AppFiles::forExecutable(installLayout(), userFolder);
    files.prepareFolder();
#ifndef _WIN32 // on Windows the folder takes the access rules of the profile
    EXPECT_EQ(fs::status(userFolder).permissions(), fs::perms::owner_all);
#endif
    EXPECT_EQ(test::readFile(files.templateFile()), example);
    EXPECT_EQ(std::distance(fs::directory_iterator(userFolder), fs::directory_iterator()), 1);

    // The organiser's own template is never overwritten.
    test::writeFile(files.templateFile(), "Eigen tekst");
    files.prepareFolder();
    EXPECT_EQ(test::readFile(files.templateFile()), "Eigen tekst");
}

// Linux alone: file modes and owners; on Windows the profile's access rules stand.
#ifndef _WIN32
TEST_F(AppFilesTest, AnExistingFolderOfTheUsersOwnIsMadeOwnerOnly) {
    const AppFiles files = AppFiles::forExecutable(installLayout(), userFolder);
    fs::create_directories(userFolder);
    fs::permissions(userFolder, fs::perms(0755));
    files.prepareFolder();
    EXPECT_EQ(fs::status(userFolder).permissions(), fs::perms::owner_all);

    // Somebody else's folder is not ours to change (only root can make one here).
    fs::permissions(userFolder, fs::perms(0755));
    if (::chown(userFolder.c_str(), 65534, 65534) != 0) {
        GTEST_SKIP() << "no other owner to be had";
    }
    files.prepareFolder();
    EXPECT_EQ(fs::status(userFolder).permissions(), fs::perms(0755));
}
#endif

TEST_F(AppFilesTest, APortableCopyCreatesNothingAtStart) {
    const AppFiles files(dir.file("briefels"));
    files.prepareFolder();
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(AppFilesTest, AMissingTemplateIsCreatedFromTheExampleOrEmpty) {
    const AppFiles installed = AppFiles::forExecutable(installLayout(), userFolder);
    installed.prepareFolder();
    fs::remove(installed.templateFile());
    installed.createTemplateIfMissing();
    EXPECT_EQ(test::readFile(installed.templateFile()), example);

    const AppFiles portable(dir.file("briefels"));
    portable.createTemplateIfMissing();
    EXPECT_EQ(test::readFile(portable.templateFile()), "");
    test::writeFile(portable.templateFile(), "Eigen tekst");
    portable.createTemplateIfMissing();
    EXPECT_EQ(test::readFile(portable.templateFile()), "Eigen tekst");
}

TEST_F(AppFilesTest, AFolderThatCannotBeMadeIsAnError) {
    test::writeFile(dir.file("plain.txt"), "");
    const std::string folder = dir.file("plain.txt/Briefels");
    const AppFiles files = AppFiles::forExecutable(installLayout(), folder);
    try {
        files.prepareFolder();
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(std::string(error.what()), "Kan map " + folder + " niet aanmaken");
    }
}

} // namespace
} // namespace briefels
