/*
 * Runs the Python OAuth test server as a child process and talks to it in lines. The server writes
 * a PORT line first, then one line per event and a DONE line after each command. The constructor
 * reads that first line to learn the ports and fill in the provider's endpoints; command() writes
 * a line and reads until its DONE arrives; events() takes whatever is ready. Every line read goes
 * into events_, which command() and count() search.
 */
#include "oauth_test_server.h"

#include "linux_process.h"
#include "temp_dir.h"
#include "test_certificate.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <QDeadlineTimer>
#include <QString>

namespace briefels::test {

namespace {

// Far beyond what any step takes; only reached when something is broken.
constexpr int generousBoundMs = 15000;

std::string pythonProgram() {
    // An empty variable counts as unset.
    const char* python = std::getenv("BRIEFELS_TEST_PYTHON");
    return python != nullptr && *python != '\0' ? python : "/usr/bin/python3";
}

} // namespace

// Keeps the temporary folder beside the process, so the certificate files exist for as long as the
// server runs.
class OAuthTestServer::Process final {
public:
    TempDir folder; // the certificate and its key
    LinuxProcess process;
};

OAuthTestServer::OAuthTestServer(const std::string& user, const std::string& clientSecret,
                                 TokenEndpoint tokenEndpoint)
    : process_(std::make_unique<Process>()) {
    provider_.id = "test";
    provider_.name = "Testprovider";
    provider_.scope = "https://mail.example.org/SMTP.Send offline_access";
    provider_.clientId = "briefels-test-client";
    provider_.clientSecret = clientSecret;
    LinuxProcess& process = process_->process;
    std::vector<std::string> args{BRIEFELS_OAUTH_TEST_SERVER_SCRIPT,
                                  "--client-id",
                                  provider_.clientId,
                                  "--scope",
                                  provider_.scope,
                                  "--user",
                                  user};
    // Without a secret the script is given no --client-secret flag.
    if (!clientSecret.empty()) {
        args.insert(args.end(), {"--client-secret", clientSecret});
    }
    if (tokenEndpoint == TokenEndpoint::https) {
        // Schannel checks no IP address in a certificate: localhost by name.
        const std::string key = process_->folder.file("key.pem");
        const std::string certificate = process_->folder.file("certificate.pem");
        makeTestCertificate("localhost", "DNS:localhost", key, certificate);
        args.insert(args.end(), {"--certificate", certificate, "--key", key});
    }
    process.start(pythonProgram(), args);
    const QDeadlineTimer deadline(generousBoundMs);
    // Waits for the first line until a read fails or the 15 s bound runs out; readAvailable may
    // take several lines at once.
    while (events_.empty() && process.waitForReadyRead(int(deadline.remainingTime()))) {
        readAvailable();
    }
    if (events_.empty() || !events_.front().starts_with("PORT ")) {
        throw std::runtime_error("the OAuth test server did not start");
    }
    // With https the line carries two ports, as in "PORT 41000 41001": stoi stops at the blank and
    // gives 41000 for the http endpoints, and the text after the blank, 41001, becomes the https
    // token port.
    const std::string ports = events_.front().substr(5);
    port_ = std::stoi(ports);
    // Drops the PORT line so that events() begins with the server's first real event.
    events_.clear();
    const std::string base = "http://127.0.0.1:" + std::to_string(port_);
    provider_.authorizationUrl = base + "/authorize";
    provider_.tokenUrl = base + "/token";
    if (tokenEndpoint == TokenEndpoint::https) {
        provider_.tokenUrl =
            "https://localhost:" + ports.substr(ports.find(' ') + 1) + "/token";
        trustFile_ = process_->folder.file("certificate.pem");
    }
}

OAuthTestServer::~OAuthTestServer() = default; // the process ends with it

std::string OAuthTestServer::trustFile() const {
    return trustFile_;
}

std::string OAuthTestServer::introspectionUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/introspect";
}

void OAuthTestServer::command(const std::string& line) {
    LinuxProcess& process = process_->process;
    process.write(line + "\n");
    const std::string done = "DONE " + line;
    const QDeadlineTimer deadline(generousBoundMs);
    // Other lines that arrive meanwhile stay in events_; only the first matching DONE line is
    // removed, so count() does not see it.
    while (std::find(events_.begin(), events_.end(), done) == events_.end()) {
        if (deadline.hasExpired()) {
            throw std::runtime_error("the OAuth test server did not take: " + line);
        }
        // A failed wait only loops again; the deadline check above ends the loop.
        process.waitForReadyRead(int(deadline.remainingTime()));
        readAvailable();
    }
    events_.erase(std::find(events_.begin(), events_.end(), done));
}

void OAuthTestServer::readAvailable() {
    LinuxProcess& process = process_->process;
    while (process.canReadLine()) {
        // trimmed() removes the line end, so events compare as plain text.
        events_.push_back(QString::fromStdString(process.readLine()).trimmed().toStdString());
    }
}

const std::vector<std::string>& OAuthTestServer::events() {
    // Takes all data that has arrived, without blocking; the final call also reads lines already
    // buffered when no new data came.
    while (process_->process.waitForReadyRead(0)) {
        readAvailable();
    }
    readAvailable();
    return events_;
}

std::size_t OAuthTestServer::count(const std::string& event) {
    const std::vector<std::string>& all = events();
    return std::size_t(std::count(all.begin(), all.end(), event));
}

} // namespace briefels::test
