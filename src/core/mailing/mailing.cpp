#include "mailing/mailing.h"

#include "exception.h"
#include "files/log_file.h"
#include "files/settings.h"
#include "mail/smtp_configuration.h"
#include "mail/smtp_outcome.h"
#include "oauth/oauth_log_in.h"
#include "progress_display.h"
#include "user_message.h"

#include <algorithm>
#include <cstdint>

namespace briefels {

namespace {

std::string recipientOf(const MailMessage& bericht) {
    return bericht.Recipients.Count() > 0 ? bericht.Recipients[0].Address : std::string();
}

// A refused log-in is no failure to connect: the message's box alone says it.
bool failedToConnect(const SmtpOutcome& outcome) {
    switch (outcome.failure) {
    case SmtpFailure::noTlsForLogIn:
    case SmtpFailure::noLogInOffered:
    case SmtpFailure::logInRefused:
    case SmtpFailure::signInNeeded:
    case SmtpFailure::noAccessToken:
        return false;
    default:
        return outcome.connectionFailed();
    }
}

// A failed connection shows its own box before the message's, each with the
// reason below it.
void showFailure(const SmtpOutcome& outcome, const std::string& host, const MailMessage& bericht) {
    const std::string details = failureDetails(outcome);
    if (failedToConnect(outcome)) {
        ShowMessage((outcome.failure == SmtpFailure::connectTimeout ? "Timeout bij verbinden met "
                                                                    : "Fout bij verbinden met ") +
                        host,
                    details);
    }
    ShowMessage("Fout bij verzenden bericht naar " + recipientOf(bericht), details);
}

std::string withReason(const std::string& entry, const std::string& reason) {
    return reason.empty() ? entry : entry + " - " + reason;
}

// The entry that says how a session ended.
std::string entryOf(const SmtpOutcome& outcome, const std::string& sentEntry,
                    const std::string& failedEntry) {
    return outcome.sent() ? sentEntry : withReason(failedEntry, logReason(outcome));
}

// The bytes the log needs for a message: the entry written as the server
// answers and, should a reply out of step overturn that answer, the failed
// entry after it; each as long as the longest entry the message can have.
std::uintmax_t roomForEntries(const LOGFILE& log, const std::string& sentEntry,
                              const std::string& failedEntry) {
    const std::string longestFailed = withReason(failedEntry, std::string(longestLogReason, 'x'));
    return 2 * std::uintmax_t(std::max(log.LineSize(sentEntry), log.LineSize(longestFailed)));
}

} // namespace

std::string progressText(std::size_t number, std::size_t count) {
    return std::to_string(number) + " van " + std::to_string(count);
}

void sendMailing(Mailing& mailing, MailMessage& bericht, const MailServer& server, LOGFILE& log,
                 ProgressDisplay& progress, std::vector<MessageResult>& results) {
    struct ClearAtEnd {
        ProgressDisplay& progress;
        ~ClearAtEnd() { progress.setProgressText(""); }
    } const clearAtEnd{progress};

    const bool goOn = mailing.failures() == Mailing::Failures::logAndGoOn;
    const std::size_t count = mailing.count();
    results.assign(count, MessageResult{});
    bool connectionAsked = false;
    for (std::size_t i = 0; i < count && !progress.stopRequested(); ++i) {
        MessageResult& result = results[i];
        progress.setProgressText(progressText(i + 1, count));
        mailing.composing(i);
        // Closed only after the message's session has ended.
        std::unique_ptr<IFILE> sjabloon;
        try {
            sjabloon = mailing.compose(i, bericht);
        } catch (const ReadError& error) {
            // A message cut short by a read error must not go out: it fails
            // as a send would, without a session.
            result = MessageResult{};
            result.state = MessageResult::State::failed;
            result.reason = error.what();
            mailing.failing(i);
            log.WriteLine(withReason(mailing.failedEntry(i), result.reason));
            if (!goOn) {
                throw;
            }
            mailing.handled(i);
            continue;
        }
        // What is sent must be on record: a log that cannot take the line ends the mailing first.
        const std::string sentEntry = mailing.sentEntry(i);
        const std::string failedEntry = mailing.failedEntry(i);
        log.CheckWritable(roomForEntries(log, sentEntry, failedEntry));
        mailing.sending(i);
        SmtpConfig config = smtpConfig(server.settings, server.limits);
        // On record the moment the server answers, before the goodbye: a
        // program that ends while the server keeps it waiting loses nothing.
        // Written on the session's thread, while this one waits for it.
        std::string answered;
        bool answeredLogged = false;
        config.messageAnswered = [&](const SmtpOutcome& answer) {
            answered = entryOf(answer, sentEntry, failedEntry);
            answeredLogged = log.TryWriteLine(answered);
        };
        const SmtpOutcome outcome = server.signIn != nullptr ? server.signIn->send(config, bericht)
                                                             : sendMail(config, bericht);
        // The entry now, unless it is in the log already as the server
        // answered; a line that failed then fails here again, shown.
        const std::string entry = entryOf(outcome, sentEntry, failedEntry);
        const auto record = [&] {
            if (!answeredLogged || answered != entry) {
                log.WriteLine(entry);
            }
        };
        if (outcome.sent()) {
            result.state = MessageResult::State::sentNotLogged;
            record();
            result.state = MessageResult::State::sent;
            mailing.sent(i);
            mailing.handled(i);
            continue;
        }
        result = {MessageResult::State::failed, outcome, logReason(outcome)};
        showFailure(outcome, server.settings.smtpServernaam, bericht);
        mailing.failing(i);
        record();
        if (!goOn) {
            throw Exception(failureReason(outcome));
        }
        mailing.handled(i);
        // A server that cannot be reached will most likely fail everybody:
        // the user may stop here rather than read two boxes per participant.
        const std::size_t left = count - i - 1;
        if (outcome.connectionFailed() && !connectionAsked && left > 0) {
            connectionAsked = true;
            if (!AskQuestion("De verbinding met " + server.settings.smtpServernaam +
                                 " is mislukt. Nog " + std::to_string(left) +
                                 " deelnemers te gaan: doorgaan of stoppen?",
                             "Doorgaan", "Stoppen")) {
                break;
            }
        }
    }
}

} // namespace briefels
