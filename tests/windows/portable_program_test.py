"""The portable Windows program as a user gets it, checked under wine.

Unpacks the portable zip into a folder with a non-ASCII name, writes a
briefels.ini for the test SMTP server and a template, starts `wine briefels.exe`
with Qt's windows platform on a private Xvfb display, and drives it from the
keyboard as a user does: Alt+T draws, Alt+S sends, Alt+F4 closes. Then every
participant must have exactly one message from the reply address naming
another participant, the draw must cover everyone, the names must arrive
intact, the log beside the program must say GOED for each, and the program and
its wine processes must be gone. Every step has its own time limit, so a
missing step fails with what was seen instead of hanging.
"""

import argparse
import contextlib
import json
import os
import queue
import subprocess
import sys
import threading
import time
import zipfile

from wine_check import CheckFailed, Display, check_nothing_left, end_wine, run_check, \
    wait_for, wine_environment

REPLY_ADDRESS = "sint@example.org"
SUBJECT = "Jouw briefel van Sint – één cadeau"
DATUM = "zaterdag 5 december"
BEDRAG = "€ 15"
# Name, address, wishes: accents in names, first names and wishes.
PARTICIPANTS = [
    ("Zoë Ürün", "zoe@example.org", ["een boek over Curaçao", "warme sokken"]),
    ("Jan de Vries", "jan@example.org", []),
    ("Anneke", "anneke@example.org", ["drop"]),
    ("Bérénice Dupont", "berenice@example.org", ["crème brûlée"]),
    ("Özlem", "ozlem@example.org", []),
]
NO_WISHES = "Geen verlanglijstje opgegeven."
TEMPLATE = """Beste {voornaam},

{NAAM}, dit jaar koop jij een cadeautje voor:
{briefel}

Het verlanglijstje:
{wensen}

Op {datum}, voor {bedrag}.
"""


def settings_text(port):
    lines = ["[Smtp]", "Servernaam=127.0.0.1", f"Poort={port}",
             f"Antwoordadres={REPLY_ADDRESS}", "Inloggen=0",
             "[Bericht]", f"Onderwerp={SUBJECT}", f"Datum={DATUM}", f"Bedrag={BEDRAG}",
             "[Deelnemers]", f"Aantal={len(PARTICIPANTS)}"]
    for i, (name, address, wishes) in enumerate(PARTICIPANTS):
        lines += [f"Naam{i}={name}", f"Email{i}={address}"]
        if wishes:
            lines.append(f"Wensen{i}={' | '.join(wishes)}")
    return "\n".join(lines) + "\n"


class SmtpServer:
    """tests/support/smtp_test_server.py, its event lines read as they come."""

    def __init__(self, script, folder, errors):
        self.process = subprocess.Popen(
            ["/usr/bin/python3", script, "--dir", folder], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=errors, text=True)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.strip())

    def next_line(self, what, seconds):
        try:
            line = self.lines.get(timeout=seconds)
        except queue.Empty:
            raise CheckFailed(f"{what}: the SMTP server saw nothing more within {seconds} s "
                              f"(events so far: {self.seen})") from None
        self.seen.append(line)
        return line

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()  # the server ends when its input closes
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def xdotool(display, *arguments):
    return subprocess.run(["xdotool", *arguments], env={**os.environ, "DISPLAY": display},
                          stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=30).stdout.split()


def program_windows(display):
    """The visible windows of the program: the main window and its boxes are all "Briefels"."""
    return xdotool(display, "search", "--onlyvisible", "--name", "^Briefels$")


def window_names(display):
    return [" ".join(xdotool(display, "getwindowname", window))
            for window in xdotool(display, "search", "--onlyvisible", "--name", ".")]


def send_until_connected(display, server):
    """Alt+S until the run connects. A mnemonic clicks its button 100 ms later,
    so the draw may not be there yet for the first; once a run has begun the
    send button stays disabled, so a repeat does nothing."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        time.sleep(1)
        xdotool(display, "key", "alt+s")
        try:
            return server.next_line("the first connection", 2)
        except CheckFailed:
            pass
    raise CheckFailed("no connection to the SMTP server within 30 s of Alt+T and Alt+S")


def check_messages(server):
    """The run's messages as they arrive: one for each participant, from the
    reply address, naming another participant, together a draw of everyone."""
    names = [name for name, _, _ in PARTICIPANTS]
    wishes = {name: w for name, _, w in PARTICIPANTS}
    records = []
    while len(records) < len(PARTICIPANTS):
        line = server.next_line(f"message {len(records) + 1} of {len(PARTICIPANTS)}", 60)
        if line.startswith("MESSAGE "):
            with open(line.split(" ", 1)[1], encoding="ascii") as record:
                records.append(json.load(record))

    drawn = {}
    for record in records:
        where = f"message to {record['rcpt_tos']}"
        if "decode_error" in record or record["defects"]:
            raise CheckFailed(f"{where}: {record.get('decode_error')} {record['defects']}")
        if record["mail_from"] != REPLY_ADDRESS or \
                record["from"] != [{"name": "Sint", "address": REPLY_ADDRESS}]:
            raise CheckFailed(f"{where}: from {record['mail_from']} {record['from']}")
        matching = [p for p in PARTICIPANTS if record["rcpt_tos"] == [p[1]]]
        if len(matching) != 1:
            raise CheckFailed(f"{where}: no participant has that address")
        name, address, _ = matching[0]
        if record["to"] != [{"name": name, "address": address}]:
            raise CheckFailed(f"{where}: To is {record['to']}, not {name} <{address}>")
        if record["subject"] != SUBJECT:
            raise CheckFailed(f"{where}: subject {record['subject']!r}")
        if name in drawn:
            raise CheckFailed(f"{name} got two messages")
        body = record["body_lines"]
        try:
            briefel = body[body.index(f"{name.upper()}, dit jaar koop jij een cadeautje voor:") + 1]
        except (ValueError, IndexError):
            raise CheckFailed(f"{where}: the body is not the template filled in: {body}") from None
        if briefel not in names or briefel == name:
            raise CheckFailed(f"{name} drew {briefel!r}, not another participant")
        expected = [f"Beste {name.split()[0]},", "",
                    f"{name.upper()}, dit jaar koop jij een cadeautje voor:", briefel, "",
                    "Het verlanglijstje:", *(wishes[briefel] or [NO_WISHES]), "",
                    f"Op {DATUM}, voor {BEDRAG}.", ""]  # the template's last line is empty
        if body != expected:
            raise CheckFailed(f"{where}: body {body}, expected {expected}")
        drawn[name] = briefel
    if sorted(drawn.values()) != sorted(names):
        raise CheckFailed(f"the draw does not cover everyone: {sorted(drawn.values())}")


def log_lines(log_file):
    if not os.path.exists(log_file):
        return []
    with open(log_file, encoding="utf-8") as log:
        return log.read().splitlines()


def check_after_the_end(messages, log_file):
    """Once the program has ended nothing more can come: one message and one
    GOED line for each participant."""
    count = len([name for name in os.listdir(messages) if name.startswith("message-")])
    if count != len(PARTICIPANTS):
        raise CheckFailed(f"{count} messages arrived for {len(PARTICIPANTS)} participants")
    lines = log_lines(log_file)
    good = sorted(line.split("] ", 1)[1] for line in lines if "] GOED: " in line)
    expected_log = sorted(f"GOED: Verzenden naar {name} <{address}>"
                          for name, address, _ in PARTICIPANTS)
    if good != expected_log or len(lines) != len(PARTICIPANTS):
        raise CheckFailed(f"briefels.log says {lines}")


def what_shows(display, log_file):
    """For a failure: the windows on the display and the program's log."""
    box = " (a box of the program is open)" if len(program_windows(display)) > 1 else ""
    lines = "\n".join(log_lines(log_file))
    return f"windows on the display: {window_names(display)}{box}\nbriefels.log:\n{lines}"


def drive(display, server, program, log_file):
    """Draws, sends and closes as a user does, and checks what arrived."""
    def shown():
        if program.poll() is not None:
            raise CheckFailed(f"wine briefels.exe ended with {program.returncode} before "
                              "its window showed")
        return program_windows(display)
    # The first start in a new wine prefix sets the prefix up first.
    started = time.monotonic()
    main_window = wait_for("the main window \"Briefels\"", 120, shown)[0]
    print(f"main window after {time.monotonic() - started:.1f} s")
    # As a user who sees the window and then reaches for the keyboard.
    time.sleep(1)
    xdotool(display, "windowfocus", "--sync", main_window)
    xdotool(display, "key", "alt+t")
    connect = send_until_connected(display, server)
    if not connect.startswith("CONNECT"):
        raise CheckFailed(f"the SMTP server saw {connect} before a connection")
    check_messages(server)
    # Closed during the run, the program asks whether to stop; the run ends
    # with the last message's line in the log.
    wait_for("a line in briefels.log for each participant", 30,
             lambda: len(log_lines(log_file)) >= len(PARTICIPANTS))
    windows = program_windows(display)
    if windows != [main_window]:
        raise CheckFailed(f"a box is open after the run: windows {windows}")

    closing = time.monotonic()
    xdotool(display, "windowfocus", "--sync", main_window)
    xdotool(display, "key", "alt+F4")
    try:
        program.wait(30)
    except subprocess.TimeoutExpired:
        raise CheckFailed("the program did not end within 30 s of Alt+F4") from None
    if program.returncode != 0:
        raise CheckFailed(f"wine briefels.exe ended with {program.returncode}")
    print(f"closed {time.monotonic() - closing:.1f} s after Alt+F4")


def run(options, work):
    folder = os.path.join(work, "Sinterklaas 2026 – Zoë")
    with zipfile.ZipFile(options.zip) as archive:
        archive.extractall(folder)
    program_folder = os.path.join(folder, "Briefels")
    log_file = os.path.join(program_folder, "briefels.log")
    messages = os.path.join(work, "messages")
    os.mkdir(messages)
    # Output of the helpers goes to files: nothing they leave running may hold CTest's pipes.
    with open(os.path.join(work, "helpers.err"), "wb") as errors, \
            open(os.path.join(work, "wine.out"), "wb") as wine_output, \
            contextlib.ExitStack() as cleanup:
        display = Display(errors)
        cleanup.callback(display.stop)
        server = SmtpServer(options.smtp_server, messages, errors)
        cleanup.callback(server.stop)
        port = int(server.next_line("the SMTP server's port", 30).split()[1])
        with open(os.path.join(program_folder, "briefels.ini"), "w", encoding="utf-8") as ini:
            ini.write(settings_text(port))
        with open(os.path.join(program_folder, "briefels.txt"), "w", encoding="utf-8") as text:
            text.write(TEMPLATE)

        environment = wine_environment(display.name, options.wine_prefix)
        cleanup.callback(end_wine, environment, wine_output)
        program = subprocess.Popen(["wine", "briefels.exe"], cwd=program_folder, env=environment,
                                   stdin=subprocess.DEVNULL, stdout=wine_output,
                                   stderr=wine_output, start_new_session=True)
        try:
            drive(display.name, server, program, log_file)
            check_after_the_end(messages, log_file)
        except CheckFailed as failure:
            raise CheckFailed(f"{failure}\n{what_shows(display.name, log_file)}") from None
    check_nothing_left(options.wine_prefix)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--zip", required=True, help="Briefels-<version>-portable.zip")
    parser.add_argument("--smtp-server", required=True, help="tests/support/smtp_test_server.py")
    parser.add_argument("--wine-prefix", required=True, help="a wine prefix of this test's own")
    options = parser.parse_args()
    options.wine_prefix = os.path.abspath(options.wine_prefix)
    return run_check(run, options, ("wine.out", "helpers.err"),
                     "every lot sent and the program closed")


if __name__ == "__main__":
    sys.exit(main())
