#pragma once

#include "mail/wiped_text.h"
#include "progress_display.h"

#include <string>

namespace briefels {

class AppFiles;
class OAuthLogIn;
struct MailMessage;
struct Settings;
struct SmtpLimits;

// The SMTP dialog's fields as they stand, saved or not.
struct SmtpTestFields {
    std::string server;
    std::string poort;
    std::string antwoord;
    bool inloggen = false;
    std::string gebruiker;
    WipedText wachtwoord;
    bool viaProvider = false; // log-in through the provider's website instead
    std::string provider;     // that provider's id
};

// Puts the fields into the settings by the one rule of both OK and Test: the
// server trimmed, the port read as a number (standaardPoort when it is none),
// user name and password only when log-in is ticked, the provider only when
// log-in goes through its website.
void putSmtpFields(const SmtpTestFields& fields, Settings& settings);

// What the SMTP test does to its dialog.
class SmtpTestView : public ProgressDisplay {
public:
    // OK and Test.
    virtual void setTestButtonsEnabled(bool enabled) = 0;
};

// Sends one test message to the reply address with the fields' values and
// logs how it went; logs in through signIn where the fields say so. A failed
// send passes on once it is logged.
void sendSmtpTestMessage(const AppFiles& files, const SmtpLimits& limits,
                         const SmtpTestFields& fields, OAuthLogIn* signIn, MailMessage& bericht,
                         SmtpTestView& view);

} // namespace briefels
