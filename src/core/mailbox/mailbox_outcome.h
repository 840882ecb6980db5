#pragma once

#include "mailbox/delivery_report.h"

#include <cstddef>
#include <string>
#include <vector>

namespace briefels {

// Why a session with the incoming server did not do all it was asked.
enum class MailboxFailure {
    none,
    invalidServer,  // the server name or the port cannot be one
    setup,          // the mail library could not be set up
    unknownServer,  // the name lookup found no such server
    unreachable,    // the server refused the TCP connection or has no route
    connectTimeout, // no TCP connection within the connect limit
    noAnswer,       // the server stayed silent past a limit
    connectionLost, // the server closed the connection
    serverRefused,  // the greeting said no, or a command was refused
    tlsFailed,      // STARTTLS refused or not offered, or the TLS handshake failed
    certificate,    // the server's certificate is not to be trusted
    noLogIn,        // no log-in: none given, or none of the server's kinds
    logInRefused,   // the server refused the user name and password or token
    unclearReply,   // a reply against the protocol, or more than is kept
    noSentFolder,   // no folder marked \Sent, nor one of the names given
    noTrashFolder,  // no folder marked \Trash, nor one of the names given
    noExpunge,      // the server cannot remove single messages (no UIDPLUS)
};

// A lot's delivery report found in the inbox or the junk folder.
struct FoundBounce {
    std::size_t lot = 0;     // its index in the request's lots
    DeliveryProblem problem; // what the report says went wrong
    bool removed = false;    // the report is gone from the mailbox
};

// How the session went: what it removed and found, and where it stopped.
struct MailboxOutcome {
    MailboxFailure failure = MailboxFailure::none;
    std::string reply;      // the server's words on the failure, cut short
    bool connected = false; // logged in
    // Indexes of the request's lots: those whose copy is gone from Sent and
    // from Trash, and those of which no copy was found in Sent.
    std::vector<std::size_t> removedFromSent;
    std::vector<std::size_t> notInSent;
    std::vector<FoundBounce> bounces;

    bool ok() const { return failure == MailboxFailure::none; }
};

// Why the session stopped, in plain Dutch: "De server weigert het
// wachtwoord". Empty when it did not.
std::string mailboxFailureReason(const MailboxOutcome& outcome);

} // namespace briefels
