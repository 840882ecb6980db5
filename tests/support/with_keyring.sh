#!/bin/sh
# Runs a command in a D-Bus session of its own with an unlocked gnome-keyring
# whose files lie in a throwaway home: a test never touches the user's keyring.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run"
dbus-run-session -- sh -c \
    'printf briefels | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' \
    with_keyring "$@"
