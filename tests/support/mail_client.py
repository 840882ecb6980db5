"""A mail user's other program, for tests that need a second opinion on a
mailbox: Python's own smtplib and imaplib, over TLS with --trust.

  submit --port P --user U --password W --from F --to T [--mail-option O]...
         [--rcpt-option O]... < message
      sends the message through Postfix submission (STARTTLS, log-in), with
      the MAIL and RCPT parameters given (RET=HDRS, ENVID=…, NOTIFY=…, ORCPT=…)
  append --port P --user U --password W --folder F [--seen] < message
      puts the message into the folder over IMAPS
  list --port P --user U --password W --folder F [--wait-for N] [--seconds S]
      prints one line per message in the folder: its UID, its flags and its
      Message-ID; with --wait-for, first waits up to S seconds for N messages
  raw --port P --user U --password W --folder F --uid N
      prints that message as it is stored
"""

import argparse
import email
import email.policy
import imaplib
import smtplib
import ssl
import sys
import time


def context(options):
    return ssl.create_default_context(cafile=options.trust)


def submit(options):
    message = sys.stdin.buffer.read()
    with smtplib.SMTP("127.0.0.1", options.port, local_hostname="client.briefels.test",
                      timeout=30) as smtp:
        smtp.starttls(context=context(options))
        smtp.login(options.user, options.password)
        smtp.sendmail(getattr(options, "from"), options.to, message,
                      mail_options=options.mail_option, rcpt_options=options.rcpt_option)


def imap(options):
    connection = imaplib.IMAP4_SSL("127.0.0.1", options.port, ssl_context=context(options),
                                   timeout=30)
    connection.login(options.user, options.password)
    return connection


def quoted(name):
    return '"' + name.replace("\\", "\\\\").replace('"', '\\"') + '"'


def append(options):
    message = sys.stdin.buffer.read()
    connection = imap(options)
    flags = "(\\Seen)" if options.seen else None
    status, answer = connection.append(quoted(options.folder), flags, None, message)
    if status != "OK":
        sys.exit(f"APPEND: {answer}")
    connection.logout()


def listing(connection, folder):
    status, answer = connection.select(quoted(folder), readonly=True)
    if status != "OK":
        sys.exit(f"SELECT {folder}: {answer}")
    status, answer = connection.uid("FETCH", "1:*", "(FLAGS BODY.PEEK[HEADER.FIELDS (MESSAGE-ID)])")
    lines = []
    for item in answer:
        if not isinstance(item, tuple):
            continue
        meta = item[0].decode("ascii", "replace")
        uid = meta.split("UID ", 1)[1].split()[0].rstrip(")")
        flags = meta.split("FLAGS (", 1)[1].split(")", 1)[0]
        header = email.message_from_bytes(item[1], policy=email.policy.compat32)
        lines.append(f"{uid} ({flags}) {(header.get('Message-ID') or '').strip()}")
    return lines


def list_folder(options):
    connection = imap(options)
    end = time.monotonic() + options.seconds
    while True:
        lines = listing(connection, options.folder)
        if len(lines) >= options.wait_for or time.monotonic() > end:
            break
        time.sleep(0.2)
    for line in lines:
        print(line)
    connection.logout()


def raw(options):
    connection = imap(options)
    status, answer = connection.select(quoted(options.folder), readonly=True)
    if status != "OK":
        sys.exit(f"SELECT {options.folder}: {answer}")
    status, answer = connection.uid("FETCH", str(options.uid), "(BODY.PEEK[])")
    for item in answer:
        if isinstance(item, tuple):
            sys.stdout.buffer.write(item[1])
    connection.logout()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("action", choices=["submit", "append", "list", "raw"])
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--trust", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--from", default="")
    parser.add_argument("--to", action="append", default=[])
    parser.add_argument("--mail-option", action="append", default=[])
    parser.add_argument("--rcpt-option", action="append", default=[])
    parser.add_argument("--folder", default="INBOX")
    parser.add_argument("--seen", action="store_true")
    parser.add_argument("--wait-for", type=int, default=0)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--uid", type=int, default=0)
    options = parser.parse_args()
    {"submit": submit, "append": append, "list": list_folder, "raw": raw}[options.action](options)


if __name__ == "__main__":
    main()
