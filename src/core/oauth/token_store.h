#pragma once

#include "mail/wiped_text.h"

#include <optional>
#include <string>

namespace briefels {

// Where the refresh token of one sign-in waits for the next session. It is a
// secret like a password: a store keeps it out of the log and out of the
// settings file in the clear.
class RefreshTokenStore {
public:
    virtual ~RefreshTokenStore() = default;
    // Empty when there is none.
    virtual WipedText load() = 0;
    virtual void store(const std::string& token) = 0;
    virtual void forget() = 0;
};

// A sign-in not yet confirmed (the SMTP dialog before OK): for this run only.
class MemoryTokenStore final : public RefreshTokenStore {
public:
    WipedText load() override { return token_; }
    void store(const std::string& token) override { token_ = WipedText(token); }
    void forget() override { token_.clear(); }

private:
    WipedText token_;
};

// The stored sign-in's token, kept as the SMTP password is: in the system's
// keyring, else scrambled in the settings file, as [Smtp] InlogToken. The
// keyring is asked once: what it gave, or did not give (locked, silent), is
// the token from then on, so that showing whether there is one prompts no
// unlock at every keystroke.
class SettingsTokenStore final : public RefreshTokenStore {
public:
    explicit SettingsTokenStore(std::string settingsFile);

    WipedText load() override;
    void store(const std::string& token) override;
    void forget() override;

private:
    std::string settingsFile_;
    std::optional<WipedText> token_; // once loaded or stored
};

} // namespace briefels
