#include "exception.h"
#include "files/app_files.h"
#include "temp_dir.h"

#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

namespace briefels {
namespace {

namespace fs = std::filesystem;

const std::string example = "Beste {naam},\nJij trekt {briefel}.\n";

class AppFilesTest : public ::testing::Test {
protected:
    // <prefix>/bin/briefels, with the example where installing puts it.
    std::string installLayout(const std::string& prefix) {
        fs::create_directories(dir.path() / prefix / "bin");
        fs::create_directories(dir.path() / prefix / "share" / "briefels");
        test::writeFile(dir.file(prefix + "/share/briefels/briefels.txt"), example);
        return dir.file(prefix + "/bin/briefels");
    }

    test::TempDir dir;
    const std::string userFolder = dir.file("home/.local/share/Briefels");
};

TEST_F(AppFilesTest, APortableCopyKeepsItsFilesBesideTheExecutable) {
    fs::create_directories(dir.path() / "stick" / "bin");
    fs::create_directories(dir.path() / "build" / "share" / "briefels" / "briefels.txt");
    installLayout("usr");
    // Only the whole install layout counts: a bin folder alone, or a folder where
    // the example should be, is a portable copy.
    for (const std::string executable : {"build/briefels", "stick/bin/briefels", "usr/briefels"}) {
        SCOPED_TRACE(executable);
        const AppFiles files = AppFiles::forExecutable(dir.file(executable), userFolder);
        const std::string stem = dir.file(executable);
        EXPECT_FALSE(files.installed());
        EXPECT_EQ(files.folder(), fs::path(stem).parent_path().string());
        EXPECT_EQ(files.settingsFile(), stem + ".ini");
        EXPECT_EQ(files.templateFile(), stem + ".txt");
        EXPECT_EQ(files.logFile(), stem + ".log");
        EXPECT_EQ(files.exampleTemplate(), "");
    }
}

TEST_F(AppFilesTest, AnInstalledCopyKeepsItsFilesInTheUsersFolder) {
    const AppFiles files = AppFiles::forExecutable(installLayout("usr"), userFolder);
    EXPECT_TRUE(files.installed());
    EXPECT_EQ(files.folder(), userFolder);
    EXPECT_EQ(files.settingsFile(), userFolder + "/briefels.ini");
    EXPECT_EQ(files.templateFile(), userFolder + "/briefels.txt");
    EXPECT_EQ(files.logFile(), userFolder + "/briefels.log");
    EXPECT_EQ(files.exampleTemplate(), dir.file("usr/share/briefels/briefels.txt"));
}

TEST_F(AppFilesTest, FirstStartMakesAnOwnerOnlyFolderWithTheExampleTemplate) {
    const AppFiles files = AppFiles::forExecutable(installLayout("usr"), userFolder);
    files.prepareFolder();
    EXPECT_EQ(fs::status(userFolder).permissions(), fs::perms::owner_all);
    EXPECT_EQ(test::readFile(files.templateFile()), example);
    EXPECT_EQ(std::distance(fs::directory_iterator(userFolder), fs::directory_iterator()), 1);

    // The organiser's own template is never overwritten.
    test::writeFile(files.templateFile(), "Eigen tekst");
    files.prepareFolder();
    EXPECT_EQ(test::readFile(files.templateFile()), "Eigen tekst");
}

TEST_F(AppFilesTest, AnExistingFolderOfTheUsersOwnIsMadeOwnerOnly) {
    const AppFiles files = AppFiles::forExecutable(installLayout("usr"), userFolder);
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

TEST_F(AppFilesTest, APortableCopyCreatesNothingAtStart) {
    const AppFiles files(dir.file("briefels"));
    files.prepareFolder();
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(AppFilesTest, AMissingTemplateIsCreatedFromTheExampleOrEmpty) {
    const AppFiles installed = AppFiles::forExecutable(installLayout("usr"), userFolder);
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
    const AppFiles files = AppFiles::forExecutable(installLayout("usr"), folder);
    try {
        files.prepareFolder();
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(std::string(error.what()), "Kan map " + folder + " niet aanmaken");
    }
}

} // namespace
} // namespace briefels
