/*
 * Tests IMAP input in layers. ImapReader splits a byte stream into raw responses, keeping literals
 * whole and capping sizes. parseImapResponse turns a raw response into tag, status, code, text,
 * number, name and nested values. imapQuoted guards command arguments, and the data helpers read
 * UID sets, COPYUID codes and BODYSTRUCTURE leaves. responsesOf drives the reader the way a socket
 * would: it feeds a piece, collects any response that completes, and stops once the reader is
 * broken.
 */
#include "mailbox/imap_data.h"
#include "mailbox/imap_reader.h"
#include "mailbox/imap_response.h"

#include <gtest/gtest.h>

namespace briefels {
namespace {

// Every response in the bytes, fed in pieces of the size given.
std::vector<ImapRawResponse> responsesOf(std::string_view bytes, std::size_t piece) {
    ImapReader reader;
    std::vector<ImapRawResponse> responses;
    while (!bytes.empty()) {
        std::string_view part = bytes.substr(0, piece);
        bytes.remove_prefix(part.size());
        while (!part.empty()) {
            // take returns how many bytes it used. The rest of the piece is fed again, so several
            // responses in one piece come out one by one.
            part.remove_prefix(reader.take(part));
            if (std::optional<ImapRawResponse> response = reader.response()) {
                responses.push_back(*std::move(response));
            } else if (reader.broken()) {
                return responses;
            }
        }
    }
    return responses;
}

TEST(ImapReader, ResponsesAreTheSameHoweverTheBytesArriveAndLiteralsHoldLineEnds) {
    const std::string bytes = "* 1 FETCH (UID 7 BODY[HEADER] {13}\r\nTo: <a@b>\r\n\r\n)\r\n"
                              "* OK [UIDVALIDITY 3] Ok\n" // a bare line end is taken too
                              "b1 OK done\r\n";
    // Pieces of 1, 2 and 7 bytes split the stream inside the literal and inside line ends; the
    // last size feeds everything at once.
    for (const std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(7), bytes.size()}) {
        SCOPED_TRACE(piece);
        const std::vector<ImapRawResponse> responses = responsesOf(bytes, piece);
        ASSERT_EQ(responses.size(), 3u);
        // "{13}" counts "To: <a@b>\r\n\r\n" exactly, so the line ends inside the literal do not
        // end the response; only the final CR LF is stripped.
        EXPECT_EQ(responses[0].bytes, "* 1 FETCH (UID 7 BODY[HEADER] {13}\r\nTo: <a@b>\r\n\r\n)");
        EXPECT_EQ(responses[1].bytes, "* OK [UIDVALIDITY 3] Ok");
        EXPECT_EQ(responses[2].bytes, "b1 OK done");
        EXPECT_FALSE(responses[0].cut || responses[1].cut || responses[2].cut);
    }
}

// Whatever the server sends, the reader keeps a bounded amount: a line or a
// response past its cap comes out cut, and reading goes on after it.
TEST(ImapReader, WhatItKeepsIsBoundedAndAnAbsurdLiteralBreaksIt) {
    // A line three times the line cap comes out cut to exactly lineLimit bytes, and the next
    // response is still read.
    const std::string longLine = "* OK " + std::string(3 * ImapReader::lineLimit, 'x') + "\r\n";
    std::vector<ImapRawResponse> responses = responsesOf(longLine + "b1 OK\r\n", 4096);
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_TRUE(responses[0].cut);
    EXPECT_EQ(responses[0].bytes.size(), ImapReader::lineLimit);
    EXPECT_EQ(responses[1].bytes, "b1 OK");

    // A literal three times the response cap is likewise cut to responseLimit, and reading goes on
    // after it.
    const std::size_t big = 3 * ImapReader::responseLimit;
    const std::string bigLiteral =
        "* 1 FETCH (BODY[] {" + std::to_string(big) + "}\r\n" + std::string(big, 'y') + ")\r\n";
    responses = responsesOf(bigLiteral + "b2 OK\r\n", 65536);
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_TRUE(responses[0].cut);
    EXPECT_EQ(responses[0].bytes.size(), ImapReader::responseLimit);
    EXPECT_EQ(responses[1].bytes, "b2 OK");

    // 64 MiB and more cannot be meant; nothing after it can be trusted.
    ImapReader reader;
    // After a literal size this large, the reader hands out one cut response and turns broken.
    // From then on take uses nothing and no response comes out.
    const std::string absurd = "* 1 FETCH (BODY[] {99999999999999999999}\r\nb3 OK\r\n";
    EXPECT_LE(reader.take(absurd), absurd.size());
    const std::optional<ImapRawResponse> response = reader.response();
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->cut);
    EXPECT_TRUE(reader.broken());
    EXPECT_EQ(reader.take("b3 OK\r\n"), 0u);
    EXPECT_FALSE(reader.response());
}

// The raw response is passed as not cut. A parse failure is recorded, and an empty response is
// returned so the test can go on.
ImapResponse parsed(const std::string& bytes) {
    const std::optional<ImapResponse> response = parseImapResponse({bytes, false});
    EXPECT_TRUE(response) << bytes;
    return response.value_or(ImapResponse{});
}

TEST(ImapResponse, StatusAndDataAreReadIntoTheirParts) {
    ImapResponse done = parsed("b12 NO [AUTHENTICATIONFAILED] Authentication failed.");
    EXPECT_EQ(done.tag, "b12");
    EXPECT_EQ(done.status, "NO");
    EXPECT_EQ(done.code, "AUTHENTICATIONFAILED");
    EXPECT_EQ(done.text, "Authentication failed.");

    // Values are the flag list, the delimiter and the mailbox name. Atom comparison ignores case,
    // since "\Sent" matches "\\sent".
    ImapResponse list =
        parsed(R"(* LIST (\HasNoChildren \Sent) "/" "[Gmail]/Verzonden berichten")");
    EXPECT_EQ(list.name, "LIST");
    ASSERT_EQ(list.values.size(), 3u);
    ASSERT_EQ(list.values[0].items.size(), 2u);
    EXPECT_TRUE(list.values[0].items[1].isAtom("\\sent"));
    EXPECT_EQ(list.values[1].text, "/");
    EXPECT_EQ(list.values[2].text, "[Gmail]/Verzonden berichten");

    // A section with a field list and a "<0>" origin, followed by a literal. The number before
    // FETCH is the message number, and fetchedMessages reads UID and header text from the untagged
    // responses.
    ImapResponse fetch = parsed("* 3 FETCH (UID 41 FLAGS (\\Seen) "
                                "BODY[HEADER.FIELDS (MESSAGE-ID TO)]<0> {9}\r\nTo: <a@b>)");
    EXPECT_EQ(fetch.number, 3u);
    EXPECT_EQ(fetch.name, "FETCH");
    const std::vector<FetchedMessage> messages = fetchedMessages({{}, {fetch}});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].uid, 41u);
    EXPECT_EQ(messages[0].headerFieldsText(), "To: <a@b>");

    // Inside a quoted string, "\"" and "\\" are decoded.
    ImapResponse quoted = parsed(R"(* LIST () "/" "Sint \"en\" Piet\\")");
    EXPECT_EQ(quoted.values[2].text, R"(Sint "en" Piet\)");
    EXPECT_EQ(parsed("* LIST () NIL INBOX").values[1].kind, ImapValue::Kind::nil);
    EXPECT_EQ(parsed("+ ").tag, "+");
    EXPECT_EQ(parsed("* 4 EXISTS").number, 4u);
}

TEST(ImapResponse, WhatIsCutOrAgainstTheGrammarIsNoResponse) {
    // Each entry breaks the grammar or is cut short. A literal whose content is shorter than
    // declared, a number past 32 bits, an extra closing parenthesis and nesting past the limit are
    // all refused.
    const std::vector<std::string> broken = {
        "",
        "b1",
        "b1 HELLO there",                   // a tagged response is a status
        "* LIST (\\Sent \"/\" INBOX",       // a list that does not close
        "* LIST () \"Sent",                 // a string that does not end
        "* LIST () \"a\\b\"",               // an escape that is none
        "* 1 FETCH (BODY[] {20}\r\nshort)", // a literal shorter than it said
        "* 1 FETCH (BODY[1 x)",             // a section that does not close
        "* 99999999999 EXISTS",             // beyond 32 bits
        "* 1 FETCH (UID 1))",
        "* LIST " + std::string(imapNestingLimit + 1, '(') + std::string(imapNestingLimit + 1, ')'),
    };
    for (const std::string& bytes : broken) {
        EXPECT_FALSE(parseImapResponse({bytes, false})) << bytes;
    }
    // A response marked cut is never parsed, even when its bytes would be valid.
    EXPECT_FALSE(parseImapResponse({"b1 OK done", true}));
    EXPECT_TRUE(parseImapResponse(
        {"* LIST " + std::string(imapNestingLimit, '(') + std::string(imapNestingLimit, ')'),
         false}));
}

TEST(ImapResponse, AnArgumentThatCouldEndTheCommandIsRefused) {
    // Quotes and backslashes are escaped. CR, LF, NUL and any byte outside ASCII make the argument
    // refused, so it cannot end the command early.
    EXPECT_EQ(imapQuoted(R"(<a"b\c@example.org>)"), R"("<a\"b\\c@example.org>")");
    for (const std::string& text : {std::string("a\r\nb2 DELETE INBOX"), std::string("a\nb"),
                                    std::string("a\0b", 3), std::string("Zo\xc3\xab")}) {
        EXPECT_FALSE(imapQuoted(text)) << text;
    }
}

TEST(ImapData, UidSetsAndCopyUidsAreReadWithinBounds) {
    // Order is kept and ranges expand, a reversed range in ascending order. A range spanning about
    // four billion UIDs, an empty element and a non-number are refused.
    EXPECT_EQ(parseUidSet("304,319:320,3"), (std::vector<std::uint32_t>{304, 319, 320, 3}));
    EXPECT_EQ(parseUidSet("5:3"), (std::vector<std::uint32_t>{3, 4, 5}));
    EXPECT_FALSE(parseUidSet("1:4294967295"));
    EXPECT_FALSE(parseUidSet("1,,2"));
    EXPECT_FALSE(parseUidSet("a"));

    // COPYUID gives the UIDVALIDITY, the source set and the destination set. copiedUids returns
    // the destination UIDs only when the validity matches the one asked for.
    const ImapResult moved{parsed("b4 OK [COPYUID 38505 304,319:320 3956:3958] Moved"), {}};
    EXPECT_EQ(copiedUids(moved, 38505), (std::vector<std::uint32_t>{3956, 3957, 3958}));
    // Copies in a folder of another UIDVALIDITY are not the ones selected.
    EXPECT_FALSE(copiedUids(moved, 1));
    // The code is also found in an untagged response when the tagged one lacks it.
    const ImapResult untagged{parsed("b5 OK Moved"),
                              {parsed("* OK [COPYUID 7 1 9] Moved"), parsed("* 1 EXPUNGE")}};
    EXPECT_EQ(copiedUids(untagged, 7), (std::vector<std::uint32_t>{9}));
}

TEST(ImapData, TheBodysLeavesAreNumberedAsFetchNamesThem) {
    // A report whose first part is a nested alternative: leaves are numbered 1.1 and 1.2 inside
    // it, then 2 and 3. Types and encodings come out lowercased.
    const ImapResponse fetch = parsed(
        R"(* 1 FETCH (UID 2 BODYSTRUCTURE ((("text" "plain" ("charset" "UTF-8") NIL NIL "7bit" 247 8)("text" "html" NIL NIL NIL "QUOTED-PRINTABLE" 127 1) "alternative")("message" "delivery-status" NIL NIL NIL "7bit" 495)("text" "rfc822-headers" NIL NIL NIL "base64" 201 4) "report" ("report-type" "delivery-status"))))");
    const std::vector<FetchedMessage> messages = fetchedMessages({{}, {fetch}});
    ASSERT_EQ(messages.size(), 1u);
    const ImapValue* structure = messages[0].item("bodystructure");
    ASSERT_NE(structure, nullptr);
    EXPECT_EQ(bodyType(*structure), "multipart/report");
    const std::vector<BodyPart> parts = bodyParts(*structure);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].section, "1.1");
    EXPECT_EQ(parts[1].section, "1.2");
    EXPECT_EQ(parts[1].encoding, "quoted-printable");
    EXPECT_EQ(parts[2].section, "2");
    EXPECT_EQ(parts[2].type, "message/delivery-status");
    EXPECT_EQ(parts[3].type, "text/rfc822-headers");

    // values[0] is the FETCH item list, and items[1] the structure after the BODYSTRUCTURE atom. A
    // body with no parts has the single leaf "TEXT".
    const ImapValue single =
        parsed(R"(* 1 FETCH (BODYSTRUCTURE ("TEXT" "PLAIN" NIL NIL NIL "8BIT" 9 1)))")
            .values[0]
            .items[1];
    EXPECT_EQ(bodyType(single), "text/plain");
    ASSERT_EQ(bodyParts(single).size(), 1u);
    EXPECT_EQ(bodyParts(single)[0].section, "TEXT");
}

} // namespace
} // namespace briefels
