# Shared steps of the fault runs: the e2e harness, a run started in a pane whose text is kept
# for comparison, the way to the menu and to the first answer, and checks of the exit status,
# the pane and the answer file. Source it after setting corvo to the binary's path.
. "$(dirname "${BASH_SOURCE[0]}")/../e2e/harness.sh"

RUN_DIR=""
BEFORE=""
MARKER=""
SETTINGS_BEFORE=""

# fault_start NAME COMMAND...: a fresh pane that runs COMMAND in the run folder; BEFORE holds
# the pane as it was before the program started and SETTINGS_BEFORE its terminal's settings
# (stty -g). e2e_setup must have run.
fault_start() {
    MARKER="corvo fault run: $1"
    shift
    RUN_DIR="$E2E_DIR/run"
    e2e_start "$MARKER" "$@"
    e2e_wait_for_text "$MARKER" 30
    BEFORE=$(e2e_capture)
    SETTINGS_BEFORE=$(stty -g -F "$(e2e_tmux display-message -p -t e2e '#{pane_tty}')")
    e2e_go
}

fault_to_menu() {
    e2e_wait_for_text "Select an output device" 60
    e2e_send_keys "${1:-p}"
    e2e_wait_for_text "APPLY AS ARTIST" 60
}

# To the Artist's first answer: the handle question typed out and its label recorded.
fault_to_first_answer() {
    fault_to_menu
    e2e_send_keys Enter
    e2e_wait_for_text "Whats your handle?" 60
}

# fault_wait_for_row ROW TEXT: waits until the pane's row (1-based) shows TEXT.
fault_wait_for_row() {
    local row=$1 text=$2 deadline=$((SECONDS + 30))
    while ! e2e_capture | sed -n "${row}p" | grep -qF -- "$text"; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "row $row never showed: $text"
        sleep 0.2
    done
}

fault_expect_status() {
    local status
    status=$(e2e_wait_for_exit "${2:-60}")
    [ "$status" = "$1" ] || e2e_fail "exit status $status, expected $1"
}

# The program's last bytes can still be on their way through tmux when its exit is seen: the pane
# is given a few seconds to show them.
fault_expect_pane_as_before() {
    local deadline=$((SECONDS + 5))
    while [ "$(e2e_capture)" != "$BEFORE" ]; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the pane does not show what it showed before"
        sleep 0.1
    done
}

# The pane's terminal has the settings it had before the program started: nothing left raw.
fault_expect_settings_as_before() {
    local tty
    tty=$(e2e_tmux display-message -p -t e2e '#{pane_tty}')
    [ "$(stty -g -F "$tty")" = "$SETTINGS_BEFORE" ] ||
        e2e_fail "the terminal's settings changed: $(stty -a -F "$tty" | tr '\n' ' ')"
}

# The pane's lines that are not blank, lines longer than the pane joined.
fault_shown_lines() { e2e_tmux capture-pane -p -J -t e2e | sed 's/ *$//' | grep -v '^$'; }

# fault_expect_pane_with_notes LINE...: the pane shows what it showed before (its first line,
# the rest blank) and below it exactly these lines, which the program wrote on standard error
# after it gave the terminal back.
fault_expect_pane_with_notes() {
    [ "$(printf '%s\n' "$BEFORE" | grep -v '^$')" = "$MARKER" ] ||
        e2e_fail "the pane held more than the marker before the run"
    local expected
    expected=$(printf '%s\n' "$MARKER" "$@")
    [ "$(fault_shown_lines)" = "$expected" ] || e2e_fail "the pane does not show the marker and:
$expected"
}

# fault_expect_one_note PREFIX: as above with one line, which starts with PREFIX.
fault_expect_one_note() {
    local shown
    shown=$(fault_shown_lines)
    [ "$(printf '%s\n' "$shown" | sed -n 1p)" = "$MARKER" ] || e2e_fail "the pane lost its first line"
    [ "$(printf '%s\n' "$shown" | wc -l)" = 2 ] || e2e_fail "the pane does not show one note"
    case "$(printf '%s\n' "$shown" | sed -n 2p)" in
        "$1"*) ;;
        *) e2e_fail "the note below the first line does not start with: $1" ;;
    esac
}

# fault_expect_file BYTES: the answer file holds exactly BYTES (given with printf escapes).
fault_expect_file() {
    printf "$1" >"$E2E_DIR/expected.app"
    [ -f "$RUN_DIR/vododara.app" ] || e2e_fail "no answer file"
    cmp "$E2E_DIR/expected.app" "$RUN_DIR/vododara.app" >&2 ||
        e2e_fail "the answer file differs: $(od -c "$RUN_DIR/vododara.app" | head -20)"
}

# Ends one run inside a script that makes several.
fault_end_run() {
    e2e_cleanup
    trap - EXIT
}
