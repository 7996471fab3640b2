#!/usr/bin/env bash
# corvo's loaded part missing, unloadable or of another build: a copy of the binary in a folder
# of its own asks for its versions (which come from the part) with no terminal, and each time
# says one line on standard error and exits with 1, nothing on standard output. Then, in a tmux
# pane, the copy without its part reaches the device probe: the terminal is given back as it
# was, the line follows it, and the exit status is 1. The real part beside the copy serves.
# Usage: part_failures.sh CORVO FAKE_LAYOUT FAKE_VERSION FAKE_NONE VERSION PART_FROM_EXECUTABLE
set -u
corvo=$(readlink -f "$1")
part=$(dirname "$corvo")/corvo-sdl.so
fake_layout=$(readlink -f "$2")
fake_version=$(readlink -f "$3")
fake_none=$(readlink -f "$4")
version=$5
from_executable=$6
. "$(dirname "$0")/../e2e/harness.sh"
e2e_setup
copy=$(readlink -f "$E2E_DIR")/bin
mkdir "$copy"
cp "$corvo" "$copy/corvo"
failures=0
prefix="corvo: cannot load the window and sound library: "

# check NAME EXPECTED_LINE: --version with the copy's folder as it stands; the line may end in a
# pattern (the loader's own reason is the system's wording).
check() {
    (cd "$E2E_DIR/run" && setsid -w "$copy/corvo" --version </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/err")
    local status=$?
    if [ "$status" != 1 ] || [ -s "$E2E_DIR/out" ] || [ "$(wc -l <"$E2E_DIR/err")" != 1 ] ||
        [[ "$(cat "$E2E_DIR/err")" != $2 ]]; then
        echo "FAIL: $1: exit status $status, expected 1 and one line: $2"
        echo "---- stdout ----"; cat "$E2E_DIR/out"
        echo "---- stderr ----"; cat "$E2E_DIR/err"
        failures=$((failures + 1))
    fi
}

installed=$(readlink -m "$copy/$from_executable/corvo-sdl.so")
check missing "${prefix}not found (looked for $copy/corvo-sdl.so, $installed)"
printf 'not a shared object, and longer than the header of one would be: sixty-four bytes\n' \
    >"$copy/corvo-sdl.so"
check unloadable "$prefix$copy/corvo-sdl.so: ?*"
cp "$fake_none" "$copy/corvo-sdl.so"
check no_table "$prefix$copy/corvo-sdl.so has no corvo_sdl_entry"
cp "$fake_layout" "$copy/corvo-sdl.so"
check other_layout "$prefix$copy/corvo-sdl.so belongs to another build of corvo (its table is of layout 2, this corvo's of layout 1)"
cp "$fake_version" "$copy/corvo-sdl.so"
check other_version "$prefix$copy/corvo-sdl.so belongs to another build of corvo (corvo 0.0.0-another, this is corvo $version)"

# The real part beside the copy: the versions come from it.
cp "$part" "$copy/corvo-sdl.so"
(cd "$E2E_DIR/run" && setsid -w "$copy/corvo" --version </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/err") ||
    { echo "FAIL: the copy with the real part beside it: exit status $?"; failures=$((failures + 1)); }
grep -q '^SDL 2\.' "$E2E_DIR/out" || { echo "FAIL: no SDL version from the real part"; failures=$((failures + 1)); }

# In the terminal: the program starts without its part and stops at the device probe.
rm "$copy/corvo-sdl.so"
marker="corvo end-to-end: the screen before the run"
e2e_start "$marker" "$copy/corvo"
e2e_wait_for_text "$marker" 30
before=$(e2e_capture)
e2e_go
status=$(e2e_wait_for_exit 60)
[ "$status" = 1 ] || e2e_fail "without its part: exit status $status, expected 1"
# The line is longer than the pane is wide: its wrapped rows are joined.
after=$(e2e_tmux capture-pane -p -J -t e2e)
expected=$(printf '%s\n%s' "$marker" "${prefix}not found (looked for $copy/corvo-sdl.so, $installed)")
[ "$(printf '%s\n' "$after" | sed -e '/^$/d')" = "$expected" ] ||
    e2e_fail "the pane does not show the screen before the run and then the one line"
[ "$(printf '%s\n' "$before" | sed -e '/^$/d')" = "$marker" ] || e2e_fail "the pane showed more than the marker"

[ "$failures" = 0 ] || exit 1
echo "PASS"
