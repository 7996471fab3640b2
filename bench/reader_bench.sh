#!/bin/sh
# corvo-read on a group's inbox: 10,000 answer files (copies of the recorded runs of the four
# roles) read in one call, as text and as JSON, against cat of the same files in the same run.
# Prints table rows; the best of five runs each, after a warm-up that brings the files into the
# page cache. Usage: bench/reader_bench.sh CORVO-READ FIXTURES-FOLDER [FILES]
set -eu

reader=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
fixtures=$(cd "$2" && pwd)
count=${3:-10000}
runs=5
inbox=$(mktemp -d "${TMPDIR:-/tmp}/corvo-read-inbox.XXXXXX")
trap 'rm -rf "$inbox"' EXIT

# The inbox, a quarter of it per role: copies made by splitting a run of one file repeated.
perRole=$(( (count + 3) / 4 ))
made=0
for role in artist writer coder musician; do
    n=$perRole
    [ $((made + n)) -le "$count" ] || n=$((count - made))
    [ "$n" -gt 0 ] || break
    size=$(wc -c <"$fixtures/$role.app")
    cp "$fixtures/$role.app" "$inbox/run"
    while [ "$(wc -c <"$inbox/run")" -lt $((size * n)) ]; do
        cat "$inbox/run" "$inbox/run" >"$inbox/run2" && mv "$inbox/run2" "$inbox/run"
    done
    head -c $((size * n)) "$inbox/run" | (cd "$inbox" && split -b "$size" -a 5 -d \
        --additional-suffix=.app - "$role-")
    made=$((made + n))
done
rm "$inbox/run"
cd "$inbox"
"$reader" ./*.app >/dev/null || { echo "corvo-read did not read the inbox whole" >&2; exit 1; }
bytes=$(cat ./*.app | wc -c)

# best_ms COMMAND...: the shortest wall time of the runs, in milliseconds with one decimal.
best_ms() {
    "$@" >/dev/null 2>&1 || true
    best=""
    run=0
    while [ "$run" -lt "$runs" ]; do
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        took=$((end - start))
        if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
        run=$((run + 1))
    done
    echo "$best" | awk '{ printf "%.1f", $1 / 1e6 }'
}

catMs=$(best_ms cat ./*.app)
textMs=$(best_ms "$reader" ./*.app)
jsonMs=$(best_ms "$reader" --json ./*.app)

row() {  # row MODE MS
    awk -v mode="$1" -v ms="$2" -v cat="$catMs" -v n="$count" -v bytes="$bytes" 'BEGIN {
        verdict = ms < 1000 ? "met" : "not met"
        printf "| reader | corvo-read, %d answer files (%d bytes) in one call, %s (best of 5) | cat of the same files %.1f ms | %.1f ms | %.1f x cat | < 1,000 ms | %s |\n",
            n, bytes, mode, cat, ms, ms / cat, verdict
    }'
}
row text "$textMs"
row JSON "$jsonMs"
