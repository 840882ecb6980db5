#pragma once

namespace briefels {

// The mail transport's process-wide set-up. One object in main(), made before
// the first SmtpClient connects and kept until the last one is gone.
class SmtpLibrary final {
public:
    SmtpLibrary();
    ~SmtpLibrary();
    SmtpLibrary(const SmtpLibrary&) = delete;
    SmtpLibrary& operator=(const SmtpLibrary&) = delete;
};

} // namespace briefels
