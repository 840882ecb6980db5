"""A small SMTP server for the tests, on aiosmtpd.

Listens on a free port of the given address, prints "PORT <n>" once ready and
then one line per event on standard output: "CONNECT <id>", "STARTTLS",
"AUTH", "LOGIN <ok|refused> <mechanism>", "EHLO", "MAIL", "QUIT", "CLOSED <id>" and
"MESSAGE <file>". Each message accepted is written to a JSON file: envelope,
EHLO name, raw bytes and what Python's email package makes of them. With a
certificate of its own (expired, or for another host) it first prints
"TRUST <file>", the certificate a client is to trust. A fault (--fault) makes
it misbehave in one of the ways real servers and networks do. Events are printed
before the server answers, so a client that got its answer finds the event
already written. With XOAUTH2 or OAUTHBEARER among --mechanisms it takes
OAuth2 access tokens and checks them at --introspection-url. The server ends
when its standard input closes.
"""

import argparse
import asyncio
import base64
import email
import email.header
import email.policy
import itertools
import json
import os
import ssl
import re
import sys
import logging
import threading
import time
import urllib.parse
import urllib.request

from aiosmtpd.smtp import SMTP, AuthResult, MISSING


def emit(*words):
    print(*words, flush=True)


async def forever():
    await asyncio.Event().wait()

#"<command>-<code>" : the command is answered with that code.
REPLY_FAULT = re.compile(r"^(mail|rcpt|data|dot)-([45]\d\d)$")
FAULT_TEXTS = {"4": "4.3.0 Probeer het later nog eens", "5": "5.7.1 Geweigerd"}


def fault_reply(options, command):
    match = REPLY_FAULT.match(options.fault)
    if match and match.group(1) == command:
        code = match.group(2)
        return f"{code} {FAULT_TEXTS[code[0]]}"
    return None


def mailboxes(header):
    if header is None:
        return []
    return [{
    "name" : a.display_name, "address" : a.addr_spec} for a in header.addresses]


def body_lines(message):
    text = message.get_content().replace("\r\n", "\n")
    lines = text.split("\n")
    if text.endswith("\n"):
        lines.pop()
    return lines


def rfc2047(raw, name):
    """The header as RFC 2047 reads it: the blanks between two encoded words
    go. (Python's own parser keeps them in a display name.)"""
    value = email.message_from_bytes(raw, policy=email.policy.compat32)[name]
    if value is None:
        return ""
    unfolded = re.sub(r"\r?\n(?=[ \t])", "", str(value))
    return str(email.header.make_header(email.header.decode_header(unfolded)))


def decode(raw):
    """What a real mail reader sees in the bytes."""
    message = email.message_from_bytes(raw, policy=email.policy.default)
    defects = [repr(d) for d in message.defects]
    for name in message.keys():
        defects += [f"{name}: {d!r}" for d in getattr(message[name], "defects", ())]
    date = message["Date"]
    return {
    "header_names" : list(message.keys()),
                     "from" : mailboxes(message["From"]),
                              "to" : mailboxes(message["To"]),
                                     "from_rfc2047" : rfc2047(raw, "From"),
                                                      "to_rfc2047" : rfc2047(raw, "To"),
                                                                     "subject"
        : str(message["Subject"]),
          "date_valid" : date is not None and date.datetime is not None,
          "message_id" : str(message["Message-ID"] or ""),
                         "x_mailer" : str(message["X-Mailer"] or ""),
                                      "mime_version"
        : str(message["MIME-Version"] or ""),
          "content_type" : message.get_content_type(),
          "charset" : message.get_content_charset() or "",
          "transfer_encoding" : str(message["Content-Transfer-Encoding"] or ""),
                                "body_lines" : body_lines(message),
                                               "defects" : defects,
    }


class Recorder:
    """The handler: refuses what it is told to and records the rest."""

    def __init__(self, options):
        self.options = options
        self.numbers = itertools.count(1)

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if not self.options.auth:
            responses = [r for r in responses if not r[4:].startswith("AUTH")]
        return responses

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        refusal = fault_reply(self.options, "mail")
        if refusal:
            return refusal
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address == self.options.reject_recipient:
            return "550 5.1.1 Onbekende ontvanger"
        if self.options.fault == "rcpt-mixed":
            return "550-5.1.1 Onbekende ontvanger\r\n250 OK"
        if self.options.fault == "rcpt-354":
            envelope.rcpt_tos.append(address)
            return "250 OK\r\n354 End data with <CR><LF>.<CR><LF>"
        refusal = fault_reply(self.options, "rcpt")
        if refusal:
            return refusal
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.options.silent == "data":
            await forever()
        await asyncio.sleep(self.options.message_reply_delay)
        if self.options.reject_data:
            return "554 5.6.0 Bericht geweigerd"
        refusal = fault_reply(self.options, "dot")
        if refusal:
            return refusal
        if self.options.fault == "dot-mixed":
            return "554-5.6.0 Bericht geweigerd\r\n250 2.0.0 Ok"
        raw = envelope.original_content
        record = {
    "connection" : session.connection_id, "ehlo" : session.host_name, "tls" : session.tls,
        "login" : session.login_name, "mail_from" : envelope.mail_from,
        "mail_options" : envelope.mail_options, "rcpt_tos" : envelope.rcpt_tos,
        "raw" : base64.b64encode(raw).decode("ascii"),
        }
        try:
            record.update(decode(raw))
        except Exception as error:  # recorded, for the test to show
            record["decode_error"] = repr(error)
        path = os.path.join(self.options.dir, f"message-{next(self.numbers)}.json")
        with open(path, "w", encoding="ascii") as out:
            json.dump(record, out)
        emit("MESSAGE", path)
        long_reply = re.match(r"^long-reply-(\d+)k$", self.options.fault)
        if long_reply:
            return "250 " + "x" * (int(long_reply.group(1)) * 1024)
        return "250 OK"


class RecordingSMTP(SMTP):
    """Reports each connection and the commands the tests look at."""

    connection_numbers = itertools.count(1)

    def __init__(self, handler, options, implicit_tls, **kwargs):
        super().__init__(handler, **kwargs)
        self.options = options
        self.implicit_tls = implicit_tls
        self.connection_id = 0
        self.continuing_reply = False

    def _create_session(self):
        session = super()._create_session()
        session.connection_id = self.connection_id
        session.tls = self.implicit_tls or self._tls_protocol is not None
        session.login_name = None
        return session

    def connection_made(self, transport):
        if self.transport is None:  # STARTTLS comes here a second time
            self.connection_id = next(self.connection_numbers)
            emit("CONNECT", self.connection_id)
        super().connection_made(transport)

    def connection_lost(self, error):
        emit("CLOSED", self.connection_id)
        super().connection_lost(error)

    async def _handle_client(self):
        await asyncio.sleep(self.options.greeting_delay)
        await super()._handle_client()

    async def push(self, status):
#Late with the first line of each reply; its other lines follow.
        if not self.continuing_reply:
            await asyncio.sleep(self.options.reply_delay)
        self.continuing_reply = status[3:4] == "-"
        await super().push(status)

    async def smtp_EHLO(self, arg):
        emit("EHLO")
        if self.options.fault == "ehlo-550":
            await self.push("550 5.7.1 Geen toegang")
            return
        await super().smtp_EHLO(arg)
        if self.options.drop_after_ehlo:
            self.transport.close()

    async def smtp_HELO(self, arg):
        if self.options.fault == "ehlo-550":
            await self.push("550 5.7.1 Geen toegang")
            return
        await super().smtp_HELO(arg)

    async def smtp_STARTTLS(self, arg):
        emit("STARTTLS")
        if self.options.fault == "starttls-454":
            await self.push("454 4.7.0 TLS niet beschikbaar")
            return
        if self.options.fault == "tls-stall":
            await self.push("220 Ready to start TLS")
            await forever()
        await super().smtp_STARTTLS(arg)

    async def smtp_DATA(self, arg):
        refusal = fault_reply(self.options, "data")
        if refusal:
            await self.push(refusal)
            return
        if self.options.fault == "early-250":
            # Both in one write: the client has them before it sends a byte of the message.
            await self.push("354 End data with <CR><LF>.<CR><LF>\r\n250 2.0.0 Ok")
            await self._reader.readuntil(b"\r\n.\r\n")
            await self.push("554 5.6.0 Bericht geweigerd")
            return
        unasked = re.match(r"^unasked-(before|end|after-(\d+))$", self.options.fault)
        if unasked:
            # An unasked "250" at a moment of the message, then "554" to it.
            moment = unasked.group(1)
            if moment == "before":
                await self.push("354 End data with <CR><LF>.<CR><LF>\r\n250 2.0.0 Ok")
            else:
                await self.push("354 End data with <CR><LF>.<CR><LF>")
            if moment.startswith("after-"):
                await self._reader.readexactly(int(unasked.group(2)))
                await self.push("250 2.0.0 Ok")
            await self._reader.readuntil(b"\r\n.\r\n")
            if moment == "end":
                await self.push("250 2.0.0 Ok")
            await self.push("554 5.6.0 Bericht geweigerd")
            return
        if self.options.fault == "drop-data":
            await self.push("354 End data with <CR><LF>.<CR><LF>")
            await self._reader.readuntil(b"\r\n")
            self.transport.close()
            return
        await super().smtp_DATA(arg)
        late = re.match(r"^late-([\d.]+)$", self.options.fault)
        if late:
            # The message taken, then refused after all, before the next command is read.
            await asyncio.sleep(float(late.group(1)))
            await self.push("554 5.6.0 Bericht geweigerd")

    async def smtp_AUTH(self, arg):
        emit("AUTH")  # never what came with it: that is the password
        await super().smtp_AUTH(arg)

    async def smtp_MAIL(self, arg):
        emit("MAIL")
        await super().smtp_MAIL(arg)

    async def smtp_QUIT(self, arg):
        emit("QUIT")
        if self.options.silent == "quit":
            await forever()
        answer = re.match(r"^quit-(\d\d\d)$", self.options.fault)
        if answer:
            await self.push(f"{answer.group(1)} 2.0.0 Tot ziens")
            self._handler_coroutine.cancel()
            self.transport.close()
            return
        await super().smtp_QUIT(arg)


class BearerSMTP(RecordingSMTP):
    """Takes OAuth2 access tokens as a provider's server does (XOAUTH2 and
    OAUTHBEARER): the token is checked at the authorization server's
    introspection endpoint and must belong to the user who logs in."""

    async def auth_XOAUTH2(self, _, args):
        # "user=<address>^Aauth=Bearer <token>^A^A"
        return await self.bearer_login("XOAUTH2", args, lambda fields: (
            fields.get("user", ""), fields.get("auth", "")))

    async def auth_OAUTHBEARER(self, _, args):
        # "n,a=<address>,^Ahost=…^Aport=…^Aauth=Bearer <token>^A^A" (RFC 7628)
        def parse(fields):
            header = fields.get("", "").split(",")
            user = next((p[2:] for p in header if p.startswith("a=")), "")
            return user, fields.get("auth", "")
        return await self.bearer_login("OAUTHBEARER", args, parse)

    async def bearer_login(self, mechanism, args, parse):
        if len(args) > 1:
            blob = base64.b64decode(args[1])
        else:
            blob = await self.challenge_auth("")
            if blob is MISSING:
                return AuthResult(success=False, handled=True)
        fields = {}
        for part in blob.decode("utf-8", "replace").split("\x01"):
            key, _, value = part.partition("=") if not part.startswith("n,") else ("", "", part)
            fields.setdefault(key, value)
        user, auth = parse(fields)
        token = auth[len("Bearer "):] if auth.startswith("Bearer ") else ""
        owner = introspect(self.options.introspection_url, token)
        accepted = token != "" and owner == user
        emit("LOGIN", "ok" if accepted else "refused", mechanism)
        if accepted:
            self.session.login_name = user
            return AuthResult(success=True, auth_data=None)
        # As Gmail and Dovecot: the error as a challenge, then 535 once the
        # client has answered it.
        error = json.dumps({"status": "401", "schemes": "bearer"})
        if await self.challenge_auth(error) is MISSING:
            return AuthResult(success=False, handled=True)
        return AuthResult(success=False, handled=False,
                          message="535 5.7.8 Authentication failed")


def introspect(url, token):
    """The user a token belongs to, or None."""
    request = urllib.request.Request(
        url, data=urllib.parse.urlencode({"token": token}).encode("ascii"), method="POST")
    with urllib.request.urlopen(request, timeout=5) as answer:
        body = json.load(answer)
    return body.get("username") if body.get("active") == "true" else None


class Mute(asyncio.Protocol):
    """Takes the connection and never says a word, or only a refusal, or
    drips a greeting one byte a second."""

    def __init__(self, greeting=None, drip=False):
        self.greeting = greeting
        self.drip = drip

    def connection_made(self, transport):
        emit("CONNECT", next(RecordingSMTP.connection_numbers))
        if self.greeting and self.drip:
            asyncio.ensure_future(self.drip_greeting(transport))
        elif self.greeting:
            transport.write(self.greeting)

    async def drip_greeting(self, transport):
        for byte in self.greeting:
            if transport.is_closing():
                return
            transport.write(bytes([byte]))
            await asyncio.sleep(1)


def authenticator(options):
    def check(server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode("utf-8", "replace")
        accepted = (login == options.user and
                    auth_data.password.decode("utf-8", "replace") == options.password)
        time.sleep(options.auth_delay)  # as a server that makes guessing slow
        emit("LOGIN", "ok" if accepted else "refused", mechanism)
        if accepted:
            session.login_name = login
        return AuthResult(success=accepted, handled=False, auth_data=auth_data)
    return check


def tls_context(options):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.certificate, options.key)
    return context


def make_certificate(kind, folder):
    """A self-signed certificate that is wrong in the given way."""
    import datetime
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID
    import ipaddress

    key = ec.generate_private_key(ec.SECP256R1())
    now = datetime.datetime.now(datetime.timezone.utc)
    if kind == "expired":
        host, start, end = "localhost", now - datetime.timedelta(days=10), now - datetime.timedelta(days=1)
        names = [x509.DNSName("localhost"), x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]
    else:
        host, start, end = "smtp.example.org", now - datetime.timedelta(days=1), now + datetime.timedelta(days=2)
        names = [x509.DNSName("smtp.example.org")]
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, host)])
    certificate = (x509.CertificateBuilder()
                   .subject_name(subject).issuer_name(subject)
                   .public_key(key.public_key())
                   .serial_number(x509.random_serial_number())
                   .not_valid_before(start).not_valid_after(end)
                   .add_extension(x509.SubjectAlternativeName(names), critical=False)
                   .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
                   .sign(key, hashes.SHA256()))
    certificate_file = os.path.join(folder, f"{kind}.pem")
    key_file = os.path.join(folder, f"{kind}.key")
    with open(certificate_file, "wb") as out:
        out.write(certificate.public_bytes(serialization.Encoding.PEM))
    with open(key_file, "wb") as out:
        out.write(key.private_bytes(serialization.Encoding.PEM,
                                    serialization.PrivateFormat.PKCS8,
                                    serialization.NoEncryption()))
    return certificate_file, key_file


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True, help="folder for the message files")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--tls", choices=["none", "starttls", "implicit"], default="none")
    parser.add_argument("--certificate")
    parser.add_argument("--key")
    parser.add_argument("--auth", action="store_true", help="offer AUTH")
    parser.add_argument("--auth-without-tls", action="store_true",
                        help="offer AUTH on a connection without TLS too")
    parser.add_argument("--mechanisms", default="LOGIN,PLAIN",
                        help="of LOGIN, PLAIN, XOAUTH2 and OAUTHBEARER")
    parser.add_argument("--introspection-url", default="",
                        help="where XOAUTH2 and OAUTHBEARER tokens are checked")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--reject-recipient", default="")
    parser.add_argument("--reject-data", action="store_true")
    parser.add_argument("--silent", choices=["never", "greeting", "data", "quit"],
                        default="never")
    parser.add_argument("--reject-greeting", action="store_true")
    parser.add_argument("--drop-after-ehlo", action="store_true")
    parser.add_argument("--certificate-kind", choices=["given", "expired", "wrong-host"],
                        default="given")
    parser.add_argument("--fault", default="",
                        help="greeting-421, drip-greeting, ehlo-550, starttls-454, tls-stall, "
                             "drop-data, long-reply-<kilobytes>k, <mail|rcpt|data|dot|quit>-<code>, "
                             "unasked-<before|after-<bytes>|end> or late-<seconds>")
    parser.add_argument("--no-smtputf8", action="store_true")
    parser.add_argument("--greeting-delay", type=float, default=0)
    parser.add_argument("--auth-delay", type=float, default=0)
    parser.add_argument("--message-reply-delay", type=float, default=0,
                        help="before the answer to the message, as a scanning server")
    parser.add_argument("--reply-delay", type=float, default=0, help="before every reply")
    parser.add_argument("--size-limit", type=int, default=0,
                        help="the SIZE offered and kept to, in bytes; 0: aiosmtpd's own")
    options = parser.parse_args()
    if options.certificate_kind != "given":
        options.certificate, options.key = make_certificate(options.certificate_kind, options.dir)
        emit("TRUST", options.certificate)
#The tests provoke failures on purpose; what matters is in the events.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    handler = Recorder(options)
    offered = set(options.mechanisms.split(",")) if options.mechanisms else set()
    implicit = options.tls == "implicit"

    def protocol():
        if options.silent == "greeting":
            return Mute()
        if options.reject_greeting:
            return Mute(b"554 5.3.2 Geen dienst\r\n")
        if options.fault == "greeting-421":
            return Mute(b"421 4.3.2 Even geen dienst\r\n")
        if options.fault == "drip-greeting":
            return Mute(b"220 smtp.test ESMTP\r\n", drip=True)
        return BearerSMTP(
            handler, options, implicit,
            hostname="smtp.test", loop=loop, enable_SMTPUTF8=not options.no_smtputf8,
            tls_context=tls_context(options) if options.tls == "starttls" else None,
            authenticator=authenticator(options),
            auth_require_tls=not (implicit or options.auth_without_tls),
            auth_exclude_mechanism=[m for m in ("LOGIN", "PLAIN", "XOAUTH2", "OAUTHBEARER")
                                    if m not in offered],
            **({"data_size_limit": options.size_limit} if options.size_limit else {}),
        )

    server = loop.run_until_complete(loop.create_server(
        protocol, options.host, 0, ssl=tls_context(options) if implicit else None))
    emit("PORT", server.sockets[0].getsockname()[1])

    def wait_for_stdin_to_close():
        sys.stdin.buffer.read()
        loop.call_soon_threadsafe(loop.stop)

    threading.Thread(target=wait_for_stdin_to_close, daemon=True).start()
    loop.run_forever()


if __name__ == "__main__":
    main()
