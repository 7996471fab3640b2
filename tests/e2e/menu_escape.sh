#!/usr/bin/env bash
# Leaving the menu with Esc: the title and the menu come and go, an existing answer file is left
# exactly as it was, the exit code is 0 and the terminal shows what it showed before. The module
# plays over SDL's dummy output, so no note about missing music follows the run.
set -u
corvo=$(readlink -f "$1")
. "$(dirname "$0")/harness.sh"

e2e_setup
printf 'an earlier application\r\n' >"$E2E_DIR/run/vododara.app"
touch -d '2001-02-03 04:05:06' "$E2E_DIR/run/vododara.app"
before_stat=$(stat -c '%s %Y' "$E2E_DIR/run/vododara.app")
cp "$(dirname "$0")/../../music/vododara.dat" "$E2E_DIR/run/" || e2e_fail "no module to copy"

marker="corvo end-to-end: leaving the menu with Esc"
e2e_start "$marker" env SDL_AUDIODRIVER=dummy "$corvo"
e2e_wait_for_text "$marker" 30
before=$(e2e_capture)
e2e_go

e2e_wait_for_text "Select an output device" 60
e2e_send_keys a                       # PC Speaker: the title is shown on this path
e2e_wait_for_text "Application Generator V4.0" 60
e2e_wait_for_text "APPLY AS ARTIST" 60
e2e_send_keys Escape
status=$(e2e_wait_for_exit 60)
[ "$status" = 0 ] || e2e_fail "exit status $status, expected 0"

[ "$(stat -c '%s %Y' "$E2E_DIR/run/vododara.app")" = "$before_stat" ] ||
    e2e_fail "the existing answer file was touched"
[ "$(cat "$E2E_DIR/run/vododara.app")" = "$(printf 'an earlier application\r\n')" ] ||
    e2e_fail "the existing answer file changed"
[ "$(e2e_capture)" = "$before" ] || e2e_fail "the terminal does not show what it showed before"
echo "PASS"
