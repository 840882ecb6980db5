#include "app_state.h"
#include "files/folder_lock.h"
#include "files/settings.h"
#include "message_recorder.h"
#include "platform/utf8_path.h"
#include "quiet_settings_load.h"
#include "temp_dir.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>
#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

namespace briefels {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

std::vector<DEELNEMER> participants(int count, const std::string& prefix) {
    std::vector<DEELNEMER> list;
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + " " + std::to_string(i);
        list.emplace_back(name, prefix + std::to_string(i) + "@example.org");
    }
    return list;
}

const std::vector<DEELNEMER> oldList = participants(3, "Oud");
const std::vector<DEELNEMER> newList = participants(999, "Nieuw");

Names namesOf(const std::vector<DEELNEMER>& list) {
    Names names;
    for (const DEELNEMER& deelnemer : list) {
        names.push_back(deelnemer.naam);
    }
    return names;
}

AppState stateIn(const fs::path& folder) {
    return AppState{AppFiles(utf8String(folder / "briefels"))};
}

// The child's work: from the settings in the folder, the new and the old list
// stored in turn until the child is killed.
[[noreturn]] void storeInTurn(const fs::path& folder) {
    AppState state = stateIn(folder);
    test::loadSettingsQuietly(state);
    for (bool next = true;; next = !next) {
        state.deelnemerLijst = next ? newList : oldList;
        storeParticipants(state);
    }
}

// A child process storing in the folder (storeInTurn), which the system kills
// at once, as a power cut or the task manager would: nothing of the program
// runs after it. kill() says whether the kill ended it, rather than a failed
// store before. The one part that differs between the systems.
#ifdef _WIN32
constexpr std::string_view storeInTurnArgument = "--store-in-turn";

class StoringChild final {
public:
    // This test program again, in the folder, told to store; it says "bezig"
    // on its output just before it starts, so the kill does not land in the
    // seconds a start takes under wine.
    explicit StoringChild(const fs::path& folder) {
        wchar_t self[MAX_PATH * 4];
        const DWORD length = ::GetModuleFileNameW(nullptr, self, DWORD(std::size(self)));
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE write = nullptr;
        if (length == 0 || length >= std::size(self) ||
            !::CreatePipe(&output_, &write, &inherited, 0) ||
            !::SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0)) {
            throw std::runtime_error("no child process");
        }
        std::wstring commandLine =
            L"\"" + std::wstring(self) + L"\" " +
            std::wstring(storeInTurnArgument.begin(), storeInTurnArgument.end());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = write;
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION process{};
        const bool started = ::CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                              nullptr, folder.c_str(), &startup, &process);
        ::CloseHandle(write);
        if (!started) {
            ::CloseHandle(output_);
            throw std::runtime_error("no child process");
        }
        ::CloseHandle(process.hThread);
        process_ = process.hProcess;
        char said[6] = {};
        DWORD read = 0;
        if (!::ReadFile(output_, said, sizeof said, &read, nullptr) || read == 0) {
            kill();
            ::CloseHandle(output_);
            ::CloseHandle(process_);
            throw std::runtime_error("the child did not start storing");
        }
    }

    ~StoringChild() {
        kill();
        ::CloseHandle(output_);
        ::CloseHandle(process_);
    }
    StoringChild(const StoringChild&) = delete;
    StoringChild& operator=(const StoringChild&) = delete;

    bool kill() {
        ::TerminateProcess(process_, killedCode);
        ::WaitForSingleObject(process_, INFINITE);
        DWORD code = 0;
        return ::GetExitCodeProcess(process_, &code) && code == killedCode;
    }

private:
    static constexpr UINT killedCode = 99; // no code the child ends with by itself

    HANDLE process_ = nullptr;
    HANDLE output_ = nullptr;
};
#else
class StoringChild final {
public:
    explicit StoringChild(const fs::path& folder) : pid_(fork()) {
        if (pid_ == 0) {
            try {
                storeInTurn(folder);
            } catch (...) {
                _exit(1);
            }
        }
    }

    ~StoringChild() { kill(); }
    StoringChild(const StoringChild&) = delete;
    StoringChild& operator=(const StoringChild&) = delete;

    bool kill() {
        if (pid_ <= 0) {
            return false;
        }
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(std::exchange(pid_, -1), &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    pid_t pid_;
};
#endif

TEST(SettingsCrashTest, AStoreKilledAtAnyMomentLeavesTheWholeOldOrTheWholeNewList) {
    test::TempDir dir;
    test::MessageRecorder messages;
    AppState state = stateIn(dir.path());
    state.settings.smtpInloggen = true;
    state.settings.smtpWachtwoord = "geheim";
    storeSmtpSettings(state);
    state.deelnemerLijst = oldList;
    storeParticipants(state);
    const std::string oldFile = test::readFile(state.files.settingsFile());

    // The kills fall anywhere in the child's first two stores, one of each list.
    state.deelnemerLijst = newList;
    const auto started = Clock::now();
    storeParticipants(state);
    state.deelnemerLijst = oldList;
    storeParticipants(state);
    const auto storeTime = Clock::now() - started;

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<Clock::rep> moment(0, storeTime.count());
    const auto filesIn = [&dir] {
        return std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
    };
    int olds = 0;
    int news = 0;
    int leftovers = 0;
    for (int kill = 0; kill < 40; ++kill) {
        test::writeFile(state.files.settingsFile(), oldFile);
        {
            StoringChild child(dir.path());
            // The moment of the kill, not a wait for something to happen.
            std::this_thread::sleep_for(Clock::duration(moment(random)));
            ASSERT_TRUE(child.kill()) << "the child ended before kill " << kill;
        }
        leftovers += filesIn() > 1;

        AppState loaded = stateIn(dir.path()); // the next start: the folder taken, then loaded
        {
            FolderLock lock(loaded.files);
            ASSERT_EQ(lock.take(), FolderLock::State::ours);
            test::loadSettingsQuietly(loaded);
        }
        const Names names = namesOf(loaded.deelnemerLijst);
        olds += names == namesOf(oldList);
        news += names == namesOf(newList);
        ASSERT_TRUE(names == namesOf(oldList) || names == namesOf(newList))
            << names.size() << " participants after kill " << kill;
        EXPECT_EQ(loaded.settings.smtpWachtwoord, "geheim");
        EXPECT_EQ(filesIn(), 1) << "a temporary file survived the start after kill " << kill;
    }
    EXPECT_TRUE(messages.entries().empty());
    std::cout << "40 kills: " << olds << " old lists, " << news << " new lists, " << leftovers
              << " temporary files removed at the next start\n";
}

} // namespace
} // namespace briefels

#ifdef _WIN32
// GoogleTest's own main() stays in its library, unused: the child is this
// program, told by its one argument to store until it is killed.
int main(int argc, char** argv) {
    if (argc == 2 && argv[1] == briefels::storeInTurnArgument) {
        std::fputs("bezig", stdout);
        std::fflush(stdout);
        briefels::storeInTurn(std::filesystem::current_path());
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
#endif
