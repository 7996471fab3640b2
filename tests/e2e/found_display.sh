#!/usr/bin/env bash
# The display the program finds is a DOS session's screen ending on the prompt that started it:
# it shows at start, the wipe has swept it away by the device list, it is the last frame after
# Esc on the menu, and the pane's own earlier content is back once the program has ended.
set -u
corvo=$(readlink -f "$1")
. "$(dirname "$0")/harness.sh"

prompt='C:\RUN>corvo'
e2e_setup
marker="corvo end-to-end: found display"
e2e_start "$marker" "$corvo"
e2e_wait_for_text "$marker" 30
before=$(e2e_capture)
e2e_go

e2e_wait_for_text "$prompt" 10
e2e_shows " Directory of C:\\RUN" || e2e_fail "the found display shows no listing"
e2e_wait_for_text "Select an output device" 60
e2e_shows "$prompt" && e2e_fail "the prompt is still there beside the device list"
e2e_send_keys p

last_frame=""
last_escape=$SECONDS
deadline=$((SECONDS + 240))
while ! e2e_exited; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the program did not end within 240 s"
    frame=$(e2e_capture)
    [ "$frame" != "$before" ] && ! e2e_exited && last_frame=$frame
    if [ $((SECONDS - last_escape)) -ge 3 ]; then
        e2e_send_keys Escape
        last_escape=$SECONDS
    fi
    sleep 0.1
done
status=$(e2e_wait_for_exit 10)
[ "$status" = 0 ] || e2e_fail "exit status $status, expected 0"
printf '%s\n' "$last_frame" | grep -qF -- "$prompt" || {
    printf '%s\n' "---- last frame ----" "$last_frame"
    e2e_fail "the last frame before the exit does not show the found prompt"
}
[ "$(e2e_capture)" = "$before" ] || e2e_fail "the pane's earlier content is not back"
echo "PASS"
