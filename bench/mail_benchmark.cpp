// The sending run of 99 participants against the test SMTP server, beside a bare
// libcurl loop and Python's smtplib sending the same 99 messages, one session
// each; then the same run and loop over STARTTLS with a log-in. Prints the
// figures.
#include "app_state.h"
#include "figures.h"
#include "mail/mime_message.h"
#include "mailing/lot_message.h"
#include "mailing/sending_run.h"
#include "main_window.h"
#include "program.h"
#include "settings_file.h"
#include "silent_view.h"
#include "smtp_test_server.h"
#include "user_message.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QTest>

#include <curl/curl.h>

namespace {

using namespace briefels;
using namespace briefels::bench;
namespace fs = std::filesystem;

// The number of participants in both parts; every expected message count below is a multiple of
// it.
constexpr int participants = 99;

// One message as the floors send it: envelope sender and recipient without angle brackets, and the
// finished MIME bytes, made once before any timing.
struct Envelope {
    std::string from;
    std::string to;
    std::string bytes;
};

// The read position in one message's bytes for readUpload; bytes must outlive the transfer, and
// offset starts at zero for each session.
struct Upload {
    const std::string* bytes;
    std::size_t offset = 0;
};

// libcurl's read callback copies at most size × count bytes from the current offset and advances
// it, and returning 0 at the end tells libcurl the body is done: a 1,000-byte message read into a
// 640-byte buffer gives 640, then 360, then 0.
std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const std::size_t n = std::min(size * count, upload->bytes->size() - upload->offset);
    std::memcpy(buffer, upload->bytes->data() + upload->offset, n);
    upload->offset += n;
    return n;
}

// STARTTLS, the certificate checked against the test's own, and a log-in.
struct SecureLogIn {
    // A null pointer in place of this, in bareLibcurl, means a plain session that uses TLS only if
    // the server offers it, with no log-in.
    std::string trustFile;
    std::string user;
    std::string password;
};

// The floor: each message in a libcurl session of its own, with the options the
// program sets that matter on a local connection.
void bareLibcurl(int port, const std::vector<Envelope>& messages,
                 const SecureLogIn* secure = nullptr) {
    // In an SMTP URL the path is the name libcurl greets the server with, here localhost, the same
    // local_hostname the Python script gives smtplib.
    const std::string url = "smtp://127.0.0.1:" + std::to_string(port) + "/localhost";
    for (const Envelope& message : messages) {
        // A fresh easy handle for each message, so each one pays for its own connection and
        // greeting.
        CURL* curl = curl_easy_init();
        // libcurl does not copy the recipient list, so it is freed only after the transfer.
        curl_slist* recipients = curl_slist_append(nullptr, ("<" + message.to + ">").c_str());
        Upload upload{&message.bytes};
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        // NOSIGNAL keeps libcurl from using signals for its timeouts.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, 10L);
        // CURLUSESSL_TRY goes on in plain text when the server offers no STARTTLS; CURLUSESSL_ALL
        // fails the message instead.
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(secure ? CURLUSESSL_ALL : CURLUSESSL_TRY));
        if (secure) {
            // TLS 1.2 as the lowest version libcurl will accept.
            curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
            curl_easy_setopt(curl, CURLOPT_CAINFO, secure->trustFile.c_str());
            curl_easy_setopt(curl, CURLOPT_USERNAME, secure->user.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, secure->password.c_str());
        }
        // libcurl copies string options, so the temporary built for MAIL_FROM may end with the
        // statement.
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + message.from + ">").c_str());
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
        // In upload mode libcurl pulls the body through readUpload from upload, which lives until
        // perform returns.
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
        curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
        // A failed message is only reported and the loop goes on, so the server can receive fewer
        // messages than sent; main checks the count.
        if (curl_easy_perform(curl) != CURLE_OK) {
            std::fprintf(stderr, "bare libcurl: a message failed\n");
        }
        curl_slist_free_all(recipients);
        curl_easy_cleanup(curl);
    }
}

// The same messages through Python's smtplib; the script times its own loop.
double pythonSmtplib(int port, const fs::path& folder, const std::vector<Envelope>& messages) {
    // Writes the script, an envelopes.json of [from, to] pairs and one mN.eml per message into
    // folder, runs the script and reads the seconds it prints; only the send loop is timed, not
    // Python's start-up or its reading of the files.
    const fs::path script = folder / "send.py";
    {
        // Both streams close at the end of this block, so every file is complete before the script
        // starts.
        std::ofstream out(script);
        out << "import smtplib, sys, time, json\n"
               "port = int(sys.argv[1]); folder = sys.argv[2]\n"
               "envelopes = json.load(open(folder + '/envelopes.json'))\n"
               "bodies = [open(folder + '/m%d.eml' % i, 'rb').read() for i in "
               "range(len(envelopes))]\n"
               "start = time.perf_counter()\n"
               "for (sender, to), body in zip(envelopes, bodies):\n"
               "    with smtplib.SMTP('127.0.0.1', port, local_hostname='localhost') as s:\n"
               "        s.sendmail(sender, [to], body)\n"
               "print(time.perf_counter() - start)\n";
        std::ofstream envelopes(folder / "envelopes.json");
        envelopes << "[";
        for (std::size_t i = 0; i < messages.size(); ++i) {
            // Pair i is written in the same order as mN.eml, which the script zips together.
            envelopes << (i ? "," : "") << "[\"" << messages[i].from << "\",\"" << messages[i].to
                      << "\"]";
            // Binary mode keeps the messages' CRLF line ends unchanged.
            std::ofstream(folder / ("m" + std::to_string(i) + ".eml"), std::ios::binary)
                << messages[i].bytes;
        }
        envelopes << "]";
    }
    const std::string command =
        "/usr/bin/python3 " + script.string() + " " + std::to_string(port) + " " + folder.string();
    FILE* python = ::popen(command.c_str(), "r");
    double elapsed = 0;
    // If Python cannot start or prints no number, elapsed stays 0 and that is the sample recorded.
    if (python == nullptr || std::fscanf(python, "%lf", &elapsed) != 1) {
        std::fprintf(stderr, "smtplib did not run\n");
    }
    if (python) {
        ::pclose(python);
    }
    return elapsed;
}

// A fixed draw without the real one: participant i gets i + 1 and the last wraps to the first, so
// with 3 participants 0 draws 1, 1 draws 2 and 2 draws 0.
void drawInOrder(AppState& state) {
    const std::size_t n = state.deelnemerLijst.size();
    for (std::size_t i = 0; i < n; ++i) {
        const DEELNEMER& lot = state.deelnemerLijst[(i + 1) % n];
        state.deelnemerLijst[i].getrokkenNaam = lot.naam;
        state.deelnemerLijst[i].getrokkenEmail = lot.email;
    }
}

} // namespace

int main(int argc, char** argv) {
    // An overwrite flag of 0 keeps a platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    test::useSmtpLibrary();
    // Catches any message the program would show; if one was, the exit status at the end is 1.
    std::string lastMessage;
    setMessageSink(
        [&](MessageKind, const std::string& text, const std::string&) { lastMessage = text; });

    const fs::path folder =
        fs::temp_directory_path() / ("briefels-mail-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    writeSettingsFile((folder / "briefels.ini").string(), 3);
    AppState state(AppFiles((folder / "briefels").string()));
    test::SmtpTestServer server;
    Program program(state);
    TForm1& window = program.mainWindow();
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    QCoreApplication::sendPostedEvents(); // the start-up sequence
    server.configure(state.settings);

    state.deelnemerLijst.clear();
    for (int i = 0; i < participants; ++i) {
        state.deelnemerLijst.emplace_back("Deelnemer " + std::to_string(i),
                                          "deelnemer" + std::to_string(i) + "@example.org");
    }
    // Kept equal to the list's size, as the other benchmarks keep it.
    state.deelnemersAantal = participants;
    drawInOrder(state);
    std::ofstream(state.files.templateFile(), std::ios::binary)
        << "Beste {naam},\r\n\r\nJij hebt {briefel} getrokken.\r\n\r\nSint\r\n";

    // The floors' messages are made with the program's own composer and MIME writer, once and
    // outside the timing, so the floors send the same kind of message without paying to compose
    // it.
    std::vector<Envelope> messages;
    for (const DEELNEMER& deelnemer : state.deelnemerLijst) {
        MailMessage bericht;
        composeLotMessage(bericht, deelnemer, state);
        messages.push_back({bericht.From.Address, deelnemer.email,
                            mimeMessage(bericht, mailAgent, QDateTime::currentDateTime(),
                                        newMessageId(bericht.From.Address))});
    }

    MailMessage bericht;
    SilentView noView;
    std::vector<UndeliveredLot> mislukt;

    // One sample per run for each of: the run with a silent view, the run with the main window,
    // bare libcurl, and smtplib.
    Samples quiet, painted, bare, python;
    // The server reports every message on a pipe; read it between the timed
    // batches so it never waits on a full pipe.
    const auto timed = [&server](Samples& samples, const std::function<double()>& batch) {
        samples.values.push_back(batch());
        // The result is dropped; the call only drains what the server has reported so far.
        server.messages();
    };
    // The four batches take turns within each run, so changes in machine load fall on all of them
    // rather than on one.
    for (int run = 0; run < runs; ++run) {
        timed(quiet,
              [&] { return seconds([&] { stuurBriefels(state, bericht, noView, mislukt); }); });
        timed(painted,
              [&] { return seconds([&] { stuurBriefels(state, bericht, window, mislukt); }); });
        timed(bare, [&] { return seconds([&] { bareLibcurl(server.port(), messages); }); });
        // This sample is the script's own timing of its loop, as it printed it.
        timed(python, [&] { return pythonSmtplib(server.port(), folder, messages); });
    }
    // Each of the four batches sends one message per participant per run: with 5 runs, 4 × 5 × 99
    // = 1,980.
    const std::size_t expected = std::size_t(4 * runs * participants);
    if (server.waitForMessages(expected).size() != expected) {
        std::fprintf(stderr, "not every message arrived\n");
    }

    printHeader("Sending run of 99 messages, one SMTP session each");
    // Each ratio is the first figure's median over the second's.
    printRow("run, a view that paints nothing vs bare libcurl", quiet, bare);
    printRow("run, the main window (offscreen) vs bare libcurl", painted, bare);
    printRow("run, a view that paints nothing vs Python smtplib", quiet, python);
    printRow("bare libcurl loop vs Python smtplib", bare, python);

    // The same run and loop over STARTTLS with a log-in, to a server whose
    // certificate both trust as the tests do.
    test::SmtpServerOptions secureOptions;
    secureOptions.tls = test::SmtpServerOptions::Tls::StartTls;
    secureOptions.auth = true;
    secureOptions.user = "sint";
    secureOptions.password = "pepernoot";
    test::SmtpTestServer secureServer(secureOptions);
    // The trust file comes from the secure server, so bareLibcurl and the program check its
    // certificate against the same file.
    const SecureLogIn secure{secureServer.limits().trustFile, secureOptions.user,
                             secureOptions.password};
    // The program's settings are pointed at the secure server and given the same log-in and trust
    // file bareLibcurl uses, so both authenticate alike.
    secureServer.configure(state.settings);
    state.settings.smtpInloggen = true;
    state.settings.smtpGebruikersNaam = secure.user;
    state.settings.smtpWachtwoord = secure.password;
    state.smtpLimits.trustFile = secure.trustFile;
    // Each batch is timed twice: on the clock, and in this process's own
    // processor time, which leaves out the server and other load on the machine.
    struct Timings {
        Samples wall, processor;
    };
    Timings secureQuiet, securePainted, secureBare;
    // processorSeconds runs inside seconds, so both clocks cover the same call.
    const auto secureTimed = [&secureServer](Timings& timings, const std::function<void()>& batch) {
        double processor = 0;
        timings.wall.values.push_back(seconds([&] { processor = processorSeconds(batch); }));
        timings.processor.values.push_back(processor);
        secureServer.messages();
    };
    for (int run = 0; run < runs; ++run) {
        secureTimed(secureQuiet, [&] { stuurBriefels(state, bericht, noView, mislukt); });
        secureTimed(securePainted, [&] { stuurBriefels(state, bericht, window, mislukt); });
        secureTimed(secureBare, [&] { bareLibcurl(secureServer.port(), messages, &secure); });
    }
    // Three batches this time: with 5 runs, 3 × 5 × 99 = 1,485.
    const std::size_t secureExpected = std::size_t(3 * runs * participants);
    const auto& secureReceived = secureServer.waitForMessages(secureExpected);
    // Besides the count, every received message must have come over TLS after a log-in as the
    // configured user, by the server's record of each.
    if (secureReceived.size() != secureExpected ||
        std::any_of(
            secureReceived.begin(), secureReceived.end(),
            [&](const test::ReceivedMessage& m) { return !m.tls || m.login != secure.user; })) {
        std::fprintf(stderr, "not every message arrived over TLS after a log-in\n");
    }

    printHeader("Sending run of 99 messages over STARTTLS with AUTH, one SMTP session each");
    printRow("run, a view that paints nothing vs bare libcurl", secureQuiet.wall, secureBare.wall);
    printRow("run, the main window (offscreen) vs bare libcurl", securePainted.wall,
             secureBare.wall);
    // Processor time leaves out the server thread's waiting and other load, so these rows compare
    // only this process's own work.
    printRow("processor time, no painting vs bare libcurl", secureQuiet.processor,
             secureBare.processor);
    printRow("processor time, the main window vs bare libcurl", securePainted.processor,
             secureBare.processor);
    fs::remove_all(folder);
    // The folder is already removed; if a message was caught in either part it is printed and the
    // comma operator then yields 1, else 0.
    return lastMessage.empty() ? 0 : (std::printf("message shown: %s\n", lastMessage.c_str()), 1);
}
