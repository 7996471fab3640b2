#!/usr/bin/env bash
# The real corvo started with no controlling terminal, as a desktop menu starts it, in an X
# server of its own (Xvfb), in a folder where a folder takes the answer file's name: choosing a
# role stops it with "Runtime error 021", which standard error says and the window shows until a
# key (sent with xdotool) or, with no key, until its time is up; either way it exits with 21.
# The window's picture with the message is kept as error_shown.png in the working folder.
# Usage: error_shown.sh CORVO
set -u
corvo=$(readlink -f "$1")
for tool in Xvfb xdpyinfo xdotool xwininfo import; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
shot=$PWD/error_shown.png
dir=$(mktemp -d "${TMPDIR:-/tmp}/corvo-error-window.XXXXXX") || exit 1
failures=0
fail() {
    echo "FAIL: $*"
    echo "---- stderr ----"; cat "$dir/err"
    failures=$((failures + 1))
}

. "$(dirname "$0")/xvfb.sh"
xvfb_start "$dir" || { echo "FAIL: Xvfb did not start"; exit 1; }

# window_id: the corvo window's id, once it is mapped (empty after 20 s without one).
window_id() {
    local id
    for _ in $(seq 200); do
        id=$(xwininfo -root -tree 2>/dev/null | awk '/"Corvo Application Generator"/ {print $1; exit}')
        [ -n "$id" ] && { echo "$id"; return; }
        sleep 0.1
    done
}

# run NAME DISMISS: starts corvo, chooses "No sound" and the first role; once standard error
# says the error, the window must still be there; DISMISS=key sends a key to it.
run() {
    local name=$1 dismiss=$2
    rm -rf "$dir/run"
    mkdir -p "$dir/run/vododara.app"
    # The software renderer, with no OpenGL beneath it (its threads are not instrumented for
    # ThreadSanitizer).
    (cd "$dir/run" && exec env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR SDL_AUDIODRIVER=dummy \
        SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
        setsid "$corvo" </dev/null >"$dir/out" 2>"$dir/err") &
    XVFB_RUN_PID=$!
    local id
    id=$(window_id)
    [ -n "$id" ] || { fail "$name: the window did not open"; return; }
    # Typed ahead, the keys wait for the device prompt and the menu.
    xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
    xdotool key --delay 200 p Return
    for _ in $(seq 300); do
        grep -q 'Runtime error' "$dir/err" 2>/dev/null && break
        kill -0 "$XVFB_RUN_PID" 2>/dev/null || break
        sleep 0.1
    done
    grep -qxE "corvo: Runtime error 021 at [0-9A-F]{4}:[0-9A-F]{4}\." "$dir/err" ||
        { fail "$name: standard error does not say the error"; return; }
    # With no Wayland display named, nothing looked for one (its driver would complain here).
    grep -q XDG_RUNTIME_DIR "$dir/err" && { fail "$name: a Wayland driver spoke"; return; }
    if [ -z "$(xwininfo -root -tree | awk '/"Corvo Application Generator"/')" ]; then
        fail "$name: the window closed with the error"
    elif [ "$dismiss" = key ]; then
        # A moment for the message to be drawn, then its picture.
        sleep 1
        import -window "$id" "$shot" || fail "$name: no picture of the window"
        xdotool key space
    fi
    wait "$XVFB_RUN_PID"
    local status=$?
    XVFB_RUN_PID=
    [ "$status" = 21 ] || fail "$name: exit status $status, expected 21"
    # Standard output has the line too, once the window is closed.
    tr -d '\r' <"$dir/out" | grep -qE "^Runtime error 021 at [0-9A-F]{4}:[0-9A-F]{4}\.$" ||
        fail "$name: standard output does not say the error"
}

run "dismissed by a key" key
run "left alone" none
[ -s "$shot" ] || fail "no picture of the message was kept"

[ "$failures" = 0 ] || exit 1
echo "PASS: the window's picture with the message is $shot"
