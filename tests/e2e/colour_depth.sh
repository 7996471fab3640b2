#!/usr/bin/env bash
# The colour depth inside tmux: with COLORTERM unset the program asks the terminal, hears that it
# is tmux and draws in 24-bit colour; CORVO_COLOR=256 forces the 256-colour approximation, and
# --color overrides CORVO_COLOR.
set -u
corvo=$(readlink -f "$1")
. "$(dirname "$0")/harness.sh"

# run_with SETTING EXPECTED UNWANTED [OPTION]: the pane's colours show EXPECTED and never
# UNWANTED.
run_with() {
    local setting=$1 expected=$2 unwanted=$3
    shift 3
    e2e_setup
    e2e_start "corvo end-to-end: colour [$setting]" env -u COLORTERM CORVO_COLOR="$setting" \
        "$corvo" "$@"
    e2e_wait_for_text "corvo end-to-end: colour [$setting]" 30
    e2e_go
    e2e_wait_for_text "Select an output device" 60
    local colours
    colours=$(e2e_tmux capture-pane -e -p -t e2e)
    printf '%s\n' "$colours" | grep -qF -- "$expected" ||
        e2e_fail "CORVO_COLOR='$setting': the pane shows no $expected colours"
    printf '%s\n' "$colours" | grep -qF -- "$unwanted" &&
        e2e_fail "CORVO_COLOR='$setting': the pane shows $unwanted colours"
    kill -s TERM "$(e2e_pid)" || e2e_fail "kill failed"
    local status
    status=$(e2e_wait_for_exit 20)
    [ "$status" = 143 ] || e2e_fail "exit status $status after SIGTERM, expected 143"
    e2e_cleanup
    trap - EXIT
}

run_with "" "38;2;" "38;5;"
run_with 256 "38;5;" "38;2;"
run_with 256 "38;2;" "38;5;" --color=24bit
echo "PASS"
