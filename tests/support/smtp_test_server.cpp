/*
 * Runs the Python SMTP test server as a child process and turns its output lines into events and
 * parsed messages. The constructor builds the command line from the options, waits for the
 * start-up lines carrying an optional trust file and the port, then clears them. After that,
 * `readAvailable` files each line either as a MESSAGE, whose JSON file becomes a
 * `ReceivedMessage`, or as a plain event. The queries first drain what is already in the pipe. The
 * waiting ones block on the pipe until their condition holds or a fifteen-second deadline passes.
 */
#include "smtp_test_server.h"

#include "linux_process.h"
#include "mail/smtp_library.h"
#include "temp_dir.h"
#include "test_certificate.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

namespace briefels::test {

namespace {

// Far beyond what any step takes; only reached when something is broken.
constexpr int generousBoundMs = 15000;

// Holds file paths to the PEM certificate and its key, not their contents.
struct Certificate {
    std::string certificate;
    std::string key;
};

// One self-signed certificate for 127.0.0.1 per test program, never kept.
const Certificate& testCertificate() {
    // The folder is declared before the certificate, so it is made first and destroyed last. Both
    // are made on the first call only.
    static const TempDir dir;
    static const Certificate made = [] {
        Certificate result{dir.file("server.pem"), dir.file("server.key")};
        makeTestCertificate("localhost", "DNS:localhost,IP:127.0.0.1", result.key,
                            result.certificate);
        return result;
    }();
    return made;
}

std::string pythonProgram() {
    // An unset or empty variable falls back to /usr/bin/python3.
    const char* python = std::getenv("BRIEFELS_TEST_PYTHON");
    return python != nullptr && *python != '\0' ? python : "/usr/bin/python3";
}

// A missing or non-string value gives an empty string, since `QJsonValue::toString` returns empty
// for it.
std::string text(const QJsonValue& value) {
    return value.toString().toStdString();
}

std::vector<std::string> texts(const QJsonValue& value) {
    std::vector<std::string> result;
    for (const QJsonValue& item : value.toArray()) {
        result.push_back(text(item));
    }
    return result;
}

std::vector<ReceivedMailbox> mailboxes(const QJsonValue& value) {
    std::vector<ReceivedMailbox> result;
    for (const QJsonValue& item : value.toArray()) {
        result.push_back({text(item["name"]), text(item["address"])});
    }
    return result;
}

// `raw` arrives base64-encoded and is decoded back to bytes. A `decode_error`, when present, is
// appended to `defects`, so a check that `defects` is empty catches it too.
ReceivedMessage readMessage(const std::string& fileName) {
    const std::string bytes = readFile(fileName);
    // Invalid JSON yields an empty object, so every field below keeps its default.
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray(bytes.data(), qsizetype(bytes.size()))).object();
    ReceivedMessage m;
    m.connection = json["connection"].toInt();
    m.tls = json["tls"].toBool();
    m.login = text(json["login"]);
    m.ehlo = text(json["ehlo"]);
    m.mailFrom = text(json["mail_from"]);
    m.mailOptions = texts(json["mail_options"]);
    m.rcptTos = texts(json["rcpt_tos"]);
    m.raw = QByteArray::fromBase64(json["raw"].toString().toLatin1()).toStdString();
    m.headerNames = texts(json["header_names"]);
    m.from = mailboxes(json["from"]);
    m.to = mailboxes(json["to"]);
    m.fromRfc2047 = text(json["from_rfc2047"]);
    m.toRfc2047 = text(json["to_rfc2047"]);
    m.subject = text(json["subject"]);
    m.dateValid = json["date_valid"].toBool();
    m.messageId = text(json["message_id"]);
    m.xMailer = text(json["x_mailer"]);
    m.mimeVersion = text(json["mime_version"]);
    m.contentType = text(json["content_type"]);
    m.charset = text(json["charset"]);
    m.transferEncoding = text(json["transfer_encoding"]);
    m.bodyLines = texts(json["body_lines"]);
    m.defects = texts(json["defects"]);
    if (json.contains("decode_error")) {
        m.defects.push_back(text(json["decode_error"]));
    }
    return m;
}

QStringList arguments(const SmtpServerOptions& options, const std::string& folder) {
    using Tls = SmtpServerOptions::Tls;
    using Silence = SmtpServerOptions::Silence;
    // The script path is fixed at build time. Options left at their defaults add no flag, except
    // the four delays, which are passed every time.
    QStringList args{QString(BRIEFELS_SMTP_TEST_SERVER_SCRIPT), "--dir",
                     QString::fromStdString(folder), "--host",
                     QString::fromStdString(options.host)};
    if (options.tls != Tls::None) {
        // The shared test certificate is made only when TLS is asked for.
        const Certificate& certificate = testCertificate();
        args << "--tls" << (options.tls == Tls::StartTls ? "starttls" : "implicit")
             << "--certificate" << QString::fromStdString(certificate.certificate) << "--key"
             << QString::fromStdString(certificate.key);
    }
    if (options.auth) {
        args << "--auth"
             << "--mechanisms" << QString::fromStdString(options.mechanisms) << "--user"
             << QString::fromStdString(options.user) << "--password"
             << QString::fromStdString(options.password);
    }
    if (!options.introspectionUrl.empty()) {
        args << "--introspection-url" << QString::fromStdString(options.introspectionUrl);
    }
    if (options.authWithoutTls) {
        args << "--auth-without-tls";
    }
    if (!options.rejectRecipient.empty()) {
        args << "--reject-recipient" << QString::fromStdString(options.rejectRecipient);
    }
    if (options.rejectData) {
        args << "--reject-data";
    }
    if (options.rejectGreeting) {
        args << "--reject-greeting";
    }
    switch (options.silentAt) {
    case Silence::Never:
        break;
    case Silence::Greeting:
        args << "--silent"
             << "greeting";
        break;
    case Silence::Data:
        args << "--silent"
             << "data";
        break;
    case Silence::Quit:
        args << "--silent"
             << "quit";
        break;
    }
    if (options.dropAfterEhlo) {
        args << "--drop-after-ehlo";
    }
    if (!options.smtpUtf8) {
        args << "--no-smtputf8";
    }
    // 0 leaves out `--size-limit`, so the server keeps its own default.
    if (options.sizeLimit != 0) {
        args << "--size-limit" << QString::number(options.sizeLimit);
    }
    switch (options.certificate) {
    case SmtpServerOptions::Certificate::Trusted:
        break;
    case SmtpServerOptions::Certificate::Expired:
        args << "--certificate-kind"
             << "expired";
        break;
    case SmtpServerOptions::Certificate::WrongHost:
        args << "--certificate-kind"
             << "wrong-host";
        break;
    }
    if (!options.fault.empty()) {
        args << "--fault" << QString::fromStdString(options.fault);
    }
    args << "--greeting-delay" << QString::number(options.greetingDelaySeconds) << "--auth-delay"
         << QString::number(options.authDelaySeconds) << "--message-reply-delay"
         << QString::number(options.messageReplyDelaySeconds) << "--reply-delay"
         << QString::number(options.replyDelaySeconds);
    return args;
}

// Schannel, on Windows, checks only the names in a certificate, never an address.
std::string clientHost(const SmtpServerOptions& options) {
#ifdef _WIN32
    if (options.tls != SmtpServerOptions::Tls::None && options.host == "127.0.0.1") {
        return "localhost";
    }
#endif
    return options.host;
}

} // namespace

// The static is built on the first call and lives until the test program ends. Calling this from
// every server constructor therefore sets the library up once.
void useSmtpLibrary() {
    static const SmtpLibrary library;
}

// `folder` is declared before `process`, so the process is destroyed before the folder it writes
// message files into.
class SmtpTestServer::Process final {
public:
    TempDir folder;
    LinuxProcess process;
};

SmtpTestServer::SmtpTestServer(SmtpServerOptions options)
    : process_(std::make_unique<Process>()),
      implicitTls_(options.tls == SmtpServerOptions::Tls::Implicit), host_(clientHost(options)) {
    useSmtpLibrary();
    LinuxProcess& process = process_->process;
    std::vector<std::string> args;
    for (const QString& argument : arguments(options, process_->folder.path().string())) {
        args.push_back(argument.toStdString());
    }
    process.start(pythonProgram(), args);
    const QDeadlineTimer deadline(generousBoundMs);
    // Start-up counts as done once the latest line is not a TRUST line. The checks below accept an
    // optional leading TRUST line and require that latest line to be PORT.
    const auto started = [this] {
        return !events_.empty() && !events_.back().starts_with("TRUST ");
    };
    while (!started() && !deadline.hasExpired()) {
        // False means no output came before the deadline or the process ended; the check below
        // then throws.
        if (!process.waitForReadyRead(int(deadline.remainingTime()))) {
            break;
        }
        readAvailable();
    }
    if (!started() || !events_.back().starts_with("PORT ")) {
        throw std::runtime_error("the SMTP test server did not start");
    }
    // `substr(5)` skips "PORT ": "PORT 40123" gives 40123.
    port_ = std::stoi(events_.back().substr(5));
    if (events_.front().starts_with("TRUST ")) {
        // `substr(6)` skips "TRUST ", and the path is converted by `pathFromLinux`.
        trustFile_ = pathFromLinux(events_.front().substr(6));
    }
    // Dropping the start-up lines leaves `events` with only what came after the server started.
    events_.clear();
}

SmtpTestServer::~SmtpTestServer() = default; // the process ends with it

SmtpLimits SmtpTestServer::limits() const {
    SmtpLimits limits;
    // Without a TRUST line, the client trusts the locally made test certificate.
    limits.trustFile = trustFile_.empty() ? testCertificate().certificate : trustFile_;
    if (implicitTls_) {
        // Only implicit TLS sets `implicitTlsPort`; STARTTLS and plain servers leave it at its
        // default.
        limits.implicitTlsPort = port_;
    }
    limits.reply = std::chrono::seconds(1);
    return limits;
}

SmtpConfig SmtpTestServer::config() const {
    SmtpConfig config;
    config.host = host_;
    config.port = port_;
    config.limits = limits();
    return config;
}

void SmtpTestServer::configure(Settings& settings) const {
    settings.smtpServernaam = host_;
    settings.smtpPoort = port_;
    // Login is switched off even when the server was started with `auth`.
    settings.smtpInloggen = false;
}

void SmtpTestServer::readAvailable() {
    LinuxProcess& process = process_->process;
    while (process.canReadLine()) {
        // Each line is trimmed of its newline and surrounding blanks before matching, so events
        // compare as bare text.
        std::string line = QString::fromStdString(process.readLine()).trimmed().toStdString();
        if (line.starts_with("MESSAGE ")) {
            // `substr(8)` skips "MESSAGE ". The message file is parsed at once, and the line never
            // enters `events_`.
            messages_.push_back(readMessage(pathFromLinux(line.substr(8))));
        } else {
            events_.push_back(std::move(line));
        }
    }
}

bool SmtpTestServer::readMore() {
    // Everything the server wrote before its last answer is in the pipe
    // already: take it without waiting.
    const bool got = process_->process.waitForReadyRead(0);
    readAvailable();
    // Returns whether anything was ready, so callers loop until a zero-wait poll finds nothing.
    return got;
}

const std::vector<ReceivedMessage>& SmtpTestServer::messages() {
    while (readMore()) {
    }
    return messages_;
}

const std::vector<std::string>& SmtpTestServer::events() {
    while (readMore()) {
    }
    return events_;
}

const std::vector<ReceivedMessage>& SmtpTestServer::waitForMessages(std::size_t count) {
    const QDeadlineTimer deadline(generousBoundMs);
    // Draining first lets messages already in the pipe count before any wait.
    messages();
    while (messages_.size() < count && !deadline.hasExpired()) {
        // The result is ignored; the loop condition rechecks the count and the deadline.
        process_->process.waitForReadyRead(int(deadline.remainingTime()));
        readAvailable();
    }
    // A shortfall marks the test failed but still returns the messages that did arrive.
    EXPECT_GE(messages_.size(), count) << "messages that never arrived";
    return messages_;
}

bool SmtpTestServer::waitForEvent(const std::string& event) {
    const QDeadlineTimer deadline(generousBoundMs);
    events();
    // The event must equal a whole trimmed line, such as "QUIT", not a prefix of one.
    while (std::find(events_.begin(), events_.end(), event) == events_.end()) {
        if (deadline.hasExpired()) {
            return false;
        }
        process_->process.waitForReadyRead(int(deadline.remainingTime()));
        readAvailable();
    }
    return true;
}

std::size_t SmtpTestServer::connectionCount() {
    const std::vector<std::string>& all = events();
    // Counts CONNECT lines only: "CONNECT 1" and "CONNECT 2" make two.
    return std::size_t(std::count_if(
        all.begin(), all.end(), [](const std::string& e) { return e.starts_with("CONNECT "); }));
}

} // namespace briefels::test
