#pragma once

#include "files/input_file.h"
#include "mail/mail_message.h"
#include "mail/smtp_transport.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace briefels {

class LOGFILE;
class OAuthLogIn;
class ProgressDisplay;
struct Settings;

// What sets one mailing apart from another: its messages, each composed just
// before it goes out, the log entries that say how each went, and what the
// window does around each message.
class Mailing {
public:
    // What a failure does to the rest of the mailing.
    enum class Failures {
        // Every message is tried. A message counts as failed when sending it
        // fails; one sent whose entry cannot be written counts as sent.
        logAndGoOn,
        // The first failed send is logged and then passed on as an Exception
        // with its reason. A sent entry that cannot be written passes on.
        logAndPassOn,
    };

    virtual ~Mailing() = default;

    virtual std::size_t count() const = 0;
    // Fills in message i. A template read for it is handed back, to stay
    // open until the message's session has ended. A ReadError fails message i
    // like a failed send; other errors end the mailing.
    virtual std::unique_ptr<IFILE> compose(std::size_t i, MailMessage& bericht) = 0;
    virtual std::string sentEntry(std::size_t i) const = 0;
    virtual std::string failedEntry(std::size_t i) const = 0;
    virtual Failures failures() const { return Failures::logAndGoOn; }

    // Before composing message i.
    virtual void composing(std::size_t /*i*/) {}
    // Before the session of message i.
    virtual void sending(std::size_t /*i*/) {}
    // After the session and the sent entry.
    virtual void sent(std::size_t /*i*/) {}
    // After the failure's boxes; the failed entry follows, unless it went
    // into the log as the server refused the message.
    virtual void failing(std::size_t /*i*/) {}
    // After either entry.
    virtual void handled(std::size_t /*i*/) {}
};

// How one message of a mailing ended.
struct MessageResult {
    enum class State {
        notTried,      // the mailing stopped before it
        sent,          // taken by the server and logged
        sentNotLogged, // taken by the server; its entry could not be written
        failed,        // not taken; see the outcome
    };
    State state = State::notTried;
    SmtpOutcome outcome;
    std::string reason; // why it failed, in the words of the log and the boxes

    bool delivered() const { return state == State::sent || state == State::sentNotLogged; }
};

// Where a mailing's sessions go: the settings' server and log-in, and the
// program's limits. Each session gets a configuration of its own. With a
// sign-in, each session logs in through it.
struct MailServer {
    const Settings& settings;
    const SmtpLimits& limits;
    OAuthLogIn* signIn; // none unless the settings log in through the provider's website
};

// Sends the mailing's messages in order, each composed in bericht and sent in
// an SMTP session of its own; logs how each went and shows "i van n" while it
// runs (empty again at the end, however it ends). A message's entry goes in
// the moment the server answers it, before the session's goodbye; when a
// reply out of step then makes the outcome unclear, its failed entry follows.
// Before each session the log must have room for those, or the mailing ends
// with the log's own error. A failure
// is shown in boxes with its reason; after the first failed connection the
// user is asked once whether to go on. The progress display can stop the
// mailing between two sessions. results gets one entry per message, also
// when an error ends the mailing.
void sendMailing(Mailing& mailing, MailMessage& bericht, const MailServer& server, LOGFILE& log,
                 ProgressDisplay& progress, std::vector<MessageResult>& results);

// "12 van 30": message 12 of 30 is on its way.
std::string progressText(std::size_t number, std::size_t count);

} // namespace briefels
