#pragma once

#include <memory>

class QProcess;

namespace briefels::test {

// The system's unlock prompt (gcr-prompter) of the locked test keyring that
// with_keyring.sh locked puts on its private display, answered as a user
// answers it: from a process of its own, while the call waits for it. The
// keyring's password is "briefels".
class KeyringPrompt final {
public:
    enum class Answer {
        cancel, // Escape, until the prompt is gone
        unlock, // the password, then Enter
    };

    // Answers the prompt once it shows (within 15 s).
    explicit KeyringPrompt(Answer answer);
    // Waits until it has answered, or gives up after 15 s.
    ~KeyringPrompt();
    KeyringPrompt(const KeyringPrompt&) = delete;
    KeyringPrompt& operator=(const KeyringPrompt&) = delete;

    // Whether the unlock prompt is on the display now.
    static bool shown();

private:
    std::unique_ptr<QProcess> answering_;
};

// Locks the login keyring again, as a screen lock does.
void lockTestKeyring();

} // namespace briefels::test
