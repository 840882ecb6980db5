#include "mailbox/mailbox_tidy.h"
#include "postfix_dovecot_server.h"
#include "smtp_test_server.h"

#include <algorithm>
#include <chrono>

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

std::string message(const std::string& messageId, const std::string& to, const std::string& text) {
    return "From: Sint <sint@example.org>\r\nTo: <" + to + ">\r\nSubject: Jouw briefel van Sint\r\n"
           "Message-ID: " + messageId + "\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n\r\n" + text + "\r\n";
}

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

    void SetUp() override {
        if (!PostfixDovecotServer::available()) {
            GTEST_SKIP() << PostfixDovecotServer::unavailableReason();
        }
    }

    void start(PostfixDovecotOptions options = {}) {
        options.users = participants;
        options.users.push_back(sint);
        server_ = std::make_unique<PostfixDovecotServer>(options);
    }

    // Three lots through Postfix; each leaves its copy in Sint's Sent.
    void sendLots() {
        for (std::size_t i = 0; i < participants.size(); ++i) {
            SentLot lot{"<lot" + std::to_string(i) + ".4f2a@example.org>", {},
                        participants[i].address};
            server_->submit(sint, lot.recipient,
                            message(lot.messageId, lot.recipient, "Je trekt iemand."));
            lots_.push_back(lot);
        }
    }

    ImapConfig config(int port, ImapSecurity security = ImapSecurity::tls) const {
        ImapConfig config;
        config.host = "127.0.0.1";
        config.port = port;
        config.security = security;
        config.credentials = {sint.address, WipedText(sint.password)};
        config.limits.trustFile = server_->trustFile();
        return config;
    }

    MailboxRequest cleanUp() const {
        MailboxRequest request;
        request.lots = lots_;
        request.cleanSent = true;
        return request;
    }

    std::unique_ptr<PostfixDovecotServer> server_;
    std::vector<SentLot> lots_;
};

TEST_F(MailboxTidyTest, TheLotsLeaveSentAndTrashAndNothingElseIsTouched) {
    struct Case {
        const char* name;
        std::string capability; // the server's own when empty
        std::vector<std::string> folders;
        FolderNames names;
        ImapSecurity security;
    };
    const std::string withoutMove = "IMAP4rev1 LITERAL+ SASL-IR LOGIN-REFERRALS ID ENABLE IDLE "
                                    "SORT UIDPLUS LIST-EXTENDED SPECIAL-USE";
    const std::vector<Case> cases = {
        {"MOVE, special-use, TLS from the start", "", {"Sent:\\Sent", "Trash:\\Trash"}, {},
         ImapSecurity::tls},
        {"COPY, STORE and EXPUNGE, STARTTLS", withoutMove, {"Sent:\\Sent", "Trash:\\Trash"}, {},
         ImapSecurity::startTls},
        {"folders known by the provider's names alone", "", {"Verzonden", "Prullenbak"},
         {{"Sent Items", "Verzonden"}, {"Deleted Items", "Prullenbak"}, {}}, ImapSecurity::tls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lots_.clear();
        PostfixDovecotOptions options;
        options.imapCapability = c.capability;
        options.folders = c.folders;
        const std::string sentName = c.folders[0].substr(0, c.folders[0].find(':'));
        const std::string trashName = c.folders[1].substr(0, c.folders[1].find(':'));
        options.copySent = sentName;
        start(options);
        // The organiser's own message, and one with a lot's Message-ID to
        // someone else: neither is a copy of a lot.
        server_->append(sint, sentName, message("<eigen@example.org>", "oma@example.org", "Hoi"));
        sendLots();
        server_->append(sint, sentName,
                        message(lots_[1].messageId, "oma@example.org", "Doorgestuurd"));
        // An old message in Trash stays there.
        server_->append(sint, trashName, message("<oud@example.org>", "opa@example.org", "Weg"));
        ASSERT_EQ(server_->folder(sint, sentName, 5).size(), 5u);

        MailboxRequest request = cleanUp();
        request.folderNames = c.names;
        const int port = c.security == ImapSecurity::tls ? server_->imapsPort() : server_->imapPort();
        const MailboxOutcome outcome = tidyMailbox(config(port, c.security), request);

        EXPECT_TRUE(outcome.ok()) << mailboxFailureReason(outcome) << ": " << outcome.reply;
        EXPECT_EQ(outcome.removedFromSent, (std::vector<std::size_t>{0, 1, 2}));
        EXPECT_TRUE(outcome.notInSent.empty());
        EXPECT_EQ(idsOf(server_->folder(sint, sentName)),
                  (std::vector<std::string>{"<eigen@example.org>", lots_[1].messageId}));
        EXPECT_EQ(idsOf(server_->folder(sint, trashName)),
                  (std::vector<std::string>{"<oud@example.org>"}));
        // The participants got their lots all the same.
        for (const MailUser& participant : participants) {
            EXPECT_EQ(server_->folder(participant, "INBOX", 1).size(), 1u);
        }
    }
}

} // namespace
} // namespace briefels
