#!/usr/bin/env bash
# Takes the screenshot of the window in docs/: the window probe on the menu, in an X server of
# its own (Xvfb, 1024 x 768, so the window opens at 818 x 614), captured with ImageMagick.
# Usage: window_shot.sh WINDOW_PROBE OUTPUT.png
set -eu
probe=$(readlink -f "$1")
output=$2
command -v Xvfb >/dev/null && command -v import >/dev/null && command -v xwininfo >/dev/null ||
    { echo "window_shot.sh needs xvfb, imagemagick and x11-utils" >&2; exit 1; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/corvo-shot.XXXXXX")
xvfb=
probePid=
cleanup() {
    [ -n "$probePid" ] && kill "$probePid" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
# Xvfb writes the number of the display it found free.
exec 3>"$dir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$dir/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$dir/display")"
(cd "$dir" && SDL_AUDIODRIVER=dummy exec "$probe" menu >/dev/null 2>&1) &
probePid=$!
# The wipe (3 s) and the menu's fade-in (1 s), with room to spare.
sleep 9
window=$(xwininfo -root -tree | awk '/"Corvo Application Generator"/ {print $1; exit}')
[ -n "$window" ] || { echo "window_shot.sh: the window did not open" >&2; exit 1; }
import -window "$window" "$output"
