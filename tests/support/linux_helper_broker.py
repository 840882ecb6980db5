#!/usr/bin/python3
"""Starts Linux programs for test programs that run under wine.

A Linux program started from a wine process runs, but its output and exit code
never reach the caller. So the Windows tests ask this broker, which CTest runs
on the Linux side, through files in one folder:

  <id>.request  {"program": ..., "args": [...]}: start it, once the object is whole
  <id>.out      what the program writes on its standard output, as it comes
  <id>.in       lines for its standard input, appended by the test
  <id>.eof      its standard input closes
  <id>.kill     it is killed
  <id>.exit     its exit code, once it has ended

  linux_helper_broker.py --start FOLDER   runs the broker in the background
  linux_helper_broker.py --stop FOLDER    ends it and every program it started
"""

import json
import os
import pathlib
import signal
import subprocess
import sys
import threading
import time

POLL = 0.01


def write_atomically(path, text):
    temporary = path.with_name(path.name + ".tmp")
    temporary.write_text(text)
    temporary.replace(path)


def run(folder, name, request):
    stem = folder / name
    out = open(stem.with_suffix(".out"), "wb", buffering=0)
    try:
        process = subprocess.Popen([request["program"], *request["args"]], stdin=subprocess.PIPE,
                                   stdout=out, stderr=sys.stderr, start_new_session=True)
    except OSError as error:
        print(f"cannot start {request['program']}: {error}", file=sys.stderr, flush=True)
        write_atomically(stem.with_suffix(".exit"), "127")
        return
    running[name] = process
    given = 0
    closed = False
    while process.poll() is None:
        if stem.with_suffix(".kill").exists():
            process.kill()
            break
        if not closed:
            try:
                data = stem.with_suffix(".in").read_bytes()[given:]
            except FileNotFoundError:
                data = b""
            if data:
                try:
                    process.stdin.write(data)
                    process.stdin.flush()
                except BrokenPipeError:
                    pass
                given += len(data)
            elif stem.with_suffix(".eof").exists():
                process.stdin.close()
                closed = True
        time.sleep(POLL)
    code = process.wait()
    running.pop(name, None)
    write_atomically(stem.with_suffix(".exit"), str(code))


running = {}


def serve(folder):
    def stop(*_):
        for process in list(running.values()):
            process.kill()
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)
    write_atomically(folder / "broker.pid", str(os.getpid()))
    while True:
        for request in folder.glob("*.request"):
            # The test writes the request in place (wine at times refuses a
            # rename): only a whole JSON object is one.
            try:
                loaded = json.loads(request.read_bytes())
            except ValueError:
                continue
            request.replace(request.with_suffix(".started"))
            threading.Thread(target=run, args=(folder, request.stem, loaded), daemon=True).start()
        time.sleep(POLL)


def main():
    command, folder = sys.argv[1], pathlib.Path(sys.argv[2])
    if command == "--serve":
        serve(folder)
    elif command == "--start":
        if folder.exists():
            subprocess.run([sys.executable, __file__, "--stop", str(folder)], check=False)
        folder.mkdir(parents=True, exist_ok=True)
        for old in folder.iterdir():
            old.unlink()
        with open(folder / "broker.log", "wb") as log:
            subprocess.Popen([sys.executable, __file__, "--serve", str(folder)],
                             stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                             start_new_session=True)
        for _ in range(1000):
            if (folder / "broker.pid").exists():
                return
            time.sleep(POLL)
        sys.exit("the broker did not start")
    elif command == "--stop":
        try:
            os.kill(int((folder / "broker.pid").read_text()), signal.SIGTERM)
        except (FileNotFoundError, ProcessLookupError, ValueError):
            pass


if __name__ == "__main__":
    main()
