#!/usr/bin/env bash
# Unusual input while answering, in a real terminal.
#   resize:    the terminal shrinks below 80 x 25 in the middle of the first answer and grows
#              back; the keys typed behind the notice reach nothing, and the answer goes on
#              where it stood.
#   paste:     several thousand characters pasted at the first answer fill all fifteen answers,
#              62 keystrokes each, the next keys going to the next answer; the rest is dropped
#              with the program's end. The whole file is checked.
#   bad_bytes: invalid UTF-8 and unknown escape sequences among the keys of an answer are
#              dropped; the keys around them are recorded.
# The short runs end with SIGTERM, which writes out every recorded byte.
# Usage: input.sh CORVO resize|paste|bad_bytes
set -u
corvo=$(readlink -f "$1")
. "$(dirname "$0")/lib.sh"

title='Corvo Artist Application\r\nUser Handle - '

resize_mid_answer() {
    fault_start "resize mid-answer" "$corvo"
    fault_to_first_answer
    e2e_send_keys -l ab
    fault_wait_for_row 15 "ab"
    e2e_tmux resize-window -t e2e -x 60 -y 20 || e2e_fail "tmux could not resize the window"
    e2e_wait_for_text "Corvo needs a terminal of 80 x 25; this one is 60 x 20" 30
    e2e_send_keys -l cd
    e2e_send_keys Enter
    sleep 1
    e2e_tmux resize-window -t e2e -x 80 -y 25 || e2e_fail "tmux could not resize the window"
    fault_wait_for_row 15 "ab"
    e2e_shows "Corvo needs a terminal" && e2e_fail "the notice stayed after the terminal grew"
    e2e_send_keys -l ef
    fault_wait_for_row 15 "abef"
    e2e_send_keys Enter
    e2e_wait_for_text "Whats your REAL name?" 60
    e2e_send_keys -l Ed
    fault_wait_for_row 16 "Ed"
    kill -s TERM "$(e2e_pid)" || e2e_fail "kill failed"
    fault_expect_status 143
    fault_expect_file "${title}abef\\r\\r\\nEd"
}

paste_block() {
    local alphabet=abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 text="" i
    for i in $(seq 50); do text+=$alphabet; done  # 3,100 characters, no line ends
    fault_start "pasted block" "$corvo"
    fault_to_first_answer
    e2e_tmux set-buffer -b block -- "$text" || e2e_fail "tmux could not set the buffer"
    e2e_tmux paste-buffer -b block -t e2e || e2e_fail "tmux could not paste"
    fault_expect_status 0 240
    # Each answer is the next 62 pasted characters and a line end.
    local labels=("User Handle - " "" 'Age - \r\n' "City/State - " "Voice # - " "Modeming - "
        "Drawing for - " "Draws - " "Affils - " "Self Rating - " 'Comments - \r\n' "" "" "" "")
    local expected='Corvo Artist Application\r\n' answer=0
    for label in "${labels[@]}"; do
        expected+="$label${text:$((answer * 62)):62}"'\r\n'
        answer=$((answer + 1))
    done
    fault_expect_file "$expected"
    fault_expect_pane_as_before
}

bad_bytes() {
    fault_start "bad bytes" "$corvo"
    fault_to_first_answer
    # a, a stray 0xFF, b, a lead byte cut short by c, d after a lone continuation byte; e to i
    # around an unknown function key, a private mode switch, an unknown SS3 key, an unknown
    # Linux console key and an overlong parameter run; then a valid é (code page 437: 130).
    local hex="61 ff 62 c3 63 80 64"
    hex+=" 1b 5b 39 39 7e 65 1b 5b 3f 31 30 34 39 68 66 1b 4f 35 58 67 1b 5b 5b 5a 68"
    hex+=" 1b 5b$(printf ' 31%.0s' $(seq 24)) 7e 69 c3 a9"
    # shellcheck disable=SC2086
    e2e_send_keys -H $hex
    fault_wait_for_row 15 "abcdefghié"
    # A character cut off by a pause: dropped once the pause passes, j still recorded.
    e2e_send_keys -H e2 82
    sleep 1
    e2e_send_keys -l j
    e2e_send_keys Enter
    e2e_wait_for_text "Whats your REAL name?" 60
    kill -s TERM "$(e2e_pid)" || e2e_fail "kill failed"
    fault_expect_status 143
    fault_expect_file "${title}abcdefghi\\202j\\r\\r\\n"
}

e2e_setup
case "${2:-}" in
    resize) resize_mid_answer ;;
    paste) paste_block ;;
    bad_bytes) bad_bytes ;;
    *) echo "usage: $0 CORVO resize|paste|bad_bytes" >&2; exit 2 ;;
esac
echo "PASS"
