#include "app_state.h"
#include "files/settings.h"
#include "message_recorder.h"
#include "quiet_settings_load.h"
#include "temp_dir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace briefels {
namespace {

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

Names namesOf(const std::vector<DEELNEMER>& list) {
    Names names;
    for (const DEELNEMER& deelnemer : list) {
        names.push_back(deelnemer.naam);
    }
    return names;
}

// Runs the store of `state` in a child process, killed `after` its start (or
// left to finish when `after` is empty). True when the kill came first.
bool storeInChild(const AppState& state, std::optional<Clock::duration> after) {
    const pid_t child = fork();
    if (child == 0) {
        try {
            storeParticipants(state);
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    if (after) {
        // The moment of the kill, not a wait for something to happen.
        std::this_thread::sleep_for(*after);
        kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status);
}

TEST(SettingsCrashTest, AStoreKilledAtAnyMomentLeavesTheWholeOldOrTheWholeNewList) {
    test::TempDir dir;
    test::MessageRecorder messages;
    AppState state{AppFiles(dir.file("briefels"))};
    state.settings.smtpInloggen = true;
    state.settings.smtpWachtwoord = "geheim";
    storeSmtpSettings(state);
    state.deelnemerLijst = participants(3, "Oud");
    storeParticipants(state);
    const std::string oldFile = test::readFile(state.files.settingsFile());
    state.deelnemerLijst = participants(999, "Nieuw");

    const auto started = Clock::now();
    ASSERT_FALSE(storeInChild(state, std::nullopt));
    const auto storeTime = Clock::now() - started;

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<Clock::rep> moment(0, storeTime.count());
    int olds = 0;
    int news = 0;
    int leftovers = 0;
    for (int kill = 0; kill < 40; ++kill) {
        test::writeFile(state.files.settingsFile(), oldFile);
        storeInChild(state, Clock::duration(moment(random)));
        leftovers += std::distance(std::filesystem::directory_iterator(dir.path()),
                                   std::filesystem::directory_iterator()) > 1;

        AppState loaded{AppFiles(dir.file("briefels"))}; // the next start
        test::loadSettingsQuietly(loaded);
        const Names names = namesOf(loaded.deelnemerLijst);
        olds += names == namesOf(participants(3, "Oud"));
        news += names == namesOf(state.deelnemerLijst);
        ASSERT_TRUE(names == namesOf(participants(3, "Oud")) ||
                    names == namesOf(state.deelnemerLijst))
            << names.size() << " participants after kill " << kill;
        EXPECT_EQ(loaded.settings.smtpWachtwoord, "geheim");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  1)
            << "a temporary file survived the start after kill " << kill;
    }
    EXPECT_TRUE(messages.entries().empty());
    std::cout << "40 kills: " << olds << " old lists, " << news << " new lists, " << leftovers
              << " temporary files removed at the next start\n";
}

} // namespace
} // namespace briefels
