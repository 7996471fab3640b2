#!/usr/bin/env bash
# Signals sent by kill end the program with 128 + the signal number and give the terminal back,
# a crash signal as well (the shell reports the death by the signal as 128 + its number); the
# Ctrl-C key does not end it.
set -u
corvo=$(readlink -f "$1")
. "$(dirname "$0")/harness.sh"

# Runs the program to its menu, sends the signal, and checks the exit status and the screen.
run_with_signal() {
    local name=$1 number=$2
    e2e_setup
    local marker="corvo end-to-end: before SIG$name"
    e2e_start "$marker" "$corvo"
    e2e_wait_for_text "$marker" 30
    local before
    before=$(e2e_capture)
    e2e_go
    e2e_wait_for_text "Select an output device" 60
    e2e_send_keys p
    sleep 2
    e2e_send_keys C-c
    sleep 2
    e2e_exited && e2e_fail "SIG$name: the program ended before the signal (Ctrl-C must not end it)"
    kill -s "$name" "$(e2e_pid)" || e2e_fail "SIG$name: kill failed"
    local status
    status=$(e2e_wait_for_exit 60)
    [ "$status" = $((128 + number)) ] || e2e_fail "SIG$name: exit status $status, expected $((128 + number))"
    [ "$(e2e_capture)" = "$before" ] || e2e_fail "SIG$name: the terminal was not given back"
    e2e_cleanup
    trap - EXIT
}

run_with_signal TERM 15
run_with_signal INT 2
run_with_signal HUP 1
run_with_signal SEGV 11
echo "PASS"
