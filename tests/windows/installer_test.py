"""The Windows installer and uninstaller, checked under wine.

Installs silently (/S) into a wine prefix of the check's own, starts the
installed program once, which must count as installed and copy the example
template into %APPDATA%\\Briefels, then changes the organiser's files, installs
again and uninstalls: neither may write or remove a file of the organiser's,
neither the data folder's nor a briefels.txt beside the program (a copy that
once counted as portable kept its files there). Every step has its own time
limit.
"""

import argparse
import contextlib
import glob
import os
import shutil
import subprocess
import sys
import time

from wine_check import CheckFailed, Display, check_nothing_left, end_wine, run_check, \
    wait_for, wine_environment

OWN_TEMPLATE = "Beste {naam}, dit jaar koop jij voor {briefel}.\n"
BESIDE_THE_PROGRAM = "Een briefels.txt van de organisator naast het programma.\n"
INSTALLED = ["BRONCODE.txt", "LICENSE.txt", "briefels-voorbeeld.txt", "briefels.exe",
             "uninstall.exe"]


def read(path):
    with open(path, encoding="utf-8") as text:
        return text.read()


def write(path, text):
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)


def user_folder(prefix, *names):
    """The wine user's folder, wherever wine named the user."""
    found = glob.glob(os.path.join(prefix, "drive_c", "users", "*", *names))
    found = [path for path in found if "/users/Public/" not in path]
    if len(found) != 1:
        raise CheckFailed(f"no one user's {'/'.join(names)} in the prefix: {found}")
    return found[0]


def install(setup, environment, output):
    started = time.monotonic()
    done = subprocess.run(["wine", setup, "/S"], env=environment, stdin=subprocess.DEVNULL,
                          stdout=output, stderr=output, timeout=180)
    if done.returncode != 0:
        raise CheckFailed(f"the installer ended with {done.returncode}")
    print(f"installed in {time.monotonic() - started:.1f} s")


def first_start(program, data_folder, example, environment, output):
    """The program once, until its data folder holds the example; then it is ended."""
    started = time.monotonic()
    running = subprocess.Popen(["wine", program], cwd=os.path.dirname(program), env=environment,
                               stdin=subprocess.DEVNULL, stdout=output, stderr=output,
                               start_new_session=True)
    template = os.path.join(data_folder, "briefels.txt")
    try:
        wait_for("the example template in %APPDATA%\\Briefels", 60,
                 lambda: os.path.exists(template) and read(template) == example
                 or running.poll() is not None)
    finally:
        end_wine(environment, output)
        running.wait(30)
    if not os.path.exists(template):
        raise CheckFailed(f"the program ended with {running.returncode} before it made "
                          f"{template}; the program folder holds "
                          f"{sorted(os.listdir(os.path.dirname(program)))}")
    print(f"first start made the data folder in {time.monotonic() - started:.1f} s")


def check_folder(folder, expected):
    present = sorted(os.listdir(folder))
    if present != sorted(expected):
        raise CheckFailed(f"{folder} holds {present}, not {sorted(expected)}")


def run(options, work):
    with open(os.path.join(work, "wine.out"), "wb") as output, \
            contextlib.ExitStack() as cleanup:
        display = Display(output)
        cleanup.callback(display.stop)
        environment = wine_environment(display.name, options.wine_prefix)
        cleanup.callback(end_wine, environment, output)

        # What an earlier run of the check left in the prefix goes first.
        for folder in ("Local/Programs/Briefels", "Roaming/Briefels"):
            for path in glob.glob(os.path.join(options.wine_prefix, "drive_c", "users", "*",
                                               "AppData", folder)):
                shutil.rmtree(path)

        install(options.setup, environment, output)
        program_folder = os.path.join(user_folder(options.wine_prefix, "AppData", "Local"),
                                      "Programs", "Briefels")
        check_folder(program_folder, INSTALLED)
        example = read(os.path.join(program_folder, "briefels-voorbeeld.txt"))
        if example != read(options.example):
            raise CheckFailed("briefels-voorbeeld.txt is not the example template")

        data_folder = os.path.join(user_folder(options.wine_prefix, "AppData", "Roaming"),
                                   "Briefels")
        first_start(os.path.join(program_folder, "briefels.exe"), data_folder, example,
                    environment, output)
        write(os.path.join(data_folder, "briefels.txt"), OWN_TEMPLATE)
        write(os.path.join(program_folder, "briefels.txt"), BESIDE_THE_PROGRAM)

        install(options.setup, environment, output)
        check_folder(program_folder, INSTALLED + ["briefels.txt"])
        for path, text in ((os.path.join(data_folder, "briefels.txt"), OWN_TEMPLATE),
                           (os.path.join(program_folder, "briefels.txt"), BESIDE_THE_PROGRAM)):
            if read(path) != text:
                raise CheckFailed(f"installing again changed {path}")

        # The uninstaller runs on from a copy of itself and returns at once.
        started = time.monotonic()
        subprocess.run(["wine", os.path.join(program_folder, "uninstall.exe"), "/S"],
                       env=environment, stdin=subprocess.DEVNULL, stdout=output, stderr=output,
                       timeout=120)
        wait_for("the uninstaller's end", 120,
                 lambda: not os.path.exists(os.path.join(program_folder, "uninstall.exe")))
        print(f"uninstalled in {time.monotonic() - started:.1f} s")
        check_folder(program_folder, ["briefels.txt"])
        if read(os.path.join(program_folder, "briefels.txt")) != BESIDE_THE_PROGRAM:
            raise CheckFailed("uninstalling changed the briefels.txt beside the program")
        # The first start was ended by killing wine: its lock stays, as a crash
        # leaves it, for the next start to take over.
        check_folder(data_folder, ["briefels.lock", "briefels.txt"])
        if read(os.path.join(data_folder, "briefels.txt")) != OWN_TEMPLATE:
            raise CheckFailed("uninstalling changed the organiser's template")
    check_nothing_left(options.wine_prefix)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--setup", required=True, help="Briefels-<version>-setup.exe")
    parser.add_argument("--example", required=True, help="examples/briefels.txt")
    parser.add_argument("--wine-prefix", required=True, help="a wine prefix of this test's own")
    options = parser.parse_args()
    options.wine_prefix = os.path.abspath(options.wine_prefix)
    return run_check(run, options, ("wine.out",),
                     "installed twice and uninstalled, the organiser's files untouched")


if __name__ == "__main__":
    sys.exit(main())
