#!/usr/bin/env bash
# The program started with one of its standard descriptors closed (corvo <&-, >&-, 2>&-): it
# runs to the menu and leaves with Esc, exit 0, and gives the terminal back with its settings
# as before. With standard output closed the device list goes nowhere, so the letter is typed
# blind.
# Usage: descriptors.sh CORVO stdin|stdout|stderr
set -u
corvo=$(readlink -f "$1")
. "$(dirname "$0")/lib.sh"

case "${2:-}" in
    stdin) close='exec "$0" <&-' ;;
    stdout) close='exec "$0" >&-' ;;
    stderr) close='exec "$0" 2>&-' ;;
    *) echo "usage: $0 CORVO stdin|stdout|stderr" >&2; exit 2 ;;
esac

e2e_setup
# The closing is made by a shell whose script is fixed; the binary comes in as $0.
fault_start "standard $2 closed" sh -c "$close" "$corvo"
if [ "$2" = stdout ]; then
    sleep 2
    e2e_send_keys p
    e2e_wait_for_text "APPLY AS ARTIST" 60
else
    fault_to_menu
fi
e2e_send_keys Escape
fault_expect_status 0
fault_expect_pane_as_before
fault_expect_settings_as_before
echo "PASS"
