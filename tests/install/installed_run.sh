#!/usr/bin/env bash
# An installed corvo started from a folder without a module, in a tmux pane, with SDL's disk
# driver: it must find its installed module, so the Sound Blaster plays music into the capture
# file (not silence) until Esc on the menu ends the run with 0.
# Usage: installed_run.sh CORVO
set -u
corvo=$1
. "$(dirname "$0")/../e2e/harness.sh"

e2e_setup
capture="$E2E_DIR/capture.raw"
e2e_start "corvo installed run" env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$capture" "$corvo"
e2e_wait_for_text "corvo installed run" 30
e2e_go
e2e_wait_for_text "Select an output device" 60
e2e_shows "Sound Blaster" || e2e_fail "the disk driver's output is not listed"
e2e_send_keys h
e2e_wait_for_text "APPLY AS ARTIST" 60
# A few seconds of music on the menu before leaving it.
sleep 3
e2e_send_keys Escape
status=$(e2e_wait_for_exit 60)
[ "$status" = 0 ] || e2e_fail "exit status $status, expected 0"
[ ! -e "$E2E_DIR/run/vododara.dat" ] || e2e_fail "the run folder holds a module"
[ -s "$capture" ] || e2e_fail "nothing was captured"
sounding=$(tr -d '\000' <"$capture" | wc -c)
[ "$sounding" -gt 0 ] || e2e_fail "the capture is silent: the module was not found"
echo "PASS: $(stat -c %s "$capture") bytes captured, $sounding of them not zero"
