#!/usr/bin/env bash
# A terminating signal at the device prompt, on the menu or in the middle of an answer: the
# exit status is 128 + its number, the pane shows what it showed before, and the answer file
# holds every byte recorded up to the signal. An existing one is untouched before a role is
# chosen, and kept as vododara.app.~1~ once one is, which a note on standard error says.
# Usage: signals.sh CORVO SIGNAL(HUP|TERM|QUIT|USR1) PLACE(prompt|menu|answer)
set -u
corvo=$(readlink -f "$1")
signal=$2
place=$3
. "$(dirname "$0")/lib.sh"

number=$(kill -l "$signal") || exit 1
e2e_setup
printf 'an older application\r\n' >"$E2E_DIR/run/vododara.app"
fault_start "SIG$signal at the $place" "$corvo"
case "$place" in
    prompt)
        e2e_wait_for_text "Select an output device" 60
        ;;
    menu)
        fault_to_menu
        ;;
    answer)
        fault_to_first_answer
        e2e_send_keys -l zed
        e2e_send_keys Enter
        e2e_wait_for_text "Whats your REAL name?" 60
        e2e_send_keys -l Qu
        fault_wait_for_row 16 "Qu"
        ;;
    *)
        echo "unknown place: $place" >&2
        exit 2
        ;;
esac
e2e_exited && e2e_fail "the program ended before the signal"
kill -s "$signal" "$(e2e_pid)" || e2e_fail "kill -s $signal failed"
fault_expect_status $((128 + number))
if [ "$place" = answer ]; then
    fault_expect_pane_with_notes "corvo: the earlier vododara.app was kept as vododara.app.~1~"
    fault_expect_file 'Corvo Artist Application\r\nUser Handle - zed\r\r\nQu'
    [ "$(cat "$RUN_DIR/vododara.app.~1~")" = "$(printf 'an older application\r\n')" ] ||
        e2e_fail "the earlier application was not kept as vododara.app.~1~"
else
    fault_expect_pane_as_before
    fault_expect_file 'an older application\r\n'
fi
echo "PASS"
