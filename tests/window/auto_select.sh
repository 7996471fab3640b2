#!/usr/bin/env bash
# The real corvo started with no controlling terminal, as a desktop menu starts it: with a
# graphical display named it opens its window (SDL's offscreen driver here) and a termination
# signal ends it with 128 + the signal's number; with none it says why and exits with 1. And
# `corvo --window`, or the window chosen by itself, where no display answers: SDL's stand-in
# drivers are refused, and it says so and exits with 1 within a few seconds.
# Usage: auto_select.sh CORVO
set -u
corvo=$(readlink -f "$1")
dir=$(mktemp -d "${TMPDIR:-/tmp}/corvo-window.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/run"
failures=0

fail() {
    echo "FAIL: $*"
    echo "---- stderr ----"; cat "$dir/err"
    failures=$((failures + 1))
}

# A run in a session of its own (no controlling terminal) that waits for a signal: signalled
# NAME SIGNAL ENV... sends the signal once the window has been up a moment.
signalled() {
    local name=$1 signal=$2
    shift 2
    # The software renderer, with no OpenGL beneath it (its threads are not instrumented for
    # ThreadSanitizer).
    (cd "$dir/run" && exec env "$@" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
        SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
        setsid "$corvo" </dev/null >"$dir/out" 2>"$dir/err") &
    local pid=$!
    sleep 2
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; fail "$name: ended by itself with $?"; return; }
    # setsid runs corvo in place of itself when it is not a group leader: the pid is corvo's.
    kill -s "$signal" "$pid"
    wait "$pid"
    local status=$? want=$((128 + $(kill -l "$signal")))
    [ "$status" = "$want" ] || fail "$name: exit status $status, expected $want"
}

signalled "X11 display, SIGTERM" TERM -u WAYLAND_DISPLAY DISPLAY=:99
signalled "Wayland display, SIGHUP" HUP -u DISPLAY WAYLAND_DISPLAY=wayland-9

(cd "$dir/run" && env -u DISPLAY -u WAYLAND_DISPLAY setsid -w "$corvo" </dev/null \
    >"$dir/out" 2>"$dir/err")
status=$?
[ "$status" = 1 ] || fail "no display: exit status $status, expected 1"
grep -q '^corvo: cannot open the controlling terminal' "$dir/err" ||
    fail "no display: the reason is not said"

# A display number that no X server holds here.
dead=90
while [ -e "/tmp/.X11-unix/X$dead" ] || [ -e "/tmp/.X$dead-lock" ]; do dead=$((dead + 1)); done

# refused NAME ARGUMENTS ENV...: corvo with no display to reach ends with 1 and the message.
refused() {
    local name=$1 arguments=$2
    shift 2
    (cd "$dir/run" && exec env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR "$@" \
        SDL_AUDIODRIVER=dummy timeout 10 setsid -w "$corvo" $arguments </dev/null >"$dir/out" \
        2>"$dir/err")
    local status=$?
    [ "$status" = 1 ] || { fail "$name: exit status $status, expected 1"; return; }
    # Only corvo's own line: no display driver looked for a display that was never named.
    [ "$(cat "$dir/err")" = 'corvo: cannot open a window: no display' ] ||
        fail "$name: the reason is not said alone: $(cat "$dir/err")"
}

refused "--window, no DISPLAY" --window -u DISPLAY
refused "--window, DISPLAY of no server" --window DISPLAY=:$dead
refused "no terminal, DISPLAY of no server" "" DISPLAY=:$dead

[ "$failures" = 0 ] || exit 1
echo "PASS"
