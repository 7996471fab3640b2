#!/usr/bin/env bash
# corvo-board --on-receive with a notice program that misbehaves: board_on_receive.sh BOARD CASE
# with CASE fails (exits 3), hangs (sleeps past the board's bound), floods (prints without end)
# or copies (a program that keeps what it is given). Each upload is answered 201 and stored, the
# board goes on answering while the program runs, and the program's end is logged in one line.
set -euo pipefail
board=$1 case=$2
command -v curl >/dev/null || { echo "SKIPPED: no curl"; exit 77; }
fixtures=$(cd "$(dirname "$0")/../reader/fixtures" && pwd)
work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- the board said:"; cat "$work/log"; exit 1; }

mkdir "$work/data" "$work/kept" "$work/given"
program=$work/notice
case "$case" in
    fails) printf '#!/bin/sh\necho "no mail today" >&2\nexit 3\n' >"$program" ;;
    hangs) printf '#!/bin/sh\nsleep 600\n' >"$program" ;;
    floods) printf '#!/bin/sh\nexec yes "a line of the notice"\n' >"$program" ;;
    copies) printf '#!/bin/sh\ncp "$2" "%s/$1.app"\n' "$work/given" >"$program" ;;
    *) echo "unknown case $case"; exit 2 ;;
esac
chmod +x "$program"

"$board" serve --data "$work/data" --listen 127.0.0.1:0 --uploads-per-hour 0 \
    --on-receive "$program" --on-receive-seconds 3 >"$work/log" 2>&1 &
pid=$!
url=
for _ in $(seq 100); do
    url=$(sed -n 's/.*listening on \(http:[^ ]*\).*/\1/p' "$work/log")
    [ -n "$url" ] && break
    sleep 0.1
done
[ -n "$url" ] || fail "the board did not start"

upload() {  # upload FIXTURE: the status, the receipt in $work/receipt
    curl -s --max-time 5 -o "$work/answer" -w '%{http_code}' --data-binary "@$fixtures/$1" \
        "${url}api/applications"
}
first=$(upload artist.app)
[ "$first" = 201 ] || fail "the first upload was answered $first"
receipt=$(sed -n 's/.*"receipt":"\([^"]*\)".*/\1/p' "$work/answer")
# While the program runs (or hangs, or floods), the board answers the next upload at once.
second=$(upload coder.app)
[ "$second" = 201 ] || fail "the second upload was answered $second"

# The program's end, logged: within its bound of 3 s and the time to run it twice.
expect=
case "$case" in
    fails) expect="for $receipt: exited with 3 (it said: no mail today)" ;;
    hangs) expect="for $receipt: killed after 3000 ms" ;;
    floods) expect="for $receipt: killed after 3000 ms (it said: a line of the notice)" ;;
esac
if [ -n "$expect" ]; then
    for _ in $(seq 100); do
        grep -qF "$expect" "$work/log" && break
        sleep 0.1
    done
    grep -qF "$expect" "$work/log" || fail "no line '$expect'"
else
    for _ in $(seq 100); do
        [ "$(ls "$work/given" | wc -l)" = 2 ] && break
        sleep 0.1
    done
    cmp -s "$work/given/$receipt.app" "$fixtures/artist.app" ||
        fail "the program was not given the receipt and the file: $(ls "$work/given")"
    grep -q 'on-receive' "$work/log" && fail "a program that succeeded was logged"
fi
kill -TERM "$pid"
wait "$pid" || fail "the board did not end cleanly"
pid=
# Both applications stored, whatever the program did; no notice file left behind.
"$board" export --data "$work/data" "$work/kept" 2>/dev/null
ls "$work/kept" | grep -q "^$receipt-.*\.app$" || fail "the first application is not stored"
[ "$(ls "$work/kept" | grep -c '\.app$')" -ge 2 ] || fail "the second application is not stored"
[ -z "$(ls -A "$work/data/notices")" ] || fail "notice files left: $(ls -A "$work/data/notices")"
echo "PASS: $case"
