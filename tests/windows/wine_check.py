"""What the checks of the Windows program under wine share: a private X
display, the wine environment of a prefix of the check's own, and waiting."""

import os
import subprocess
import sys
import tempfile
import time


class CheckFailed(Exception):
    pass


def wait_for(what, seconds, condition, interval=0.1):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise CheckFailed(f"{what}: not within {seconds} s")
        time.sleep(interval)


class Display:
    """A private Xvfb display; -displayfd picks a free number."""

    def __init__(self, errors):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
             "-screen", "0", "1280x1024x24"],
            stdin=subprocess.DEVNULL, stdout=errors, stderr=errors, pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            self.stop()
            raise CheckFailed("Xvfb did not start")
        self.name = f":{number}"

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def wine_environment(display, prefix):
    """For wine programs on that display in that prefix: no Qt variables of the
    Linux side, no menu entries, no .NET or Gecko to install."""
    environment = {k: v for k, v in os.environ.items()
                   if not k.startswith(("QT_", "WINEQT_", "DISPLAY", "WAYLAND"))}
    environment.update(DISPLAY=display, WINEPREFIX=prefix, WINEDEBUG="-all", LANG="C.UTF-8",
                       WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d")
    return environment


def end_wine(environment, output):
    """Ends every wine process of the prefix."""
    for how in ("-k", "-w"):  # kill, then wait until the server is gone
        subprocess.run(["wineserver", how], env=environment, stdin=subprocess.DEVNULL,
                       stdout=output, stderr=output, timeout=60)


def processes_in_prefix(prefix):
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as environ:
                if f"WINEPREFIX={prefix}".encode() in environ.read().split(b"\0"):
                    with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                        found.append(cmdline.read().replace(b"\0", b" ").decode(errors="replace"))
        except OSError:
            pass  # ended meanwhile
    return found


def check_nothing_left(prefix):
    left = processes_in_prefix(prefix)
    if left:
        raise CheckFailed(f"wine processes left behind: {left}")


def run_check(check, options, outputs, succeeded):
    """Runs check(options, work) in a temporary folder. A failure is printed
    with the end of each output file the check wrote there. Returns the exit
    status."""
    started = time.monotonic()
    with tempfile.TemporaryDirectory() as work:
        try:
            check(options, work)
        except (CheckFailed, subprocess.TimeoutExpired) as failure:
            print(f"FAILED: {failure}", file=sys.stderr)
            for name in outputs:
                path = os.path.join(work, name)
                if os.path.exists(path) and os.path.getsize(path):
                    with open(path, errors="replace") as output:
                        print(f"--- {name}:\n{output.read()[-4000:]}", file=sys.stderr)
            return 1
    print(f"{succeeded}, in {time.monotonic() - started:.1f} s")
    return 0
