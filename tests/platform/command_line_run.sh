#!/usr/bin/env bash
# The corvo binary's command line as a process with no controlling terminal and no input: help
# and version on standard output with exit 0, a bad option or a stray argument as one line and
# the usage on standard error with exit 2, a failed write of the help with exit 1. A run that
# tried to take the terminal would end with "no controlling terminal" and exit 1 instead.
# Usage: command_line_run.sh CORVO VERSION
set -u
corvo=$(readlink -f "$1")
version_line="corvo (Corvo Application Generator) $2"
dir=$(mktemp -d "${TMPDIR:-/tmp}/corvo-cli.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    echo "---- stdout ----"; cat "$dir/out"
    echo "---- stderr ----"; cat "$dir/err"
    failures=$((failures + 1))
}

# run ARGS...: runs corvo in its own session (no controlling terminal), from an empty folder.
run() {
    (cd "$dir/run" && setsid -w "$corvo" "$@" <"/dev/null" >"$dir/out" 2>"$dir/err")
    status=$?
}

mkdir "$dir/run"
usage_first="Usage: corvo [OPTION]..."

# check NAME STATUS STREAM FIRST_LINE ARGS...: exit status, the stream that holds the output
# (the other one empty), the output's first line.
check() {
    local name=$1 want=$2 stream=$3 first=$4
    shift 4
    run "$@"
    [ "$status" = "$want" ] || { fail "$name: exit status $status, expected $want"; return; }
    local other=err
    [ "$stream" = err ] && other=out
    [ -s "$dir/$other" ] && { fail "$name: std$other is not empty"; return; }
    [ "$(head -n 1 "$dir/$stream")" = "$first" ] ||
        { fail "$name: the first line of std$stream is not: $first"; return; }
    if [ "$stream" = err ]; then
        [ "$(sed -n 2p "$dir/err")" = "$usage_first" ] ||
            fail "$name: the usage does not follow the error line"
    fi
    [ -z "$(ls -A "$dir/run")" ] || fail "$name: the run left files: $(ls -A "$dir/run")"
}

check help 0 out "$usage_first" --help
check help_short 0 out "$usage_first" -h
check version 0 out "$version_line" --version
grep -q '^libopenmpt [0-9]' "$dir/out" || fail "version: no libopenmpt version"
grep -q '^SDL 2\.[0-9]*\.[0-9]*$' "$dir/out" || fail "version: no SDL version"
check version_short 0 out "$version_line" -V
check unknown 2 err "corvo: unrecognized option '--bogus'" --bogus
check unknown_short 2 err "corvo: invalid option -- 'x'" -x
check stray 2 err "corvo: extra operand 'vododara.app'" vododara.app
check stray_after_end_of_options 2 err "corvo: extra operand 'now'" -- now

# Help into a full disk: the failure is said, not hidden behind exit 0.
(cd "$dir/run" && setsid -w "$corvo" --help </dev/null >/dev/full 2>"$dir/err")
status=$?
: >"$dir/out"
[ "$status" = 1 ] || fail "help to /dev/full: exit status $status, expected 1"
grep -q '^corvo: write error: ' "$dir/err" || fail "help to /dev/full: no write error said"

[ "$failures" = 0 ] || exit 1
echo "PASS"
