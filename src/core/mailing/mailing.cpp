#include "mailing/mailing.h"

#include "files/log_file.h"
#include "mail/smtp_session.h"
#include "progress_display.h"

namespace briefels {

namespace {

// Sends message i in a session of its own and logs how it went. False when
// it failed and the mailing goes on.
bool sendOne(Mailing& mailing, std::size_t i, const MailMessage& bericht, SmtpClient& client,
             LOGFILE& log) {
    const bool goOn = mailing.failures() == Mailing::Failures::logAndGoOn;
    // A failed connect is shown by the session; the send below then fails.
    SMTPMSG session(client, smtpConnectTimeoutMs);
    try {
        session.Send(bericht);
        if (goOn) {
            log.WriteLine(mailing.sentEntry(i));
        }
    } catch (...) {
        mailing.failing(i);
        log.WriteLine(mailing.failedEntry(i));
        if (!goOn) {
            throw;
        }
        mailing.handled(i);
        return false;
    }
    if (!goOn) {
        log.WriteLine(mailing.sentEntry(i));
    }
    mailing.sent(i);
    mailing.handled(i);
    return true;
}

} // namespace

std::string progressText(std::size_t number, std::size_t count) {
    return std::to_string(number) + " van " + std::to_string(count);
}

std::vector<std::size_t> sendMailing(Mailing& mailing, MailMessage& bericht, SmtpClient& client,
                                     LOGFILE& log, ProgressDisplay& progress) {
    struct ClearAtEnd {
        ProgressDisplay& progress;
        ~ClearAtEnd() { progress.setProgressText(""); }
    } const clearAtEnd{progress};

    std::vector<std::size_t> failed;
    const std::size_t count = mailing.count();
    for (std::size_t i = 0; i < count; ++i) {
        progress.setProgressText(progressText(i + 1, count));
        mailing.composing(i);
        // Closed only after the message's session has ended.
        std::unique_ptr<IFILE> sjabloon;
        try {
            sjabloon = mailing.compose(i, bericht);
        } catch (const ReadError&) {
            // A message cut short by a read error must not go out: it fails
            // as a send would, without a session.
            mailing.failing(i);
            log.WriteLine(mailing.failedEntry(i));
            if (mailing.failures() != Mailing::Failures::logAndGoOn) {
                throw;
            }
            mailing.handled(i);
            failed.push_back(i);
            continue;
        }
        mailing.sending(i);
        if (!sendOne(mailing, i, bericht, client, log)) {
            failed.push_back(i);
        }
    }
    return failed;
}

} // namespace briefels
