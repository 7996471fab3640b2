#!/usr/bin/env bash
# Runs that meet an earlier application or another copy in the same folder.
#   kept:   vododara.app holds an earlier application (every byte value) and vododara.app.~1~
#           exists: choosing a role moves the application to vododara.app.~2~ byte for byte,
#           leaves ~1~ alone, starts a new file (the title, the label and a key typed before a
#           SIGTERM), and a note after the run says where it went.
#   second: a second copy started in the same folder (its own terminal) while the first is in
#           its questionnaire ends at its Enter with 107; the first goes on and its file is the
#           same as a run alone, and nothing was renamed aside.
#   readonly: the earlier vododara.app is read-only (mode 0444) in a writable folder: it is
#           kept aside as vododara.app.~1~ byte for byte and the run goes on. Under root, which
#           may write any file, the program runs as an unprivileged user that owns the folder.
# Usage: copies.sh CORVO kept|second|readonly
set -u
corvo=$(readlink -f "$1")
. "$(dirname "$0")/lib.sh"

enter='\r\r\n'
artist_all_enter="Corvo Artist Application\\r\\nUser Handle - $enter$enter"
artist_all_enter+="Age - \\r\\n${enter}City/State - ${enter}Voice # - ${enter}Modeming - $enter"
artist_all_enter+="Drawing for - ${enter}Draws - ${enter}Affils - ${enter}Self Rating - $enter"
artist_all_enter+="Comments - \\r\\n$enter$enter$enter$enter$enter"

# An earlier application holding every byte value, in the run folder and in earlier.app.
make_earlier_application() {
    local byte
    for byte in $(seq 0 255); do printf "\\$(printf '%03o' "$byte")"; done >"$E2E_DIR/earlier.app"
    cp "$E2E_DIR/earlier.app" "$E2E_DIR/run/vododara.app"
}

# kept_aside_at NUMBER: to the handle, `z` typed and seen, SIGTERM; the earlier application is
# vododara.app.~NUMBER~ byte for byte, the note says so and the new file holds the title, the
# label and `z`.
kept_aside_at() {
    fault_to_first_answer
    e2e_send_keys -l z
    fault_wait_for_row 15 "z"
    kill -s TERM "$(e2e_pid)" || e2e_fail "kill failed"
    fault_expect_status 143
    fault_expect_pane_with_notes "corvo: the earlier vododara.app was kept as vododara.app.~$1~"
    cmp "$E2E_DIR/earlier.app" "$RUN_DIR/vododara.app.~$1~" >&2 ||
        e2e_fail "vododara.app.~$1~ is not the earlier application byte for byte"
    fault_expect_file 'Corvo Artist Application\r\nUser Handle - z'
}

kept() {
    make_earlier_application
    printf 'older still\r\n' >"$E2E_DIR/run/vododara.app.~1~"
    fault_start "an earlier application" "$corvo"
    kept_aside_at 2
    [ "$(cat "$RUN_DIR/vododara.app.~1~")" = "$(printf 'older still\r\n')" ] ||
        e2e_fail "vododara.app.~1~ changed"
}

kept_read_only() {
    make_earlier_application
    chmod 0444 "$E2E_DIR/run/vododara.app"
    local run=("$corvo")
    if [ "$(id -u)" = 0 ]; then
        command -v setpriv >/dev/null 2>&1 || { echo "no setpriv to leave root: skipped"; exit 77; }
        chmod 0711 "$E2E_DIR"
        chown 65534:65534 "$E2E_DIR/run" "$E2E_DIR/run/vododara.app"
        run=(setpriv --reuid=65534 --regid=65534 --clear-groups -- "$corvo")
    fi
    fault_start "a read-only earlier application" "${run[@]}"
    kept_aside_at 1
}

# second_capture: the second copy's pane.
second_capture() { e2e_tmux capture-pane -p -t second; }

second_copy() {
    fault_start "the first copy" "$corvo"
    fault_to_first_answer
    # The second copy in a terminal of its own, in the same folder; its words are arguments.
    e2e_tmux new-session -d -s second -x 80 -y 25 sh -c \
        'cd "$1" || exit 1; "$2"; echo "$?" >"$3.tmp" && mv "$3.tmp" "$3"; exec sleep 100000' \
        sh "$RUN_DIR" "$corvo" "$E2E_DIR/second.status" || e2e_fail "no second session"
    local deadline=$((SECONDS + 60))
    until second_capture | grep -qF "Select an output device"; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the second copy never asked for a device"
        sleep 0.2
    done
    e2e_send_keys -t second p
    until second_capture | grep -qF "APPLY AS ARTIST"; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the second copy never showed the menu"
        sleep 0.2
    done
    e2e_send_keys -t second Enter
    until [ -e "$E2E_DIR/second.status" ]; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the second copy did not end"
        sleep 0.2
    done
    [ "$(cat "$E2E_DIR/second.status")" = 107 ] ||
        e2e_fail "the second copy ended with $(cat "$E2E_DIR/second.status"), expected 107"
    second_capture | grep -qE "^Runtime error 107 at [0-9A-F]{4}:[0-9A-F]{4}\.$" ||
        e2e_fail "the second copy did not say Runtime error 107"
    e2e_exited && e2e_fail "the first copy ended"
    for _ in $(seq 15); do e2e_send_keys Enter; done
    fault_expect_status 0 240
    fault_expect_file "$artist_all_enter"
    [ -z "$(find "$RUN_DIR" -name 'vododara.app.~*')" ] || e2e_fail "a file was renamed aside"
}

e2e_setup
case "${2:-}" in
    kept) kept ;;
    second) second_copy ;;
    readonly) kept_read_only ;;
    *) echo "usage: $0 CORVO kept|second|readonly" >&2; exit 2 ;;
esac
echo "PASS"
