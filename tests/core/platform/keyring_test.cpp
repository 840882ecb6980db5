// The system's keyring itself: on Linux gnome-keyring on a D-Bus session of
// the test's own (with_keyring.sh), on Windows the Credential Manager (under
// wine, that of the build's own wine prefix).
#include "core_application.h"
#include "platform/keyring_call.h"

#include <random>
#include <string>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <wincred.h>
#endif

#include <gtest/gtest.h>

namespace briefels {
namespace {

// Bytes of every value, as a refresh token or a password of any script has them.
std::string bytesOfLength(std::size_t length) {
    std::mt19937 generator(static_cast<std::mt19937::result_type>(length));
    std::string bytes(length, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() % 256);
    }
    return bytes;
}

class KeyringTest : public ::testing::Test {
protected:
    void SetUp() override { test::useCoreApplication(); }

    // A wine prefix keeps its Credential Manager from run to run: keys of this run alone.
    std::string key(const std::string& name) {
        keys_.push_back("Briefels-test " + name + " " + std::to_string(std::random_device{}()));
        return keys_.back();
    }

    ~KeyringTest() override {
        for (const std::string& used : keys_) {
            removeFromKeyring(used);
        }
    }

    std::vector<std::string> keys_;
};

TEST_F(KeyringTest, ASecretOfAnyLengthComesBackAsItWent) {
    // One Windows credential holds 2,560 bytes; a refresh token can be longer.
    const std::vector<std::string> secrets = {"geheim", std::string("zoë\x17\n=;[x]\0z", 14),
                                              bytesOfLength(2560), bytesOfLength(2561),
                                              bytesOfLength(6 * 1024)};
    for (const std::string& secret : secrets) {
        SCOPED_TRACE(secret.size());
        const std::string name = key("lengte");
        ASSERT_EQ(writeToKeyring(name, secret), KeyringStatus::done);
        const KeyringReply read = readFromKeyring(name);
        EXPECT_EQ(read.status, KeyringStatus::done);
        EXPECT_TRUE(read.secret.text() == secret);

        // A shorter one in its place carries nothing of the longer one's tail.
        ASSERT_EQ(writeToKeyring(name, "kort"), KeyringStatus::done);
        EXPECT_EQ(readFromKeyring(name).secret.text(), "kort");
        ASSERT_EQ(writeToKeyring(name, secret), KeyringStatus::done);
        EXPECT_TRUE(readFromKeyring(name).secret.text() == secret);

        EXPECT_EQ(removeFromKeyring(name), KeyringStatus::done);
        const KeyringReply gone = readFromKeyring(name);
        EXPECT_EQ(gone.status, KeyringStatus::done);
        EXPECT_EQ(gone.secret.text(), "");
        EXPECT_EQ(removeFromKeyring(name), KeyringStatus::done); // absent counts as removed
    }
}

TEST_F(KeyringTest, EachKeyHasASecretOfItsOwn) {
    // Keys as the program makes them: a name and the settings file's full path.
    const std::string first = key("Wachtwoord /home/sint/Sinterklaas 2026 – Zoë/briefels.ini");
    const std::string second = key("Wachtwoord /home/sint/Sinterklaas 2026 – Zoë/ander.ini");
    ASSERT_EQ(writeToKeyring(first, bytesOfLength(3000)), KeyringStatus::done);
    ASSERT_EQ(writeToKeyring(second, "twee"), KeyringStatus::done);
    EXPECT_TRUE(readFromKeyring(first).secret.text() == bytesOfLength(3000));
    EXPECT_EQ(readFromKeyring(second).secret.text(), "twee");
    removeFromKeyring(first);
    EXPECT_EQ(readFromKeyring(first).secret.text(), "");
    EXPECT_EQ(readFromKeyring(second).secret.text(), "twee");
}

// The keyring's own thread answers a caller whose thread runs no event loop,
// even while the main thread waits for that caller.
TEST_F(KeyringTest, AnotherThreadIsAnsweredWhileTheMainThreadWaitsForIt) {
    const std::string name = key("draad");
    ASSERT_EQ(writeToKeyring(name, "van de hoofddraad"), KeyringStatus::done);
    KeyringReply seen;
    std::thread worker([&] { seen = readFromKeyring(name); });
    worker.join();
    EXPECT_EQ(seen.status, KeyringStatus::done);
    EXPECT_EQ(seen.secret.text(), "van de hoofddraad");
}

#ifdef _WIN32
// What a 6 KB secret looks like in the Credential Manager: parts of at most
// one credential's size, each a generic credential of this computer.
TEST_F(KeyringTest, ALongSecretIsKeptInNumberedCredentials) {
    const std::string name = key("delen");
    const std::string secret = bytesOfLength(6 * 1024);
    ASSERT_EQ(writeToKeyring(name, secret), KeyringStatus::done);
    const auto part = [&](const std::string& suffix) {
        const std::string target = "Briefels/" + name + suffix;
        std::wstring wide(target.begin(), target.end()); // the test's keys are ASCII
        PCREDENTIALW credential = nullptr;
        if (::CredReadW(wide.c_str(), CRED_TYPE_GENERIC, 0, &credential) == FALSE) {
            return std::string();
        }
        EXPECT_EQ(credential->Persist, DWORD(CRED_PERSIST_LOCAL_MACHINE));
        std::string bytes(reinterpret_cast<const char*>(credential->CredentialBlob),
                          credential->CredentialBlobSize);
        ::CredFree(credential);
        return bytes;
    };
    EXPECT_TRUE(part("") == secret.substr(0, 2560));
    EXPECT_TRUE(part("|2") == secret.substr(2560, 2560));
    EXPECT_TRUE(part("|3") == secret.substr(5120));
    EXPECT_EQ(part("|4"), "");

    ASSERT_EQ(writeToKeyring(name, "kort"), KeyringStatus::done);
    EXPECT_EQ(part(""), "kort");
    EXPECT_EQ(part("|2"), "");
    EXPECT_EQ(part("|3"), "");
}
#endif

} // namespace
} // namespace briefels
