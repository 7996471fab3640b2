#!/usr/bin/env bash
# corvo-read on the committed answer files of real runs (one per role, one cut short by SIGTERM)
# and on a file that is none: text and JSON against the expected outputs, the one-line errors on
# standard error, exit status 1 because two files are bad; a FIFO and a missing file named; a
# folder and names on standard input; the command line's help, version and errors.
# Usage: fixtures.sh CORVO-READ FIXTURES-FOLDER
set -u
reader=$(readlink -f "$1")
cd "$2" || exit 1
out=$(mktemp -d "${TMPDIR:-/tmp}/corvo-read-fixtures.XXXXXX") || exit 1
trap 'rm -rf "$out"' EXIT
files=(artist.app writer.app coder.app musician.app cut_short.app not_an_application.app)
fail=0

check() {  # check WHAT EXPECTED ACTUAL
    if ! cmp -s "$2" "$3"; then
        echo "FAIL: $1 differs from $2:"
        diff "$2" "$3" | head -40
        fail=1
    fi
}

"$reader" "${files[@]}" >"$out/text" 2>"$out/text.err"
[ $? = 1 ] || { echo "FAIL: text: exit status is not 1"; fail=1; }
check text expected.txt "$out/text"
check "text errors" expected.err "$out/text.err"

"$reader" --json "${files[@]}" >"$out/json" 2>"$out/json.err"
[ $? = 1 ] || { echo "FAIL: json: exit status is not 1"; fail=1; }
check json expected.json "$out/json"
check "json errors" expected.err "$out/json.err"

# A backslash, a quote and every control byte typed in an answer: escaped so that the line is
# JSON and reads back to what was typed (the parsing is the unit test's; this pins the bytes).
"$reader" --json controls.app >"$out/controls.json" ||
    { echo "FAIL: controls.app: the exit status is not 0"; fail=1; }
check "json of controls.app" expected-controls.json "$out/controls.json"

# Names that are no plain text and a bad file among good ones, in a folder: the text shows each
# name made safe, the JSON gives it whole (a byte that is not UTF-8 as U+FFFD, and every byte in
# "fileBytes"), the bad file's error names it and the files after it are still read.
names="$out/names"
mkdir "$names"
cp artist.app "$names/$(printf 'caf\xe9.app')"
cp writer.app "$names/$(printf 'tab\tand\033[31mescape.app')"
cp coder.app "$names/quote\"and\\backslash.app"
cp musician.app "$names/$(printf 'K\xc3\xb6ln.app')"
cp not_an_application.app "$names/bad.app"
cp cut_short.app "$names/$(printf 'cut\xc3.app')"
(cd "$out" && "$reader" names >names.txt 2>names.err)
[ $? = 1 ] || { echo "FAIL: names: the exit status is not 1"; fail=1; }
check "text of the names" expected-names.txt "$out/names.txt"
check "errors of the names" expected-names.err "$out/names.err"
(cd "$out" && "$reader" --json names >names.json 2>/dev/null)
check "JSON of the names" expected-names.json "$out/names.json"

# A FIFO is refused at once (never waited on) and a missing file is named; the whole file after
# them is still read.
mkfifo "$out/inbox.fifo"
timeout 10 "$reader" "$out/inbox.fifo" missing.app artist.app >"$out/others" 2>"$out/others.err"
[ $? = 1 ] || { echo "FAIL: a FIFO and a missing file: the exit status is not 1"; fail=1; }
printf '%s\n' "corvo-read: $out/inbox.fifo: not a regular file" \
    "corvo-read: missing.app: No such file or directory" >"$out/others.expected"
check "the errors for a FIFO and a missing file" "$out/others.expected" "$out/others.err"
"$reader" artist.app >"$out/artist" || { echo "FAIL: a whole file's exit status is not 0"; fail=1; }
check "the whole file after them" "$out/artist" "$out/others"

# A folder is its regular files in name order (a FIFO, a subfolder and a link to a folder in it
# are passed over, a link to a file is read); names come from standard input with "-" and with
# --files-from=-, in their place among the other names, one a line (blank lines name nothing, the
# last line needs no end).
inbox="$out/inbox"
mkdir -p "$inbox/sub.app" && mkfifo "$inbox/a.fifo" && ln -s "$inbox/sub.app" "$inbox/d.app"
cp writer.app "$inbox/b.app" && cp coder.app "$inbox/B.app" && ln -s "$PWD/artist.app" "$inbox/c.app"
"$reader" --json "$inbox/B.app" "$inbox/b.app" "$inbox/c.app" >"$out/named.json"
"$reader" --json "$inbox" >"$out/folder.json" ||
    { echo "FAIL: a folder of answer files: the exit status is not 0"; fail=1; }
check "a folder" "$out/named.json" "$out/folder.json"
printf '%s\n' "$inbox/B.app" "" "$inbox/b.app" | "$reader" --json - "$inbox/c.app" >"$out/stdin.json"
check "names on standard input" "$out/named.json" "$out/stdin.json"
printf '%s\n' "$inbox/b.app" "$inbox/c.app" | "$reader" --json --files-from=- "$inbox/B.app" \
    >"$out/files-from.json"
check "--files-from=-" "$out/named.json" "$out/files-from.json"
# A blank line names nothing, and the last name needs no line end.
printf '%s\n\n%s' "$inbox/b.app" "$inbox/c.app" |
    "$reader" --json --files-from=- "$inbox/B.app" >"$out/unended.json" 2>"$out/unended.err" ||
    { echo "FAIL: --files-from=- with a blank line and no last line end: exit status"; fail=1; }
check "--files-from=- with a blank line and no last line end" "$out/named.json" "$out/unended.json"
[ ! -s "$out/unended.err" ] || { echo "FAIL: --files-from=-: $(cat "$out/unended.err")"; fail=1; }

# The command line: help and version succeed, the help within 79 columns and ending with the
# bug-report and home-page lines, the version in the whole GNU form; a wrong line is exit status
# 2 with one error and the help after it on standard error, nothing on standard output.
"$reader" --help >"$out/help" || { echo "FAIL: --help"; fail=1; }
grep -q '^Usage: corvo-read ' "$out/help" || { echo "FAIL: --help shows no usage"; fail=1; }
tail -n 2 "$out/help" | head -n 1 | grep -q '^Report bugs to: ' &&
    tail -n 1 "$out/help" | grep -q ' home page: <.*>$' ||
    { echo "FAIL: --help does not end with the bug-report lines"; fail=1; }
[ -z "$(awk 'length > 79' "$out/help")" ] || { echo "FAIL: --help is wider than 79"; fail=1; }
"$reader" --version >"$out/version" || { echo "FAIL: --version"; fail=1; }
head -n 1 "$out/version" | grep -q '^corvo-read (Corvo Application Generator) [0-9]' &&
    tail -n 1 "$out/version" | grep -qx 'There is NO WARRANTY, to the extent permitted by law.' ||
    { echo "FAIL: --version: $(cat "$out/version")"; fail=1; }
for line in "--bogus artist.app" "" "--json --replay artist.app" "--window artist.app" \
    "--files-from=names.txt"; do
    # shellcheck disable=SC2086  # the words of the line are the arguments
    "$reader" $line >"$out/usage.out" 2>"$out/usage"
    [ $? = 2 ] && head -n 1 "$out/usage" | grep -q '^corvo-read: ' &&
        sed -n 2p "$out/usage" | grep -q '^Usage: corvo-read ' && [ ! -s "$out/usage.out" ] ||
        { echo "FAIL: command line '$line': $(cat "$out/usage")"; fail=1; }
done
"$reader" --bogus 2>&1 | head -n 1 | grep -qx "corvo-read: unrecognized option '--bogus'" ||
    { echo "FAIL: the unknown option's message"; fail=1; }
# A wrong command line gets the usage line and where the help is, not the whole help.
"$reader" --bogus 2>"$out/usage"
[ "$(sed 1d "$out/usage")" = "$(printf '%s\n' \
    'Usage: corvo-read [--json | --replay [--window]] FILE...' \
    "Try 'corvo-read --help' for more information.")" ] ||
    { echo "FAIL: a wrong command line says: $(cat "$out/usage")"; fail=1; }
# An empty folder is said to be empty, and is no failure.
mkdir -p "$out/empty"
"$reader" "$out/empty" >"$out/empty.out" 2>"$out/empty.err" ||
    { echo "FAIL: an empty folder's exit status is not 0"; fail=1; }
[ ! -s "$out/empty.out" ] && [ "$(cat "$out/empty.err")" = "corvo-read: $out/empty: no files in it" ] ||
    { echo "FAIL: an empty folder says: $(cat "$out/empty.err")"; fail=1; }
# The terminal realization's own messages carry the reader's name (a pseudo-terminal from script,
# which util-linux provides, where it is installed).
if command -v script >/dev/null 2>&1; then
    said=$(CORVO_COLOR=bogus script -qec "'$reader' --replay artist.app" /dev/null </dev/null)
    [ "${said%$'\r'}" = "corvo-read: CORVO_COLOR must be 24bit or 256 (or unset)" ] ||
        { echo "FAIL: a bad CORVO_COLOR in the replay says: $said"; fail=1; }
fi

# A replay without a terminal (a session of its own): with a graphical display named it opens a
# window (SDL's offscreen driver) and ends on SIGTERM with 143; with none it says why and exits 1.
(exec env -u WAYLAND_DISPLAY DISPLAY=:99 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
    setsid "$reader" --replay artist.app </dev/null >"$out/window.out" 2>"$out/window.err") &
window_pid=$!
sleep 2
if kill -0 "$window_pid" 2>/dev/null; then
    kill -TERM "$window_pid"
    wait "$window_pid"
    status=$?
    [ "$status" = 143 ] || { echo "FAIL: the window replay ended with $status on SIGTERM"; fail=1; }
else
    wait "$window_pid"
    echo "FAIL: the window replay ended by itself with $?: $(cat "$out/window.err")"
    fail=1
fi
env -u WAYLAND_DISPLAY -u DISPLAY setsid "$reader" --replay artist.app </dev/null \
    >"$out/nowhere.out" 2>"$out/nowhere.err"
status=$?
[ "$status" = 1 ] && grep -q 'needs a terminal or a graphical display' "$out/nowhere.err" ||
    { echo "FAIL: a replay with nowhere to show it: $status $(cat "$out/nowhere.err")"; fail=1; }

# Nothing but printable text and newlines reaches the terminal.
if LC_ALL=C grep -q '[[:cntrl:]]' <(tr -d '\n' <"$out/text"; tr -d '\n' <"$out/json"
    tr -d '\n' <"$out/names.txt"; tr -d '\n' <"$out/names.json"); then
    echo "FAIL: a control character in the output"
    fail=1
fi
[ "$fail" = 0 ] && echo "PASS"
exit "$fail"
