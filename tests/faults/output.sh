#!/usr/bin/env bash
# Where the program's own output goes when the surroundings are unusual.
#   stdout_file: standard output redirected to a file: the device list and prompt go to the
#                file, the display stays on the terminal, and the run ends normally.
#   no_audio:    SDL pointed at an audio driver that does not exist: the list has no Sound
#                Blaster, the PC Speaker can still be chosen, the run ends normally, and a
#                note on standard error says that the audio output did not open.
#   stdout_blocked: standard output a pipe that is already full and never read: the program
#                waits in its write of the device list, and SIGTERM still ends it at once (143),
#                with the terminal given back.
#   stdout_broken: standard output a pipe whose reader read the device list and went away: the
#                next write (the line end after the choice) ends the program as SIGPIPE would
#                (141), with the terminal given back.
# Usage: output.sh CORVO stdout_file|no_audio|stdout_blocked|stdout_broken
set -u
corvo=$(readlink -f "$1")
. "$(dirname "$0")/lib.sh"

stdout_to_file() {
    # The redirection is made by a shell whose script is fixed; the binary comes in as $0.
    fault_start "standard output to a file" sh -c 'exec "$0" >out.txt' "$corvo"
    local deadline=$((SECONDS + 60))
    until grep -qF "Select an output device : " "$RUN_DIR/out.txt" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "out.txt never got the prompt"
        sleep 0.2
    done
    e2e_shows "Select an output device" && e2e_fail "the prompt showed on the terminal"
    e2e_send_keys p
    e2e_wait_for_text "APPLY AS ARTIST" 60
    e2e_send_keys Escape
    fault_expect_status 0
    fault_expect_pane_as_before
    grep -qF "p.    No sound" "$RUN_DIR/out.txt" || e2e_fail "out.txt lacks the No sound entry"
    grep -qF "a.    PC Speaker" "$RUN_DIR/out.txt" || e2e_fail "out.txt lacks the PC Speaker entry"
    # No sound echoes no letter: the prompt's line is only ended.
    [ "$(tail -c 28 "$RUN_DIR/out.txt" | od -An -c | tr -d ' \n')" = \
      'Selectanoutputdevice:\r\n' ] || e2e_fail "out.txt does not end with the prompt's line"
}

no_audio() {
    cp "$(dirname "$0")/../../music/vododara.dat" "$E2E_DIR/run/" || e2e_fail "no module to copy"
    fault_start "no audio device" env SDL_AUDIODRIVER=corvo-no-such-driver "$corvo"
    e2e_wait_for_text "Select an output device" 60
    e2e_shows "Sound Blaster" && e2e_fail "Sound Blaster listed without an audio device"
    e2e_shows "a.    PC Speaker" || e2e_fail "PC Speaker not listed"
    e2e_send_keys a
    e2e_wait_for_text "APPLY AS ARTIST" 60
    e2e_send_keys Escape
    fault_expect_status 0
    fault_expect_one_note "corvo: no music: the audio output did not open: "
}

stdout_blocked() {
    local pipe="$E2E_DIR/full.pipe" pid
    mkfifo "$pipe"
    exec 3<>"$pipe"                      # held open for reading and writing, never read
    head -c 65536 /dev/zero >&3          # a pipe's whole default capacity: the next write waits
    fault_start "standard output blocked" sh -c 'exec "$0" >"$1"' "$corvo" "$pipe"
    local deadline=$((SECONDS + 30))
    until [ -s "$E2E_DIR/pid" ]; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the program never started"
        sleep 0.2
    done
    pid=$(e2e_pid)
    until grep -q pipe_write "/proc/$pid/wchan" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the program never waited in its write"
        sleep 0.2
    done
    kill -s TERM "$pid" || e2e_fail "kill failed"
    fault_expect_status 143 10
    fault_expect_pane_as_before
    fault_expect_settings_as_before
}

stdout_broken() {
    local pipe="$E2E_DIR/broken.pipe"
    mkfifo "$pipe"
    # The reader takes what the first write brings and goes, leaving a mark that it went.
    fault_start "standard output to a reader that went away" \
        sh -c '{ head -c 1 <"$1" >/dev/null; : >"$1.gone"; } & exec "$0" >"$1"' "$corvo" "$pipe"
    local deadline=$((SECONDS + 30))
    until [ -e "$pipe.gone" ]; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the reader never went away"
        sleep 0.2
    done
    sleep 0.5
    e2e_send_keys p
    fault_expect_status 141 30
    fault_expect_pane_as_before
    fault_expect_settings_as_before
}

e2e_setup
case "${2:-}" in
    stdout_file) stdout_to_file ;;
    no_audio) no_audio ;;
    stdout_blocked) stdout_blocked ;;
    stdout_broken) stdout_broken ;;
    *) echo "usage: $0 CORVO stdout_file|no_audio|stdout_blocked|stdout_broken" >&2; exit 2 ;;
esac
echo "PASS"
