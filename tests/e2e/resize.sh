#!/usr/bin/env bash
# A terminal smaller than 80 x 25 shows a notice while the program stands still; once it is large
# enough again the display comes back in full, centred in a larger terminal.
set -u
corvo=$(readlink -f "$1")
. "$(dirname "$0")/harness.sh"

e2e_setup
e2e_start "corvo end-to-end: resize" "$corvo"
e2e_wait_for_text "corvo end-to-end: resize" 30
e2e_go
e2e_wait_for_text "Select an output device" 60

e2e_tmux resize-window -t e2e -x 70 -y 20 || e2e_fail "tmux could not resize the window"
e2e_wait_for_text "Corvo needs a terminal of 80 x 25; this one is 70 x 20" 30

e2e_tmux resize-window -t e2e -x 90 -y 29 || e2e_fail "tmux could not resize the window"
e2e_wait_for_text "Select an output device" 30
e2e_shows "Corvo needs a terminal" && e2e_fail "the notice stayed after the terminal grew"
# Centred: five columns and two rows of margin around the 80 x 25 display.
e2e_capture | head -n 2 | grep -q '[^ ]' && e2e_fail "the top margin is not empty"
e2e_capture | grep -q '^     Select an output device' ||
    e2e_fail "the display is not centred in the larger terminal"

e2e_send_keys p
deadline=$((SECONDS + 240))
while ! e2e_exited; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the program did not end within 240 s"
    e2e_send_keys Escape
    sleep 3
done
status=$(e2e_wait_for_exit 10)
[ "$status" = 0 ] || e2e_fail "exit status $status, expected 0"
echo "PASS"
