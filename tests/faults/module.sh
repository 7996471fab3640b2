#!/usr/bin/env bash
# A bad module file in the run folder only silences the program: with the PC Speaker chosen
# (over SDL's dummy output) the run reaches the menu and ends normally, and once the terminal is
# given back one line on standard error says why there was no music. The line each status writes
# below the prompt (empty, or "Insufficient memory for sound!" for a file over the player's 4 MiB
# limit) is covered by the title before the display is next shown, so it is pinned on the test
# console, not here. The run uses a copy of the binary in a folder of its own (with its loaded
# part, which holds the player), so that no module of the build tree or an install is found in
# its place.
# Usage: module.sh CORVO missing|empty|truncated|garbage|oversized|fifo INSTALL_DATA_FOLDER
set -u
module="$(dirname "$0")/../../music/vododara.dat"
. "$(dirname "$0")/lib.sh"

if [ -e "${3:?the install data folder}/vododara.dat" ]; then
    echo "a module is installed in $3: the program would play it; skipped"
    exit 77
fi
e2e_setup
mkdir "$E2E_DIR/bin"
cp "$1" "$E2E_DIR/bin/corvo" || e2e_fail "cannot copy $1"
cp "$(dirname "$1")/corvo-sdl.so" "$E2E_DIR/bin/" || e2e_fail "cannot copy the part beside $1"
corvo="$E2E_DIR/bin/corvo"
dat="$E2E_DIR/run/vododara.dat"
shown="$(cd "$E2E_DIR/run" && pwd -P)/vododara.dat"
note="corvo: no music: $shown is not a module the player can play"
case "${2:-}" in
    missing) note="corvo: no music: vododara.dat not found; looked in ./vododara.dat, " ;;
    empty) : >"$dat" ;;
    truncated) head -c "$(($(stat -c %s "$module") / 2))" "$module" >"$dat" ;;
    garbage) head -c 20000 /dev/urandom >"$dat" ;;
    oversized)
        cp "$module" "$dat" && truncate -s 5M "$dat"
        note="corvo: no music: $shown is larger than the player's limit of 4 MiB"
        ;;
    fifo)
        mkfifo "$dat"
        note="corvo: no music: $shown is not a regular file"
        ;;
    *) echo "usage: $0 CORVO missing|empty|truncated|garbage|oversized|fifo FOLDER" >&2; exit 2 ;;
esac
fault_start "module $2" env SDL_AUDIODRIVER=dummy "$corvo"
e2e_wait_for_text "Select an output device" 60
e2e_send_keys a
e2e_wait_for_text "APPLY AS ARTIST" 60
e2e_send_keys Escape
fault_expect_status 0
fault_expect_one_note "$note"
echo "PASS"
