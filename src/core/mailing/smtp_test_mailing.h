#pragma once

#include "progress_display.h"

#include <string>

namespace briefels {

class AppFiles;
class SmtpClient;
struct MailMessage;

// The SMTP dialog's fields as they stand, saved or not.
struct SmtpTestFields {
    std::string server;
    std::string poort;
    std::string antwoord;
    bool inloggen = false;
    std::string gebruiker;
    std::string wachtwoord;
};

// What the SMTP test does to its dialog.
class SmtpTestView : public ProgressDisplay {
public:
    // OK and Test.
    virtual void setTestButtonsEnabled(bool enabled) = 0;
};

// Sends one test message to the reply address with the fields' values, which
// the client keeps afterwards, and logs how it went. A failed send passes on
// once it is logged.
void sendSmtpTestMessage(const AppFiles& files, SmtpClient& client, const SmtpTestFields& fields,
                         MailMessage& bericht, SmtpTestView& view);

} // namespace briefels
