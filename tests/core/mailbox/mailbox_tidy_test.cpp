/*
 * Runs tidyMailbox against a real Postfix/Dovecot server that holds accounts for Sint and three
 * participants, then reads the folders back to compare them with the MailboxOutcome. The fixture
 * starts a new server for each case, with the folders, capabilities and Sent-copy setting that the
 * case chooses. It keeps the lots in lots_, from which it builds both the ImapConfig and the
 * MailboxRequest, so a test calls start, fills lots_, and then calls tidyMailbox once. The tests
 * cover removing copies from Sent with or without MOVE, waiting for copies that are filed late,
 * finding delivery reports, failures that must change nothing, and a server that never answers.
 */
#include "mailbox/mailbox_tidy.h"
#include "postfix_dovecot_server.h"
#include "smtp_test_server.h"
#include "temp_dir.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <tuple>

#include <QTcpServer>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using test::FolderEntry;
using test::MailUser;
using test::PostfixDovecotOptions;
using test::PostfixDovecotServer;

const MailUser sint{"sint@example.org", "geheim"};
const std::vector<MailUser> participants = {
    {"jan@example.org", "jan"}, {"piet@example.org", "piet"}, {"klaas@example.org", "klaas"}};

// Builds a complete message with CRLF line ends and the given Message-ID and To address; the tests
// use its Message-ID and recipient to tell lot copies from other mail.
std::string message(const std::string& messageId, const std::string& to, const std::string& text) {
    return "From: Sint <sint@example.org>\r\nTo: <" + to +
           ">\r\nSubject: Jouw briefel van Sint\r\n"
           "Message-ID: " +
           messageId +
           "\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n\r\n" +
           text + "\r\n";
}

// Sorted, so that comparisons do not depend on the order in which the server lists a folder.
std::vector<std::string> idsOf(const std::vector<FolderEntry>& entries) {
    std::vector<std::string> ids;
    for (const FolderEntry& entry : entries) {
        ids.push_back(entry.messageId);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A provider in small whose Sent folder keeps a copy of every message, as
// Gmail's does, and an organiser who sent the lots through it.
class MailboxTidyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::useSmtpLibrary(); }

    // Skipping in SetUp also skips the test body, so no test runs without a server.
    void SetUp() override {
        if (!PostfixDovecotServer::available()) {
            GTEST_SKIP() << PostfixDovecotServer::unavailableReason();
        }
    }

    // The users are set here whatever the caller put in options, so every server has the three
    // participants plus Sint. Calling start again replaces the earlier server, which the loops
    // over cases rely on.
    void start(PostfixDovecotOptions options = {}) {
        options.users = participants;
        options.users.push_back(sint);
        server_ = std::make_unique<PostfixDovecotServer>(options);
    }

    // Three lots through Postfix; each leaves its copy in Sint's Sent.
    void sendLots() {
        for (std::size_t i = 0; i < participants.size(); ++i) {
            SentLot lot{
                "<lot" + std::to_string(i) + ".4f2a@example.org>", {}, participants[i].address};
            server_->submit(sint, lot.recipient,
                            message(lot.messageId, lot.recipient, "Je trekt iemand."));
            lots_.push_back(lot);
        }
    }

    // Logs in with Sint's password. The trust file lets the client verify the test server's
    // certificate; one failure case clears it on purpose.
    ImapConfig config(int port, ImapSecurity security = ImapSecurity::tls) const {
        ImapConfig config;
        config.host = "127.0.0.1";
        config.port = port;
        config.security = security;
        config.credentials = {sint.address, WipedText(sint.password)};
        config.limits.trustFile = server_->trustFile();
        return config;
    }

    // Asks only for the Sent clean-up of every lot in lots_; tests switch on bounce handling or a
    // filing wait on the returned copy.
    MailboxRequest cleanUp() const {
        MailboxRequest request;
        request.lots = lots_;
        request.cleanSent = true;
        return request;
    }

    std::unique_ptr<PostfixDovecotServer> server_;
    std::vector<SentLot> lots_;
};

// Each case ends with Sent keeping only what is not a lot copy, and with Trash no fuller than
// before.
TEST_F(MailboxTidyTest, TheLotsLeaveSentAndTrashAndNothingElseIsTouched) {
    struct Case {
        const char* name;
        std::string capability; // the server's own when empty
        std::vector<std::string> folders;
        FolderNames names;
        ImapSecurity security;
    };
    // This capability list has no MOVE, so the client has to remove the copies another way; it
    // still offers UIDPLUS.
    const std::string withoutMove = "IMAP4rev1 LITERAL+ SASL-IR LOGIN-REFERRALS ID ENABLE IDLE "
                                    "SORT UIDPLUS LIST-EXTENDED SPECIAL-USE";
    // A folder entry is "name:attribute" for a special-use folder or a bare name for a folder
    // without one. Bare names can only be found through the request's FolderNames, as in the third
    // case.
    const std::vector<Case> cases = {
        {"MOVE, special-use, TLS from the start",
         "",
         {"Sent:\\Sent", "Trash:\\Trash"},
         {},
         ImapSecurity::tls},
        {"COPY, STORE and EXPUNGE, STARTTLS",
         withoutMove,
         {"Sent:\\Sent", "Trash:\\Trash"},
         {},
         ImapSecurity::startTls},
        {"folders known by the provider's names alone",
         "",
         {"Verzonden", "Prullenbak"},
         {{"Sent Items", "Verzonden"}, {"Deleted Items", "Prullenbak"}, {}},
         ImapSecurity::tls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lots_.clear();
        PostfixDovecotOptions options;
        options.imapCapability = c.capability;
        options.folders = c.folders;
        // find returns npos when there is no colon, and substr then keeps the whole name:
        // "Sent:\\Sent" gives "Sent", "Verzonden" stays "Verzonden".
        const std::string sentName = c.folders[0].substr(0, c.folders[0].find(':'));
        const std::string trashName = c.folders[1].substr(0, c.folders[1].find(':'));
        // Makes the server file each submitted message in the Sent folder under this case's name.
        options.copySent = sentName;
        start(options);
        // The organiser's own message, and one with a lot's Message-ID to
        // someone else: neither is a copy of a lot.
        server_->append(sint, sentName, message("<eigen@example.org>", "oma@example.org", "Hoi"));
        sendLots();
        // Expected afterwards in Sent, so a copy is matched by its recipient as well as its
        // Message-ID.
        server_->append(sint, sentName,
                        message(lots_[1].messageId, "oma@example.org", "Doorgestuurd"));
        // An old message in Trash stays there.
        server_->append(sint, trashName, message("<oud@example.org>", "opa@example.org", "Weg"));
        // Five entries: the organiser's own message, three lot copies and the forwarded message.
        // The count argument is the number of entries this check expects.
        ASSERT_EQ(server_->folder(sint, sentName, 5).size(), 5u);

        MailboxRequest request = cleanUp();
        request.folderNames = c.names;
        // Implicit TLS goes to the IMAPS port; STARTTLS starts in plain text on the IMAP port.
        const int port =
            c.security == ImapSecurity::tls ? server_->imapsPort() : server_->imapPort();
        const MailboxOutcome outcome = tidyMailbox(config(port, c.security), request);

        EXPECT_TRUE(outcome.ok()) << mailboxFailureReason(outcome) << ": " << outcome.reply;
        EXPECT_EQ(outcome.removedFromSent, (std::vector<std::size_t>{0, 1, 2}));
        EXPECT_TRUE(outcome.notInSent.empty());
        // Only the two messages that are not copies remain in Sent.
        EXPECT_EQ(idsOf(server_->folder(sint, sentName)),
                  (std::vector<std::string>{"<eigen@example.org>", lots_[1].messageId}));
        // Trash holds only the old message, so the removed copies were not left there.
        EXPECT_EQ(idsOf(server_->folder(sint, trashName)),
                  (std::vector<std::string>{"<oud@example.org>"}));
        // The participants got their lots all the same.
        for (const MailUser& participant : participants) {
            // Tidying Sent has no effect on delivery: each participant still has exactly one
            // message.
            EXPECT_EQ(server_->folder(participant, "INBOX", 1).size(), 1u);
        }
    }
}

// A provider files its copy a moment after it took the message: a copy that
// comes while the clean-up waits is taken too, one that never comes is
// named, after the wait and no longer.
TEST_F(MailboxTidyTest, CopiesFiledLateAreWaitedForAWhile) {
    // No copySent here, so Postfix files nothing; the test places every copy by hand with append.
    start();
    for (std::size_t i = 0; i < 3; ++i) {
        lots_.push_back(
            {"<laat" + std::to_string(i) + "@example.org>", {}, participants[i].address});
    }
    server_->append(sint, "Sent", message(lots_[0].messageId, lots_[0].recipient, "Je trekt."));
    // Lot 1's copy appears 1.5 s after the start, well inside the 5 s wait, while lot 2's copy
    // never comes.
    std::thread provider([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        server_->append(sint, "Sent", message(lots_[1].messageId, lots_[1].recipient, "Je trekt."));
    });
    MailboxRequest request = cleanUp();
    request.filingWait = std::chrono::seconds(5);

    const auto begin = std::chrono::steady_clock::now();
    const MailboxOutcome outcome = tidyMailbox(config(server_->imapsPort()), request);
    const auto took = std::chrono::steady_clock::now() - begin;
    // Joined before the checks, so the thread's append is finished before the folder is read back.
    provider.join();

    EXPECT_TRUE(outcome.ok()) << mailboxFailureReason(outcome) << ": " << outcome.reply;
    // Lots 0 and 1 are removed, the late one included, and lot 2 is reported as not in Sent.
    EXPECT_EQ(outcome.removedFromSent, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(outcome.notInSent, (std::vector<std::size_t>{2}));
    EXPECT_TRUE(server_->folder(sint, "Sent").empty());
    // At least 4 s shows that the session kept waiting for lot 2 after lot 1 arrived; the 20 s
    // bound shows that it still stops after the filing wait.
    EXPECT_GE(took, std::chrono::seconds(4));
    EXPECT_LT(took, std::chrono::seconds(20));
}

// Puts a CR before every LF, so "a\nb" becomes "a\r\nb". Text that already has CRLF would get a
// second CR.
std::string crlf(const std::string& text) {
    std::string result;
    for (const char c : text) {
        if (c == '\n') {
            result += '\r';
        }
        result += c;
    }
    return result;
}

// Reads a stored message from the directory named by BRIEFELS_MAILBOX_TEST_DATA and gives it CRLF
// line ends before it is appended.
std::string fixture(const std::string& name) {
    return crlf(test::readFile(std::string(BRIEFELS_MAILBOX_TEST_DATA) + "/" + name));
}

using Bounce = std::tuple<std::size_t, std::string, std::string, bool>;

// Each bounce becomes (lot index, status, reason, removed). Sorting orders the tuples by lot index
// first, so the order in which folders were searched does not matter.
std::vector<Bounce> bouncesOf(const MailboxOutcome& outcome) {
    std::vector<Bounce> bounces;
    for (const FoundBounce& bounce : outcome.bounces) {
        bounces.emplace_back(bounce.lot, bounce.problem.status, bounce.problem.reason,
                             bounce.removed);
    }
    std::sort(bounces.begin(), bounces.end());
    return bounces;
}

// Postfix's own reports of two lots to addresses nobody has: one asked for
// the headers alone (RET=HDRS, with an envelope id), one sent as the SMTP
// side does without DSN. Both are found, marked and removed, with the
// copies in Sent; the participant who has a mailbox keeps his lot.
TEST_F(MailboxTidyTest, PostfixReportsOfUnknownUsersAreFoundAndRemoved) {
    PostfixDovecotOptions options;
    // Copies go to Sent, so each submitted lot also leaves a copy there.
    options.copySent = "Sent";
    start(options);
    // Lot 0's middle field holds the same value that is passed as ENVID when the lot is submitted
    // below.
    lots_ = {{"<lot0.4f2a@example.org>", "briefel-0", "niemand@example.org"},
             {"<lot1.4f2a@example.org>", "", "ook.niemand@example.org"},
             {"<lot2.4f2a@example.org>", "", "jan@example.org"}};
    // These are DSN parameters: RET=HDRS and ENVID on the sender, NOTIFY and ORCPT on the
    // recipient. Lot 1 is sent without any.
    server_->submit(sint, lots_[0].recipient,
                    message(lots_[0].messageId, lots_[0].recipient, "Je trekt Piet."),
                    {"RET=HDRS", "ENVID=briefel-0"},
                    {"NOTIFY=FAILURE,DELAY", "ORCPT=rfc822;niemand@example.org"});
    server_->submit(sint, lots_[1].recipient,
                    message(lots_[1].messageId, lots_[1].recipient, "Je trekt Klaas."));
    server_->submit(sint, lots_[2].recipient,
                    message(lots_[2].messageId, lots_[2].recipient, "Je trekt Jan."));
    // Two reports, one for each unknown recipient; jan's lot is delivered, so it gives none.
    const std::vector<FolderEntry> reports = server_->folder(sint, "INBOX", 2);
    ASSERT_EQ(reports.size(), 2u);
    // All three copies must be in Sent, delivered or not, before the clean-up starts.
    ASSERT_EQ(server_->folder(sint, "Sent", 3).size(), 3u);
    // What the reports hold: with RET=HDRS the lot's headers alone, without
    // it the whole lot, drawn name and all.
    int headersOnly = 0;
    // The report carrying the envelope id must hold headers only, without the body text; the other
    // report must carry the whole lot.
    for (const FolderEntry& report : reports) {
        const std::string raw = server_->raw(sint, "INBOX", report.uid);
        EXPECT_NE(raw.find("Status: 5.1.1"), std::string::npos);
        if (raw.find("Original-Envelope-Id: briefel-0") != std::string::npos) {
            ++headersOnly;
            EXPECT_NE(raw.find("Content-Type: text/rfc822-headers"), std::string::npos);
            EXPECT_EQ(raw.find("Je trekt"), std::string::npos);
        } else {
            EXPECT_NE(raw.find("Content-Type: message/rfc822"), std::string::npos);
            EXPECT_NE(raw.find("Je trekt Klaas."), std::string::npos);
        }
    }
    EXPECT_EQ(headersOnly, 1);

    MailboxRequest request = cleanUp();
    request.findBounces = true;
    request.removeBounces = true;
    // The reports arrive today, so a date one day back includes them.
    request.since = QDate::currentDate().addDays(-1);
    const MailboxOutcome outcome = tidyMailbox(config(server_->imapsPort()), request);

    EXPECT_TRUE(outcome.ok()) << mailboxFailureReason(outcome) << ": " << outcome.reply;
    // All three copies leave Sent, jan's delivered one included.
    EXPECT_EQ(outcome.removedFromSent, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(bouncesOf(outcome),
              (std::vector<Bounce>{{0, "5.1.1", "Het adres bestaat niet", true},
                                   {1, "5.1.1", "Het adres bestaat niet", true}}));
    // The reports are removed without staying in Trash, and no copy is left anywhere.
    for (const char* folder : {"INBOX", "Sent", "Trash"}) {
        EXPECT_TRUE(server_->folder(sint, folder).empty()) << folder;
    }
    // jan's lot was delivered, and tidying leaves it in his inbox.
    EXPECT_EQ(server_->folder(participants[0], "INBOX", 1).size(), 1u);
}

// The big providers' reports, in their own forms (written from RFC 3464 and
// what they document of their bounces), in the inbox and the junk folder:
// each found by what it carries and said in plain Dutch. An ordinary
// message that names a participant and quotes a lot's Message-ID, and
// another program's report of a message to a participant, are left alone.
TEST_F(MailboxTidyTest, TheProvidersReportsAreFoundAndNothingElse) {
    start();
    lots_ = {{"<lot0.4f2a@example.org>", "", "jan@example.org"},
             {"<lot1.4f2a@example.org>", "", "piet@example.org"},
             {"<lot2.4f2a@example.org>", "", "klaas@example.org"}};
    // Four stored messages go into INBOX and the fifth into Junk, so both folders have to be
    // searched.
    for (const char* name : {"ordinary_message.eml", "gmail_mailbox_full.eml",
                             "other_program_report.eml", "yahoo_failure_notice.eml"}) {
        server_->append(sint, "INBOX", fixture(name));
    }
    server_->append(sint, "Junk", fixture("outlook_recipient_not_found.eml"));

    MailboxRequest request;
    request.lots = lots_;
    request.findBounces = true;
    request.removeBounces = true;
    request.since = QDate::currentDate();
    const MailboxOutcome outcome = tidyMailbox(config(server_->imapsPort()), request);

    EXPECT_TRUE(outcome.ok()) << mailboxFailureReason(outcome) << ": " << outcome.reply;
    // The third report carries no status code and is still found; its status stays empty.
    EXPECT_EQ(bouncesOf(outcome),
              (std::vector<Bounce>{{0, "5.1.10", "Het adres bestaat niet", true},
                                   {1, "5.2.2", "De mailbox is vol", true},
                                   {2, "", "Het bericht kon niet worden afgeleverd", true}}));
    // The two messages kept are the ordinary message and the other program's report.
    EXPECT_EQ(idsOf(server_->folder(sint, "INBOX")),
              (std::vector<std::string>{"<20261204193000.D2A1B3C4E5@mail.example.net>",
                                        "<oma.1@example.net>"}));
    EXPECT_TRUE(server_->folder(sint, "Junk").empty());
    EXPECT_TRUE(server_->folder(sint, "Trash").empty());
}

// Where the work cannot be done, the session says why and touches nothing.
TEST_F(MailboxTidyTest, AFailureSaysWhyAndLeavesTheMailboxAsItWas) {
    struct Case {
        const char* name;
        std::vector<std::string> folders;
        std::string capability;
        // Lambdas without captures convert to this function pointer; adjust changes the config
        // after it is built.
        void (*adjust)(ImapConfig&);
        MailboxFailure failure;
        // In these cases connected is true only for failures found after a successful log-in.
        bool connected;
    };
    const auto unchanged = [](ImapConfig&) {};
    const std::vector<Case> cases = {
        {"no \\Sent and none of the names given",
         {"Verzonden", "Trash:\\Trash"},
         "",
         unchanged,
         MailboxFailure::noSentFolder,
         true},
        {"no \\Trash", {"Sent:\\Sent"}, "", unchanged, MailboxFailure::noTrashFolder, true},
        {"no UID EXPUNGE",
         {"Sent:\\Sent", "Trash:\\Trash"},
         "IMAP4rev1 LITERAL+ ID ENABLE IDLE LIST-EXTENDED SPECIAL-USE MOVE",
         unchanged,
         MailboxFailure::noExpunge,
         true},
        {"log-in refused",
         {"Sent:\\Sent", "Trash:\\Trash"},
         "",
         [](ImapConfig& config) { config.credentials.secret = WipedText("fout"); },
         MailboxFailure::logInRefused,
         false},
        {"a certificate it cannot trust",
         {"Sent:\\Sent", "Trash:\\Trash"},
         "",
         [](ImapConfig& config) { config.limits.trustFile.clear(); },
         MailboxFailure::certificate,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lots_.clear();
        PostfixDovecotOptions options;
        options.folders = c.folders;
        options.imapCapability = c.capability;
        start(options);
        const std::string sentName = c.folders[0].substr(0, c.folders[0].find(':'));
        // The lots are appended straight to Sent without going through Postfix, so every case
        // starts with exactly three copies.
        for (std::size_t i = 0; i < participants.size(); ++i) {
            lots_.push_back(
                {"<lot" + std::to_string(i) + "@example.org>", {}, participants[i].address});
            server_->append(sint, sentName,
                            message(lots_.back().messageId, lots_.back().recipient, "Je trekt."));
        }
        ImapConfig imap = config(server_->imapsPort());
        c.adjust(imap);

        const MailboxOutcome outcome = tidyMailbox(imap, cleanUp());

        EXPECT_EQ(outcome.failure, c.failure)
            << mailboxFailureReason(outcome) << ": " << outcome.reply;
        EXPECT_EQ(outcome.connected, c.connected);
        // Nothing was removed, and the loop below checks that nothing was even flagged Deleted
        // before the failure.
        EXPECT_TRUE(outcome.removedFromSent.empty());
        const std::vector<FolderEntry> sent = server_->folder(sint, sentName);
        ASSERT_EQ(sent.size(), 3u);
        for (const FolderEntry& entry : sent) {
            EXPECT_EQ(entry.flags.find("Deleted"), std::string::npos) << entry.messageId;
        }
    }
}

// A server that takes the connection and says nothing is given up within
// the reply limit, and a deadline ends the session whatever it waits for.
TEST(MailboxTidyTimeTest, AServerThatNeverAnswersIsGivenUp) {
    QTcpServer silent; // the system takes the connections; nobody reads them
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // With TLS the client waits for the handshake answer, with STARTTLS for the greeting; neither
    // comes.
    for (const ImapSecurity security : {ImapSecurity::tls, ImapSecurity::startTls}) {
        ImapConfig config;
        config.host = "127.0.0.1";
        config.port = silent.serverPort();
        config.security = security;
        config.credentials = {sint.address, WipedText(sint.password)};
        // One reply is given up after 1 s, and the whole session after 3 s.
        config.limits.reply = std::chrono::seconds(1);
        config.limits.session = std::chrono::seconds(3);
        MailboxRequest request;
        // No lots are needed, because the session never gets past connecting.
        request.cleanSent = true;

        const auto start = std::chrono::steady_clock::now();
        const MailboxOutcome outcome = tidyMailbox(config, request);
        const auto took = std::chrono::steady_clock::now() - start;

        EXPECT_EQ(outcome.failure, MailboxFailure::noAnswer) << outcome.reply;
        EXPECT_FALSE(outcome.connected);
        // 10 s is well above both limits, so only a hang that ignores them fails this check.
        EXPECT_LT(took, std::chrono::seconds(10));
    }
}

} // namespace
} // namespace briefels
