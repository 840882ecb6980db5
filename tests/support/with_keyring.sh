#!/bin/sh
# Runs a command in a D-Bus session of its own with a gnome-keyring whose files
# lie in a throwaway home: a test never touches the user's keyring.
#
#   with_keyring.sh [unlocked|locked|silent] command...
#
# unlocked (the default): the login keyring unlocked, as after a log-in.
# locked: the login keyring (password "briefels") locked, as after a log-in
#   without it; the first call that needs it puts up the system's unlock
#   prompt (gcr-prompter) on a private Xvfb display, which DISPLAY names, for
#   the test to answer, cancel or leave (tests/support/keyring_prompt.*).
# silent: a Secret Service that never answers: the daemon holds its name on
#   the bus, stopped.
#
# Each daemon runs in the foreground of this script, which ends it with the session.
set -eu
state=unlocked
case ${1:-} in
unlocked | locked | silent)
    state=$1
    shift
    ;;
esac
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" BRIEFELS_KEYRING_STATE="$state"

if [ "$state" = locked ]; then
    # The prompter, started by the session bus, inherits the display from here.
    exec 3>"$home/display"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null; rm -rf "$home"' EXIT
    for wait in $(seq 50); do
        [ -s "$home/display" ] && break
        sleep 0.1
    done
    [ -s "$home/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(cat "$home/display")"
fi

dbus-run-session -- sh -c '
    set -eu
    owner() {
        dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets \
            2>/dev/null | awk "/uint32/ { print \$2 }"
    }
    # Starts a daemon with this standard input and these arguments, and waits
    # until it serves the bus.
    serve() {
        input=$1
        shift
        gnome-keyring-daemon --components=secrets --foreground "$@" <"$input" >/dev/null 2>&1 &
        daemon=$!
        for wait in $(seq 80); do
            [ "$(owner)" = "$daemon" ] && return 0
            sleep 0.25
        done
        echo "gnome-keyring did not start" >&2
        exit 1
    }
    printf briefels >"$HOME/password"
    serve "$HOME/password" --unlock
    if [ "$BRIEFELS_KEYRING_STATE" = locked ]; then
        # It made the login keyring; started again it finds it locked.
        kill $daemon
        wait $daemon || true
        serve /dev/null --start
    elif [ "$BRIEFELS_KEYRING_STATE" = silent ]; then
        kill -STOP $daemon
    fi
    trap "kill -CONT $daemon; kill $daemon" EXIT
    "$@"' with_keyring "$@"
