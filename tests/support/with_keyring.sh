#!/bin/sh
# Runs a command in a D-Bus session of its own with an unlocked gnome-keyring
# whose files lie in a throwaway home: a test never touches the user's keyring.
# The daemon takes its name on the bus a moment after it returns; one that
# has not yet when the session ends outlives it, so it is waited for and ended.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run"
dbus-run-session -- sh -c '
    keyringPid() {
        dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets \
            2>/dev/null | awk "/uint32/ { print \$2 }"
    }
    printf briefels | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    keyring=
    for wait in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
        keyring=$(keyringPid)
        [ -n "$keyring" ] && break
        sleep 0.25
    done
    [ -n "$keyring" ] || { echo "gnome-keyring did not start" >&2; exit 1; }
    trap "kill $keyring" EXIT
    "$@"' with_keyring "$@"
