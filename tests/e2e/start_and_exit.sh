#!/usr/bin/env bash
# The program starts in a terminal that shows a line of text, is led to its end (No sound at the
# device prompt, Esc on the menu), exits with 0, and leaves the terminal showing what it showed.
set -u
corvo=$(readlink -f "$1")
. "$(dirname "$0")/harness.sh"

e2e_setup
marker="corvo end-to-end: the screen before the run"
e2e_start "$marker" "$corvo"
e2e_wait_for_text "$marker" 30
before=$(e2e_capture)
before_cursor=$(e2e_cursor)
e2e_go

answered=no
last_escape=$SECONDS
deadline=$((SECONDS + 240))
while ! e2e_exited; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the program did not end within 240 s"
    if [ "$answered" = no ] && e2e_shows "Select an output device"; then
        e2e_send_keys p
        answered=yes
    elif [ $((SECONDS - last_escape)) -ge 3 ]; then
        # Esc leaves the menu; keys typed earlier wait in the keyboard buffer.
        e2e_send_keys Escape
        last_escape=$SECONDS
    fi
    sleep 0.2
done

status=$(e2e_wait_for_exit 10)
[ "$status" = 0 ] || e2e_fail "exit status $status, expected 0"
after=$(e2e_capture)
if [ "$after" != "$before" ]; then
    echo "---- before ----"
    printf '%s\n' "$before"
    e2e_fail "the terminal does not show what it showed before the run"
fi
after_cursor=$(e2e_cursor)
[ "$after_cursor" = "$before_cursor" ] ||
    e2e_fail "the cursor stands at $after_cursor after the run, at $before_cursor before"
echo "PASS"
