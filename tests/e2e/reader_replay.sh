#!/usr/bin/env bash
# corvo-read --replay in a real terminal: the questionnaire screen comes up with the first question,
# the first answer is typed again under it, a key skips to the next answer, Esc ends with exit 0
# and the terminal shows what it showed before.
set -u
reader=$(readlink -f "$1")
application=$(readlink -f "$2")
. "$(dirname "$0")/harness.sh"

e2e_setup
marker="corvo end-to-end: the reader's replay"
e2e_start "$marker" "$reader" --replay "$application"
e2e_wait_for_text "$marker" 30
before=$(e2e_capture)
e2e_go

e2e_wait_for_text "Whats your handle?" 30
e2e_wait_for_text "raven" 30
e2e_shows "Whats your REAL name?" && e2e_fail "the second question came before the first answer"
e2e_send_keys Space
e2e_wait_for_text "Whats your REAL name?" 30
e2e_wait_for_text "Ada Quill" 30
e2e_send_keys Escape
status=$(e2e_wait_for_exit 30)
[ "$status" = 0 ] || e2e_fail "exit status $status, expected 0"
[ "$(e2e_capture)" = "$before" ] || e2e_fail "the terminal does not show what it showed before"
echo "PASS"
