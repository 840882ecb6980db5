#pragma once

namespace briefels {

// The mail transport's process-wide set-up. One object in main(), made before
// the first session and kept until the last one is over. Blocks libcurl
// frees are wiped first: they may have held the password.
class SmtpLibrary final {
public:
    SmtpLibrary();
    ~SmtpLibrary();
    SmtpLibrary(const SmtpLibrary&) = delete;
    SmtpLibrary& operator=(const SmtpLibrary&) = delete;
};

} // namespace briefels
