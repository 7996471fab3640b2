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
. "$(dirname "$0")/../tests/window/xvfb.sh"
xvfb_start "$dir" || { echo "window_shot.sh: Xvfb did not start" >&2; exit 1; }
(cd "$dir" && SDL_AUDIODRIVER=dummy exec "$probe" menu >/dev/null 2>&1) &
XVFB_RUN_PID=$!
# The wipe (3 s) and the menu's fade-in (1 s), with room to spare.
sleep 9
window=$(xwininfo -root -tree | awk '/"Corvo Application Generator"/ {print $1; exit}')
[ -n "$window" ] || { echo "window_shot.sh: the window did not open" >&2; exit 1; }
import -window "$window" "$output"
