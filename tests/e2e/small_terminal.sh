#!/usr/bin/env bash
# An 80 x 24 terminal: the notice says how to go on and how to leave, the program stands still
# behind it and takes no key, a resize to 80 x 25 lets it go on from where it stood, and the
# leave key named in the notice ends it as SIGTERM does.
set -u
corvo=$(readlink -f "$1")
. "$(dirname "$0")/harness.sh"

e2e_setup
e2e_start "corvo end-to-end: small terminal" "$corvo"
e2e_wait_for_text "corvo end-to-end: small terminal" 30
e2e_tmux resize-window -t e2e -x 80 -y 24 || e2e_fail "tmux could not resize the window"
e2e_go

e2e_wait_for_text "Corvo needs a terminal of 80 x 25; this one is 80 x 24." 30
e2e_shows "Make the window at least 80 x 25 to go on" || e2e_fail "the notice says not how to go on"
e2e_shows "or press Q to leave" || e2e_fail "the notice names no leave key"
# Keys typed behind the notice reach nothing: "p" would answer the device prompt.
e2e_send_keys p
sleep 4
e2e_shows "Corvo needs a terminal" || e2e_fail "the notice went while the terminal stayed small"

e2e_tmux resize-window -t e2e -x 80 -y 25 || e2e_fail "tmux could not resize the window"
# It goes on where it stood: the found display, then its wipe and the device prompt.
e2e_wait_for_text 'C:\RUN>corvo' 10
e2e_wait_for_text "Select an output device" 30
sleep 3
e2e_shows "Select an output device" || e2e_fail "a key typed behind the notice answered the prompt"

e2e_tmux resize-window -t e2e -x 80 -y 24 || e2e_fail "tmux could not resize the window"
e2e_wait_for_text "this one is 80 x 24." 30
e2e_send_keys q
status=$(e2e_wait_for_exit 20)
[ "$status" = 143 ] || e2e_fail "exit status $status after the leave key, expected 143"
echo "PASS"
