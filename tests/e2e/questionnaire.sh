#!/usr/bin/env bash
# A whole interview in a real terminal: Ctrl-C on the menu changes nothing, Right and Enter start
# the Writer's questionnaire, a Ctrl-C inside the first answer is recorded as a key, every other
# question is answered with Enter; the answer file comes out byte for byte, the exit code is 0.
set -u
corvo=$(readlink -f "$1")
. "$(dirname "$0")/harness.sh"

e2e_setup
marker="corvo end-to-end: a whole questionnaire"
e2e_start "$marker" "$corvo"
e2e_wait_for_text "$marker" 30
before=$(e2e_capture)
e2e_go

e2e_wait_for_text "Select an output device" 60
e2e_send_keys p                       # No sound: straight to the menu
e2e_wait_for_text "APPLY AS ARTIST" 60
e2e_send_keys C-c
sleep 1
e2e_exited && e2e_fail "Ctrl-C on the menu ended the program"
e2e_send_keys Right Enter
e2e_wait_for_text "Whats your handle?" 60
e2e_send_keys C-c Enter
e2e_exited && e2e_fail "Ctrl-C while answering ended the program"
for _ in $(seq 14); do e2e_send_keys Enter; done
status=$(e2e_wait_for_exit 240)
[ "$status" = 0 ] || e2e_fail "exit status $status, expected 0"

enter=$'\r\r\n'
expected="Corvo Writer Application"$'\r\n'"User Handle - "$'\x03'"$enter$enter"
expected+="Age - $enter""City/State - $enter""Voice # - "$'\r\n'"$enter""Modeming - $enter"
expected+="Writeing for - $enter""Writes - $enter""Affils - $enter""Self Rating - $enter"
expected+="Comments - "$'\r\n'"$enter$enter$enter$enter$enter"
printf '%s' "$expected" >"$E2E_DIR/expected.app"
cmp "$E2E_DIR/expected.app" "$E2E_DIR/run/vododara.app" ||
    e2e_fail "the answer file differs from the expected bytes ($(od -c "$E2E_DIR/run/vododara.app" | head -5))"
[ "$(stat -c %s "$E2E_DIR/run/vododara.app")" = 188 ] || e2e_fail "the answer file is not 188 bytes"
[ "$(e2e_capture)" = "$before" ] || e2e_fail "the terminal does not show what it showed before"
echo "PASS"
