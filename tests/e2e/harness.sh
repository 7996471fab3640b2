# End-to-end harness: runs a program in an 80 x 25 tmux pane of a private tmux server, in its
# own empty temporary folder, drives it with keys and reads the pane. Source it from a test
# script, call e2e_setup first; the server and the folder go away when the script ends.
#
#   e2e_setup                      temporary folder with the private server's socket, cleanup on exit
#   e2e_start LINE COMMAND...      a pane that prints LINE, waits for e2e_go, then runs COMMAND
#   e2e_go                         lets the pane run the command
#   e2e_wait_for_text TEXT SECS    waits until the pane shows TEXT; fails after SECS
#   e2e_shows TEXT                 true when the pane shows TEXT now
#   e2e_send_keys KEY...           tmux send-keys to the pane
#   e2e_capture                    prints the pane's text
#   e2e_cursor                     prints the pane's cursor position as column,row (0-based)
#   e2e_pid                        prints the running command's process id
#   e2e_exited                     true once the command has ended
#   e2e_wait_for_exit SECS         waits for the command's end and prints its exit status
#   e2e_fail MESSAGE               reports the failure with the pane's text and exits 1

e2e_setup() {
    if ! command -v tmux >/dev/null 2>&1; then
        echo "tmux is not installed: skipped"
        exit 77
    fi
    E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/corvo-e2e.XXXXXX") || exit 1
    mkdir "$E2E_DIR/run"
    trap e2e_cleanup EXIT
    # The status line off, so the pane is the whole 80 x 25 window; the pane kept after its end.
    cat >"$E2E_DIR/tmux.conf" <<'CONF'
set -g status off
set -g remain-on-exit on
set -g default-size 80x25
set -g history-limit 0
CONF
}

e2e_cleanup() {
    e2e_tmux kill-server >/dev/null 2>&1
    rm -rf "$E2E_DIR"
}

e2e_tmux() {
    # The server's socket lives in the test's folder: private, and gone with the folder.
    env -u TMUX tmux -S "$E2E_DIR/tmux.sock" -f "$E2E_DIR/tmux.conf" "$@"
}

e2e_start() {
    local line=$1
    shift
    # The command's words are passed as arguments of the pane's shell, never spliced into code.
    cat >"$E2E_DIR/pane.sh" <<'PANE'
dir=$1
line=$2
shift 2
cd "$dir/run" || exit 1
printf '%s\n' "$line"
while [ ! -e "$dir/go" ]; do sleep 0.1; done
# The command runs under the pid written here, so a test can signal it. It keeps the pane as its
# standard error; this shell's own notes (a child's death by a signal) stay off the pane.
exec 3>&2 2>/dev/null
sh -c 'echo "$$" >"$1/pid"; shift; exec "$@" 2>&3 3>&-' sh "$dir" "$@"
echo "$?" >"$dir/status.tmp" && mv "$dir/status.tmp" "$dir/status"
exec sleep 100000
PANE
    e2e_tmux new-session -d -s e2e -x 80 -y 25 sh "$E2E_DIR/pane.sh" "$E2E_DIR" "$line" "$@" ||
        e2e_fail "tmux could not start a session"
}

e2e_go() { touch "$E2E_DIR/go"; }

e2e_capture() { e2e_tmux capture-pane -p -t e2e; }

e2e_cursor() { e2e_tmux display-message -p -t e2e '#{cursor_x},#{cursor_y}'; }

e2e_shows() { e2e_capture | grep -qF -- "$1"; }

e2e_wait_for_text() {
    local text=$1 deadline=$((SECONDS + $2))
    while ! e2e_shows "$text"; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the pane never showed: $text"
        sleep 0.2
    done
}

e2e_send_keys() { e2e_tmux send-keys -t e2e "$@"; }

e2e_pid() { cat "$E2E_DIR/pid"; }

e2e_exited() { [ -e "$E2E_DIR/status" ]; }

e2e_wait_for_exit() {
    local deadline=$((SECONDS + $1))
    while ! e2e_exited; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the program did not end within $1 s"
        sleep 0.2
    done
    cat "$E2E_DIR/status"
}

e2e_fail() {
    echo "FAIL: $1"
    echo "---- pane ----"
    e2e_capture 2>/dev/null
    echo "--------------"
    exit 1
}
