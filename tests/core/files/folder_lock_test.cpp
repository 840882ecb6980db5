#include "come_forward.h"
#include "core_application.h"
#include "files/folder_lock.h"
#include "temp_dir.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace briefels {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using State = FolderLock::State;

constexpr const char* holdArgument = "--hold-folder";

// What an interrupted store leaves (ours), and what only looks like it.
const Names ours = {"briefels.ini.tmp.Ab3xYz", "briefels.ini.tmp.000000"};
const Names others = {"briefels.ini.tmp.Ab3xY", "briefels.ini.tmp.Ab3xYz1", "briefels.ini.backup",
                      "andere.ini.tmp.Ab3xYz", "briefels.ini.tmp.Ab-xYz", "briefels.ini"};

// This test program again, holding the folder as a running copy does, and
// saying "bezig" on its output once it does; it says "naar voren" for each call to come forward.
class HoldingCopy final {
public:
    explicit HoldingCopy(const test::TempDir& dir) {
        process_.start(QCoreApplication::applicationFilePath(),
                       {QString::fromLatin1(holdArgument), QString::fromStdString(dir.file("briefels"))});
        if (!said("bezig")) {
            throw std::runtime_error("the holding copy did not start");
        }
    }
    ~HoldingCopy() { kill(); }
    HoldingCopy(const HoldingCopy&) = delete;
    HoldingCopy& operator=(const HoldingCopy&) = delete;

    std::int64_t pid() const { return process_.processId(); }

    // Ended at once, as a power cut or the task manager would: nothing of it runs on.
    void kill() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    bool said(const QByteArray& line) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!output_.contains(line + '\n') && std::chrono::steady_clock::now() < until) {
            process_.waitForReadyRead(100);
            output_ += process_.readAllStandardOutput().replace('\r', ""); // Windows ends lines with CR LF
        }
        return output_.contains(line + '\n');
    }

private:
    QProcess process_;
    QByteArray output_;
};

class FolderLockTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::useCoreApplication(); }

    void leaveTemporaryFiles() {
        for (const std::string& file : ours) {
            test::writeFile(dir.file(file), "[Smtp]\nWachtwoord=geheim\n");
        }
        for (const std::string& file : others) {
            test::writeFile(dir.file(file), "");
        }
        fs::create_directory(dir.file("briefels.ini.tmp.map123")); // not a file of ours
#ifndef _WIN32
        fs::remove(dir.file("briefels.ini.tmp.link12"));
        fs::create_symlink("briefels.ini.backup", dir.file("briefels.ini.tmp.link12"));
#endif
    }

    Names ourLeftovers() const {
        Names left;
        for (const std::string& file : ours) {
            if (fs::exists(dir.file(file))) {
                left.push_back(file);
            }
        }
        return left;
    }

    void expectOthersKept() const {
        for (const std::string& file : others) {
            EXPECT_TRUE(fs::exists(dir.file(file))) << file;
        }
        EXPECT_TRUE(fs::is_directory(dir.file("briefels.ini.tmp.map123")));
#ifndef _WIN32
        EXPECT_TRUE(fs::is_symlink(dir.file("briefels.ini.tmp.link12")));
#endif
    }

    test::TempDir dir;
    const AppFiles files{dir.file("briefels")};
};

TEST_F(FolderLockTest, ARunningCopyKeepsTheFolderAndItsTemporaryFilesAndIsCalledForward) {
    HoldingCopy first(dir);
    leaveTemporaryFiles(); // by the first copy's store, under way

    FolderLock second(files);
    EXPECT_EQ(second.take(), State::heldByOther);
    EXPECT_EQ(second.holder(), first.pid());
    EXPECT_EQ(ourLeftovers(), ours); // its store may be under way
    expectOthersKept();

    askToComeForward(files.folder(), second.holder());
    EXPECT_TRUE(first.said("naar voren"));
    EXPECT_EQ(second.take(), State::heldByOther); // asked again: still the first copy's
}

TEST_F(FolderLockTest, ALockLeftBehindIsTakenOverAndOnlyThenOurLeftoversGo) {
    struct Case {
        const char* name;
        std::function<void()> leave; // the lock as the copy before left it
        State state;
    };
    const auto oldLock = [this](const std::string& content) {
        test::writeFile(files.lockFile(), content);
        fs::last_write_time(files.lockFile(),
                            fs::file_time_type::clock::now() - std::chrono::minutes(2));
    };
    const Case cases[] = {
        {"a copy killed while it held the folder",
         [this] {
             HoldingCopy killed(dir);
             killed.kill();
         },
         State::ours},
        // A USB stick pulled out of another computer: its process cannot be
        // asked, but nobody holds the file open any more.
        {"a copy on another computer",
         [&] { oldLock("4242\nbriefels\nandere-pc\n0123456789abcdef\nfedcba9876543210\n"); },
         State::ours},
        {"a lock file cut short on the disk", [&] { oldLock(""); }, State::ours},
        // A copy starting at this moment, which has yet to write its name.
        {"a lock file just created", [this] { test::writeFile(files.lockFile(), ""); },
         State::heldByOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(files.lockFile());
        c.leave();
        leaveTemporaryFiles();
        {
            FolderLock lock(files);
            ASSERT_EQ(lock.take(), c.state);
            EXPECT_EQ(ourLeftovers(), c.state == State::ours ? Names{} : ours);
            expectOthersKept();
            EXPECT_TRUE(fs::exists(files.lockFile()));
        }
        // A lock of ours goes with the copy that held it.
        EXPECT_EQ(fs::exists(files.lockFile()), c.state != State::ours);
    }
}

TEST_F(FolderLockTest, AFolderThatCannotHoldTheLockFailsWithTheFilesName) {
    test::writeFile(dir.file("plain.txt"), "");
    const AppFiles inAFile(dir.file("plain.txt/briefels"));
    FolderLock lock(inAFile);
    EXPECT_EQ(lock.take(), State::failed);
    EXPECT_EQ(lock.failure(), "Kan " + inAFile.lockFile() + " niet aanmaken");
}

} // namespace
} // namespace briefels

// GoogleTest's own main() stays in its library, unused: the holding copy is
// this program, told by its arguments to hold the folder until it is killed.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == briefels::holdArgument) {
        QCoreApplication application(argc, argv);
        const briefels::AppFiles files(argv[2]);
        briefels::FolderLock lock(files);
        if (lock.take() != briefels::FolderLock::State::ours) {
            return 1;
        }
        const briefels::ComeForwardListener listener(files.folder(), [] {
            std::fputs("naar voren\n", stdout);
            std::fflush(stdout);
        });
        std::fputs("bezig\n", stdout);
        std::fflush(stdout);
        return QCoreApplication::exec();
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
