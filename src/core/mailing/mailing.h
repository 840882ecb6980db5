#pragma once

#include "files/input_file.h"
#include "mail/mail_message.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace briefels {

class LOGFILE;
class ProgressDisplay;
class SmtpClient;

// What sets one mailing apart from another: its messages, each composed just
// before it goes out, the log entries that say how each went, and what the
// window does around each message.
class Mailing {
public:
    // What a failure does to the rest of the mailing.
    enum class Failures {
        // Every message is tried. A message counts as failed when sending it
        // or writing its sent entry fails.
        logAndGoOn,
        // The first failed send is logged and then passed on. A sent entry
        // that cannot be written passes on as it is.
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
    // Before the session of message i connects.
    virtual void sending(std::size_t /*i*/) {}
    // After the sent entry, while the session is still open.
    virtual void sent(std::size_t /*i*/) {}
    // Before the failed entry.
    virtual void failing(std::size_t /*i*/) {}
    // After either entry, while the session is still open.
    virtual void handled(std::size_t /*i*/) {}
};

// Sends the mailing's messages in order, each composed in bericht and sent in
// an SMTP session of its own on the client; logs how each went and shows
// "i van n" while it runs (empty again at the end, however it ends). Returns
// the numbers of the messages that failed.
std::vector<std::size_t> sendMailing(Mailing& mailing, MailMessage& bericht, SmtpClient& client,
                                     LOGFILE& log, ProgressDisplay& progress);

// "12 van 30": message 12 of 30 is on its way.
std::string progressText(std::size_t number, std::size_t count);

} // namespace briefels
