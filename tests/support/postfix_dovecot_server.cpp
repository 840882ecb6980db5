/*
 * Runs Postfix and Dovecot through a Python script for as long as the object lives, and reaches
 * them through a Python mail client script that each call starts afresh. The constructor turns the
 * options into flags, then reads TRUST, IMAP, IMAPS and PORT lines from the script's output until
 * PORT arrives, so the others must come before it. submit() uses the submission port; append(),
 * folder() and raw() use the IMAPS port, and all pass the trust file and the user's password. The
 * destructor closes the script's input and waits for it to end.
 */
#include "postfix_dovecot_server.h"

#include "temp_dir.h"

#include <sstream>
#include <stdexcept>

#include <QDeadlineTimer>
#include <QProcess>

namespace briefels::test {

namespace {

// Postfix starts in seconds; a loaded machine takes longer.
constexpr int startBoundMs = 60000;

QStringList qtArguments(const std::vector<std::string>& arguments) {
    QStringList result;
    for (const std::string& argument : arguments) {
        result << QString::fromStdString(argument);
    }
    return result;
}

// Runs a helper to its end; its output, or a throw when it failed.
std::string run(const std::string& script, const std::vector<std::string>& arguments,
                const std::string& input = {}) {
    QProcess process;
    // The helper's errors go to the test's own stderr, so standard output holds only the result
    // that callers parse.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start("/usr/bin/python3",
                  QStringList{QString::fromStdString(script)} + qtArguments(arguments));
    // The whole input is written and the channel closed, so the script can read to the end of its
    // input.
    process.write(QByteArray::fromStdString(input));
    process.closeWriteChannel();
    // A timeout, a crash or a nonzero exit all throw; the message names the script and its first
    // argument, the action or --probe.
    if (!process.waitForFinished(startBoundMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        throw std::runtime_error(script + " " + arguments.front() + " failed");
    }
    return process.readAllStandardOutput().toStdString();
}

std::vector<std::string> clientArguments(const std::string& action, int port,
                                         const std::string& trustFile, const MailUser& user) {
    return {action,   "--port",     std::to_string(port), "--trust",    trustFile,
            "--user", user.address, "--password",         user.password};
}

} // namespace

// The process is destroyed before the folder it works in, since members are destroyed in reverse
// order.
class PostfixDovecotServer::Process final {
public:
    TempDir folder;
    QProcess process;
};

std::string PostfixDovecotServer::unavailableReason() {
    // Probed once per program; if the probe throws, the static is left uninitialised and the next
    // call probes again.
    static const std::string reason = [] {
        std::string answer = run(BRIEFELS_POSTFIX_DOVECOT_SCRIPT, {"--probe"});
        while (!answer.empty() && answer.back() == '\n') {
            answer.pop_back();
        }
        // "READY" after the trailing newlines are stripped means available; any other text is
        // returned as the reason.
        return answer == "READY" ? std::string() : answer;
    }();
    return reason;
}

bool PostfixDovecotServer::available() {
    return unavailableReason().empty();
}

PostfixDovecotServer::PostfixDovecotServer(int relayPort, const std::string& introspectionUrl,
                                           const std::string& user, const std::string& password)
    : PostfixDovecotServer([&] {
          PostfixDovecotOptions options;
          options.relayPort = relayPort;
          // false adds --relay-all, so mail for example.org is relayed to relayPort too.
          options.deliverLocally = false;
          options.introspectionUrl = introspectionUrl;
          options.users = {{user, password}};
          return options;
      }()) {}

PostfixDovecotServer::PostfixDovecotServer(const PostfixDovecotOptions& options)
    : process_(std::make_unique<Process>()) {
    std::vector<std::string> arguments = {BRIEFELS_POSTFIX_DOVECOT_SCRIPT, "--dir",
                                          process_->folder.path().string()};
    // Each option adds flags only when it differs from its default; deliverLocally at its default
    // of true adds none.
    if (options.relayPort != 0) {
        arguments.insert(arguments.end(), {"--relay", std::to_string(options.relayPort)});
    }
    if (!options.deliverLocally) {
        arguments.push_back("--relay-all");
    }
    if (!options.introspectionUrl.empty()) {
        arguments.insert(arguments.end(), {"--introspection-url", options.introspectionUrl});
    }
    for (const MailUser& user : options.users) {
        arguments.insert(arguments.end(), {"--user", user.address + ":" + user.password});
    }
    if (!options.copySent.empty()) {
        arguments.push_back("--copy-sent=" + options.copySent);
    }
    for (const std::string& folder : options.folders) {
        arguments.push_back("--folder=" + folder);
    }
    if (!options.imapCapability.empty()) {
        arguments.push_back("--imap-capability=" + options.imapCapability);
    }
    QProcess& process = process_->process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start("/usr/bin/python3", qtArguments(arguments));
    const QDeadlineTimer deadline(startBoundMs);
    // Stops at the PORT line: TRUST, IMAP and IMAPS lines that come before it are kept, and later
    // ones are not read here.
    while (port_ == 0 && !deadline.hasExpired()) {
        // Waits only when no full line is buffered; a failed wait ends the loop with port_ still
        // 0.
        if (!process.canReadLine() && !process.waitForReadyRead(int(deadline.remainingTime()))) {
            break;
        }
        while (process.canReadLine()) {
            const std::string line = process.readLine().trimmed().toStdString();
            if (line.starts_with("TRUST ")) {
                trustFile_ = line.substr(6);
            } else if (line.starts_with("IMAP ")) {
                imapPort_ = std::stoi(line.substr(5));
            } else if (line.starts_with("IMAPS ")) {
                imapsPort_ = std::stoi(line.substr(6));
            } else if (line.starts_with("PORT ")) {
                port_ = std::stoi(line.substr(5));
            }
        }
    }
    if (port_ == 0) {
        throw std::runtime_error("Postfix and Dovecot did not start; see their logs in " +
                                 process_->folder.path().string());
    }
}

PostfixDovecotServer::~PostfixDovecotServer() {
    QProcess& process = process_->process;
    // Closing standard input comes first; after 60 s the script is killed and waited for again.
    process.closeWriteChannel();
    if (!process.waitForFinished(startBoundMs)) {
        process.kill();
        process.waitForFinished();
    }
}

void PostfixDovecotServer::submit(const MailUser& user, const std::string& to,
                                  const std::string& message,
                                  const std::vector<std::string>& mailOptions,
                                  const std::vector<std::string>& rcptOptions) const {
    std::vector<std::string> arguments = clientArguments("submit", port_, trustFile_, user);
    // The envelope sender is always the submitting user's own address.
    arguments.insert(arguments.end(), {"--from", user.address, "--to", to});
    for (const std::string& option : mailOptions) {
        arguments.push_back("--mail-option=" + option);
    }
    for (const std::string& option : rcptOptions) {
        arguments.push_back("--rcpt-option=" + option);
    }
    run(BRIEFELS_MAIL_CLIENT_SCRIPT, arguments, message);
}

void PostfixDovecotServer::append(const MailUser& user, const std::string& folder,
                                  const std::string& message) const {
    std::vector<std::string> arguments = clientArguments("append", imapsPort_, trustFile_, user);
    arguments.push_back("--folder=" + folder);
    run(BRIEFELS_MAIL_CLIENT_SCRIPT, arguments, message);
}

std::vector<FolderEntry> PostfixDovecotServer::folder(const MailUser& user, const std::string& name,
                                                      std::size_t waitFor, double seconds) const {
    std::vector<std::string> arguments = clientArguments("list", imapsPort_, trustFile_, user);
    // seconds goes over in std::to_string's fixed form, so 20 becomes "20.000000".
    arguments.insert(arguments.end(), {"--folder=" + name, "--wait-for", std::to_string(waitFor),
                                       "--seconds", std::to_string(seconds)});
    // Each line parses as "uid (flags) message-id": for "3 (\Seen) <a@b>", open is 1 and close is
    // 8, which gives uid 3, flags "\Seen" and id "<a@b>".
    std::istringstream lines(run(BRIEFELS_MAIL_CLIENT_SCRIPT, arguments));
    std::vector<FolderEntry> entries;
    std::string line;
    while (std::getline(lines, line)) {
        // "3 (\Seen \Deleted) <id@host>"
        FolderEntry entry;
        const std::size_t open = line.find(" (");
        const std::size_t close = line.find(") ", open);
        entry.uid = std::stoi(line.substr(0, open));
        entry.flags = line.substr(open + 2, close - open - 2);
        entry.messageId = line.substr(close + 2);
        entries.push_back(entry);
    }
    return entries;
}

std::string PostfixDovecotServer::raw(const MailUser& user, const std::string& folder,
                                      int uid) const {
    std::vector<std::string> arguments = clientArguments("raw", imapsPort_, trustFile_, user);
    arguments.insert(arguments.end(), {"--folder=" + folder, "--uid", std::to_string(uid)});
    // The client's output comes back as printed, without trimming.
    return run(BRIEFELS_MAIL_CLIENT_SCRIPT, arguments);
}

} // namespace briefels::test
