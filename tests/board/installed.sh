#!/usr/bin/env bash
# The installed corvo-board end to end (the package's autopkgtest, or a build's board given as
# the argument): serve on 127.0.0.1 with a free port, a member added, an upload, the member's
# list with it and its file as uploaded, a call without the token refused, export for corvo-read.
# Usage: installed.sh [BOARD] [FIXTURES]
set -euo pipefail
board=${1:-/usr/bin/corvo-board}
fixtures=${2:-$(dirname "$0")/../reader/fixtures}
command -v curl >/dev/null || { echo "SKIPPED: no curl"; exit 77; }
work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$work/log" 2>/dev/null; exit 1; }

mkdir "$work/data" "$work/out"
token=$("$board" member add alice --data "$work/data" 2>/dev/null)
"$board" serve --data "$work/data" --listen 127.0.0.1:0 >"$work/log" 2>&1 &
pid=$!
url=
for _ in $(seq 100); do
    url=$(sed -n 's/.*listening on \(http:[^ ]*\).*/\1/p' "$work/log")
    [ -n "$url" ] && break
    sleep 0.1
done
[ -n "$url" ] || fail "the board did not start"
answer=$(curl -sf --max-time 10 --data-binary "@$fixtures/artist.app" "${url}api/applications") ||
    fail "the upload was refused"
receipt=$(sed -n 's/.*"receipt":"\([^"]*\)".*/\1/p' <<<"$answer")
[ -n "$receipt" ] || fail "no receipt in $answer"
code=$(curl -s --max-time 10 -o /dev/null -w '%{http_code}' "${url}api/applications")
[ "$code" = 401 ] || fail "the list without a token was answered $code"
curl -sf --max-time 10 -H "Authorization: Bearer $token" "${url}api/applications" |
    grep -qF "\"receipt\":\"$receipt\"" || fail "the member's list lacks $receipt"
curl -sf --max-time 10 -H "Authorization: Bearer $token" -o "$work/file" \
    "${url}api/applications/$receipt" || fail "the member cannot fetch $receipt"
cmp -s "$work/file" "$fixtures/artist.app" || fail "the file differs from the upload"
kill -TERM "$pid"
wait "$pid" || fail "the board did not end cleanly on SIGTERM"
pid=
"$board" export --data "$work/data" "$work/out" 2>/dev/null || fail "export failed"
cmp -s "$work/out/$receipt"-*.app "$fixtures/artist.app" || fail "the export differs from the upload"
echo "PASS"
