"""A small SMTP server for the tests, on aiosmtpd.

Listens on a free port of the given address, prints "PORT <n>" once ready and
then one line per event on standard output: "CONNECT <id>", "STARTTLS",
"AUTH", "LOGIN <ok|refused> <mechanism>", "NOOP", "MAIL", "QUIT", "CLOSED <id>" and
"MESSAGE <file>". Each message accepted is written to a JSON file: envelope,
raw bytes and what Python's email package makes of them. Events are printed
before the server answers, so a client that got its answer finds the event
already written. The server ends when its standard input closes.
"""

import argparse
import asyncio
import base64
import email
import email.policy
import itertools
import json
import os
import ssl
import sys
import logging
import threading

from aiosmtpd.smtp import SMTP, AuthResult


def emit(*words):
    print(*words, flush=True)


async def forever():
    await asyncio.Event().wait()


def mailboxes(header):
    if header is None:
        return []
    return [{"name": a.display_name, "address": a.addr_spec} for a in header.addresses]


def body_lines(message):
    text = message.get_content().replace("\r\n", "\n")
    lines = text.split("\n")
    if text.endswith("\n"):
        lines.pop()
    return lines


def decode(raw):
    """What a real mail reader sees in the bytes."""
    message = email.message_from_bytes(raw, policy=email.policy.default)
    defects = [repr(d) for d in message.defects]
    for name in message.keys():
        defects += [f"{name}: {d!r}" for d in getattr(message[name], "defects", ())]
    date = message["Date"]
    return {
        "header_names": list(message.keys()),
        "from": mailboxes(message["From"]),
        "to": mailboxes(message["To"]),
        "subject": str(message["Subject"]),
        "date_valid": date is not None and date.datetime is not None,
        "message_id": str(message["Message-ID"] or ""),
        "x_mailer": str(message["X-Mailer"] or ""),
        "mime_version": str(message["MIME-Version"] or ""),
        "content_type": message.get_content_type(),
        "charset": message.get_content_charset() or "",
        "transfer_encoding": str(message["Content-Transfer-Encoding"] or ""),
        "body_lines": body_lines(message),
        "defects": defects,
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

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address == self.options.reject_recipient:
            return "550 5.1.1 Onbekende ontvanger"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.options.silent == "data":
            await forever()
        if self.options.reject_data:
            return "554 5.6.0 Bericht geweigerd"
        raw = envelope.original_content
        record = {
            "connection": session.connection_id,
            "tls": session.tls,
            "login": session.login_name,
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "raw": base64.b64encode(raw).decode("ascii"),
        }
        try:
            record.update(decode(raw))
        except Exception as error:  # recorded, for the test to show
            record["decode_error"] = repr(error)
        path = os.path.join(self.options.dir, f"message-{next(self.numbers)}.json")
        with open(path, "w", encoding="ascii") as out:
            json.dump(record, out)
        emit("MESSAGE", path)
        return "250 OK"


class RecordingSMTP(SMTP):
    """Reports each connection and the commands the tests look at."""

    connection_numbers = itertools.count(1)

    def __init__(self, handler, options, implicit_tls, **kwargs):
        super().__init__(handler, **kwargs)
        self.options = options
        self.implicit_tls = implicit_tls
        self.connection_id = 0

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

    async def smtp_STARTTLS(self, arg):
        emit("STARTTLS")
        await super().smtp_STARTTLS(arg)

    async def smtp_AUTH(self, arg):
        emit("AUTH")  # never what came with it: that is the password
        await super().smtp_AUTH(arg)

    async def smtp_NOOP(self, arg):
        emit("NOOP")
        await super().smtp_NOOP(arg)
        if self.options.drop_after_noop:
            self.transport.close()

    async def smtp_MAIL(self, arg):
        emit("MAIL")
        await super().smtp_MAIL(arg)

    async def smtp_QUIT(self, arg):
        emit("QUIT")
        if self.options.silent == "quit":
            await forever()
        await super().smtp_QUIT(arg)


class Mute(asyncio.Protocol):
    """Takes the connection and never says a word, or only a refusal."""

    def __init__(self, greeting=None):
        self.greeting = greeting

    def connection_made(self, transport):
        emit("CONNECT", next(RecordingSMTP.connection_numbers))
        if self.greeting:
            transport.write(self.greeting)


def authenticator(options):
    def check(server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode("utf-8", "replace")
        accepted = (login == options.user and
                    auth_data.password.decode("utf-8", "replace") == options.password)
        emit("LOGIN", "ok" if accepted else "refused", mechanism)
        if accepted:
            session.login_name = login
        return AuthResult(success=accepted, handled=False, auth_data=auth_data)
    return check


def tls_context(options):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.certificate, options.key)
    return context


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
    parser.add_argument("--mechanisms", default="LOGIN,PLAIN")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--reject-recipient", default="")
    parser.add_argument("--reject-data", action="store_true")
    parser.add_argument("--silent", choices=["never", "greeting", "data", "quit"],
                        default="never")
    parser.add_argument("--reject-greeting", action="store_true")
    parser.add_argument("--drop-after-noop", action="store_true")
    options = parser.parse_args()
    # The tests provoke failures on purpose; what matters is in the events.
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
        return RecordingSMTP(
            handler, options, implicit,
            hostname="smtp.test", loop=loop,
            tls_context=tls_context(options) if options.tls == "starttls" else None,
            authenticator=authenticator(options),
            auth_require_tls=not (implicit or options.auth_without_tls),
            auth_exclude_mechanism=[m for m in ("LOGIN", "PLAIN") if m not in offered],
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
