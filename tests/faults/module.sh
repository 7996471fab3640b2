#!/usr/bin/env bash
# A bad module file in the run folder only silences the program: with the PC Speaker chosen
# (over SDL's dummy output) the run reaches the menu and ends normally, and once the terminal is
# given back one line on standard error says why there was no music. The line each status writes
# below the prompt (empty, or "Insufficient memory for sound!" for a file over the player's 4 MiB
# limit) is covered by the title before the display is next shown, so it is pinned on the test
# console, not here.
# Usage: module.sh CORVO missing|empty|truncated|garbage|oversized
set -u
corvo=$(readlink -f "$1")
module="$(dirname "$0")/../../music/vododara.dat"
. "$(dirname "$0")/lib.sh"

e2e_setup
dat="$E2E_DIR/run/vododara.dat"
note="corvo: no music: vododara.dat is not a module the player can play"
case "${2:-}" in
    missing) note="corvo: no music: vododara.dat not found in $(cd "$E2E_DIR/run" && pwd -P)" ;;
    empty) : >"$dat" ;;
    truncated) head -c "$(($(stat -c %s "$module") / 2))" "$module" >"$dat" ;;
    garbage) head -c 20000 /dev/urandom >"$dat" ;;
    oversized)
        cp "$module" "$dat" && truncate -s 5M "$dat"
        note="corvo: no music: vododara.dat is larger than the player's limit of 4 MiB"
        ;;
    fifo)
        mkfifo "$dat"
        note="corvo: no music: vododara.dat in $(cd "$E2E_DIR/run" && pwd -P) is not a regular file"
        ;;
    *) echo "usage: $0 CORVO missing|empty|truncated|garbage|oversized|fifo" >&2; exit 2 ;;
esac
fault_start "module $2" env SDL_AUDIODRIVER=dummy "$corvo"
e2e_wait_for_text "Select an output device" 60
e2e_send_keys a
e2e_wait_for_text "APPLY AS ARTIST" 60
e2e_send_keys Escape
fault_expect_status 0
fault_expect_one_note "$note"
echo "PASS"
