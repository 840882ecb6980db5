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

// The bytes the log needs for message i: its sent entry, or its failed entry
// with the longest reason there is, whichever is longer.
std::uintmax_t roomForEntry(const LOGFILE& log, const Mailing& mailing, std::size_t i) {
    const std::string longestFailed =
        withReason(mailing.failedEntry(i), std::string(longestLogReason, 'x'));
    return std::max(log.LineSize(mailing.sentEntry(i)), log.LineSize(longestFailed));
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
        log.CheckWritable(roomForEntry(log, mailing, i));
        mailing.sending(i);
        const SmtpConfig config = smtpConfig(server.settings, server.limits);
        const SmtpOutcome outcome = server.signIn != nullptr ? server.signIn->send(config, bericht)
                                                             : sendMail(config, bericht);
        if (outcome.sent()) {
            result.state = MessageResult::State::sentNotLogged;
            log.WriteLine(mailing.sentEntry(i));
            result.state = MessageResult::State::sent;
            mailing.sent(i);
            mailing.handled(i);
            continue;
        }
        result = {MessageResult::State::failed, outcome, logReason(outcome)};
        showFailure(outcome, server.settings.smtpServernaam, bericht);
        mailing.failing(i);
        log.WriteLine(withReason(mailing.failedEntry(i), result.reason));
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
