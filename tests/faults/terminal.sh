#!/usr/bin/env bash
# The terminal itself: one that cannot address the cursor (TERM=dumb) is refused with one line
# before anything of it is taken; a stop (SIGTSTP) gives the shell's settings and screen back
# while stopped, and the continue (SIGCONT) takes the terminal again and draws the whole screen.
# Usage: terminal.sh CORVO dumb|stop_continue
set -u
corvo=$(readlink -f "$1")
. "$(dirname "$0")/lib.sh"

# The pane's terminal settings now, as stty -a gives them.
pane_settings() { stty -a -F "$(e2e_tmux display-message -p -t e2e '#{pane_tty}')"; }

# wait_for_pane_as_before SECS: waits until the pane shows what it showed before the start.
wait_for_pane_as_before() {
    local deadline=$((SECONDS + $1))
    while [ "$(e2e_capture)" != "$BEFORE" ]; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the pane never showed what it showed before"
        sleep 0.2
    done
}

# wait_for_settings_as_before SECS: waits until the pane's settings are the shell's again (the
# stop writes the screen back first, then the settings).
wait_for_settings_as_before() {
    local deadline=$((SECONDS + $1)) tty
    tty=$(e2e_tmux display-message -p -t e2e '#{pane_tty}')
    while [ "$(stty -g -F "$tty")" != "$SETTINGS_BEFORE" ]; do
        [ "$SECONDS" -lt "$deadline" ] || break
        sleep 0.1
    done
}

e2e_setup
case "${2:-}" in
    dumb)
        fault_start "TERM=dumb" env TERM=dumb "$corvo"
        fault_expect_status 1 20
        fault_expect_pane_with_notes \
            "corvo: this terminal (TERM=dumb) cannot show the display; try --window"
        fault_expect_settings_as_before
        ;;
    stop_continue)
        fault_start "stop and continue" "$corvo"
        fault_to_menu
        kill -s TSTP "$(e2e_pid)" || e2e_fail "kill -s TSTP failed"
        wait_for_pane_as_before 20
        wait_for_settings_as_before 20
        fault_expect_settings_as_before
        e2e_exited && e2e_fail "the program ended on the stop"
        kill -s CONT "$(e2e_pid)" || e2e_fail "kill -s CONT failed"
        # The menu's fixed lines are drawn only by a whole redraw.
        e2e_wait_for_text "APPLY AS ARTIST" 20
        pane_settings | grep -qw -- -icanon || e2e_fail "the terminal is not raw after the continue"
        kill -s TERM "$(e2e_pid)" || e2e_fail "kill -s TERM failed"
        fault_expect_status 143
        fault_expect_pane_as_before
        fault_expect_settings_as_before
        ;;
    *)
        echo "usage: $0 CORVO dumb|stop_continue" >&2
        exit 2
        ;;
esac
echo "PASS"
