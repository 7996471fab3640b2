#!/usr/bin/env bash
# Keys that terminals send in more than one byte, or in a byte with a second meaning.
#   alt_menu:   Alt+x, Alt+1, Alt+Enter, Alt+Backspace, Alt+Tab, Alt+Esc and Alt+] on the menu
#               (Esc and the key in one burst): the menu ignores them and is still there a
#               second later; Esc then leaves with 0.
#   alt_answer: Alt+x, Alt+1, Alt+Backspace, Alt+Tab and Alt+Enter in an answer are recorded as
#               0 and the scan code (45, 120, 14, 165, 28); Alt+Enter does not end the answer.
#   version_paste: the tmux version reply (a DCS string) pasted at the device prompt chooses
#               nothing: the prompt is still there a second later, and p then chooses.
#   ctrl_j:     Ctrl-J (LF) in an answer is recorded as 10, moves the echo a row down and does
#               not end the answer; Enter does.
#   modified_answer: Shift-F1, Ctrl-Left and Alt-Up in an answer are recorded as the PC's codes
#               (0 84, 0 115, 0 152), not as the plain keys.
#   ctrl_right_menu: Ctrl+Right on the menu leaves the highlight on the Artist: Enter then
#               starts the Artist's questionnaire.
#   menu_paste: 100 Rights pasted on the menu, then Esc: the menu keeps a keyboard buffer's
#               15 keys, so it handles the Esc within 3 s, not after 100 frames.
# The answer runs end with SIGTERM, which writes out every recorded byte.
# Usage: keys.sh CORVO alt_menu|alt_answer|version_paste|ctrl_j|modified_answer|ctrl_right_menu|menu_paste
set -u
corvo=$(readlink -f "$1")
. "$(dirname "$0")/lib.sh"

title='Corvo Artist Application\r\nUser Handle - '

alt_on_the_menu() {
    fault_start "Alt keys on the menu" "$corvo"
    fault_to_menu
    e2e_send_keys M-x
    e2e_send_keys M-1
    e2e_send_keys M-Enter
    e2e_send_keys M-BSpace
    e2e_send_keys M-Tab
    e2e_send_keys M-Escape
    e2e_send_keys M-]
    sleep 1
    e2e_exited && e2e_fail "an Alt key left the menu"
    e2e_shows "APPLY AS ARTIST" || e2e_fail "the menu went away"
    e2e_send_keys Escape
    fault_expect_status 0
    fault_expect_pane_as_before
}

alt_in_an_answer() {
    fault_start "Alt keys in an answer" "$corvo"
    fault_to_first_answer
    e2e_send_keys -l a
    e2e_send_keys M-x
    e2e_send_keys M-1
    e2e_send_keys M-BSpace
    e2e_send_keys M-Tab
    e2e_send_keys M-Enter
    e2e_send_keys -l b
    fault_wait_for_row 15 "b"
    sleep 1
    e2e_shows "Whats your REAL name?" && e2e_fail "Alt+Enter ended the answer"
    e2e_send_keys Enter
    e2e_wait_for_text "Whats your REAL name?" 60
    kill -s TERM "$(e2e_pid)" || e2e_fail "kill failed"
    fault_expect_status 143
    fault_expect_file "${title}a\\000-\\000x\\000\\016\\000\\245\\000\\034b\\r\\r\\n"
}

pasted_version_at_the_device_prompt() {
    fault_start "The version reply pasted at the device prompt" "$corvo"
    e2e_wait_for_text "Select an output device" 60
    # ESC P > | tmux 3.3a ESC \
    e2e_send_keys -H 1b 50 3e 7c 74 6d 75 78 20 33 2e 33 61 1b 5c
    sleep 1
    e2e_exited && e2e_fail "the paste ended the program"
    e2e_shows "Select an output device" || e2e_fail "the paste chose a device"
    e2e_send_keys p
    e2e_wait_for_text "APPLY AS ARTIST" 60
    e2e_send_keys Escape
    fault_expect_status 0
    fault_expect_pane_as_before
}

ctrl_j_in_an_answer() {
    fault_start "Ctrl-J in an answer" "$corvo"
    fault_to_first_answer
    e2e_send_keys -l c
    e2e_send_keys C-j
    e2e_send_keys -l d
    fault_wait_for_row 16 "d"
    sleep 1
    e2e_shows "Whats your REAL name?" && e2e_fail "Ctrl-J ended the answer"
    e2e_send_keys Enter
    e2e_wait_for_text "Whats your REAL name?" 60
    kill -s TERM "$(e2e_pid)" || e2e_fail "kill failed"
    fault_expect_status 143
    fault_expect_file "${title}c\\nd\\r\\r\\n"
}

modified_keys_in_an_answer() {
    fault_start "Modified keys in an answer" "$corvo"
    fault_to_first_answer
    e2e_send_keys -l a
    e2e_send_keys S-F1
    e2e_send_keys C-Left
    e2e_send_keys M-Up
    e2e_send_keys -l b
    e2e_send_keys Enter
    e2e_wait_for_text "Whats your REAL name?" 60
    kill -s TERM "$(e2e_pid)" || e2e_fail "kill failed"
    fault_expect_status 143
    fault_expect_file "${title}a\\000\\124\\000\\163\\000\\230b\\r\\r\\n"
}

ctrl_right_on_the_menu() {
    fault_start "Ctrl+Right on the menu" "$corvo"
    fault_to_menu
    e2e_send_keys C-Right
    sleep 1
    e2e_send_keys Enter
    e2e_wait_for_text "Whats your handle?" 60
    e2e_send_keys -l z
    fault_wait_for_row 15 "z"
    kill -s TERM "$(e2e_pid)" || e2e_fail "kill failed"
    fault_expect_status 143
    fault_expect_file "${title}z"
}

pasted_rights_on_the_menu() {
    fault_start "100 Rights pasted on the menu" "$corvo"
    fault_to_menu
    fault_wait_for_row 2 "Corvo"  # the menu runs: its fade-in is over and the credits scroll
    local rights=() i
    for i in $(seq 100); do rights+=(Right); done
    e2e_send_keys "${rights[@]}"
    sleep 0.3
    e2e_send_keys Escape
    # The Esc is handled within 3 s; the music's fade and the palette's take 2 s more before
    # the menu's text goes. Without the bound the 100 Rights alone take 8 s.
    local deadline=$((SECONDS + 5))
    while e2e_shows "APPLY AS ARTIST"; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the menu still shows 5 s after the Esc"
        sleep 0.1
    done
    fault_expect_status 0
    fault_expect_pane_as_before
}

e2e_setup
case "${2:-}" in
    alt_menu) alt_on_the_menu ;;
    alt_answer) alt_in_an_answer ;;
    version_paste) pasted_version_at_the_device_prompt ;;
    ctrl_j) ctrl_j_in_an_answer ;;
    modified_answer) modified_keys_in_an_answer ;;
    ctrl_right_menu) ctrl_right_on_the_menu ;;
    menu_paste) pasted_rights_on_the_menu ;;
    *) echo "usage: $0 CORVO alt_menu|alt_answer|version_paste|ctrl_j|modified_answer|ctrl_right_menu|menu_paste" >&2; exit 2 ;;
esac
echo "PASS"
