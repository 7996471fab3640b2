#!/bin/sh
# corvo-read on a group's inbox: 100,000 answer files (copies of the recorded runs of the four
# roles) read in one call by the inbox's folder, as text and as JSON, and by their names on
# standard input, against cat of the same files (through xargs: no one command line holds
# 100,000 names) in the same run. Prints table rows; the best of five runs each, the commands
# taking turns, after a warm-up that brings the files into the page cache. An earlier corvo-read
# given as BASELINE is run on the same names through xargs, for a row side by side. The floor
# beside them: read_folder (built beside corvo-read, in bench/) opening, reading and closing every
# file of the folder and nothing more. The figures are CPU time (user and system, of the command
# and its children), so other work on a busy machine does not count in them. Usage:
# bench/reader_bench.sh CORVO-READ FIXTURES-FOLDER [FILES [BASELINE]]
set -eu

reader=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
fixtures=$(cd "$2" && pwd)
count=${3:-100000}
baseline=${4:+$(cd "$(dirname "$4")" && pwd)/$(basename "$4")}
runs=5
work=$(mktemp -d "${TMPDIR:-/tmp}/corvo-read-inbox.XXXXXX")
trap 'rm -rf "$work"' EXIT
inbox=$work/inbox
names=$work/names
mkdir "$inbox"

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
ls >"$names"
"$reader" "$inbox" >/dev/null || { echo "corvo-read did not read the inbox whole" >&2; exit 1; }
bytes=$(xargs cat <"$names" | wc -c)

# best_ms COMMAND... [-- COMMAND...]...: the least CPU time (user and system) of each command's
# runs, in milliseconds with one decimal, one a line. The commands take turns (one run of each
# in every turn), so a change in the machine's load meets them all alike; each is run once
# before the turns, the warm-up.
best_ms() {
    python3 -c '
import resource, subprocess, sys
runs, names = int(sys.argv[1]), sys.argv[2]
commands, command = [], []
for word in sys.argv[3:] + ["--"]:
    if word == "--":
        commands.append(command)
        command = []
    else:
        command.append(word)
def took(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    with open(names) as stdin:
        subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
for command in commands:
    took(command)
best = [None] * len(commands)
for _ in range(runs):
    for i, command in enumerate(commands):
        t = took(command)
        best[i] = t if best[i] is None or t < best[i] else best[i]
for t in best:
    print("%.1f" % (t * 1000))
' "$runs" "$names" "$@"
}

floor=$(dirname "$reader")/bench/read_folder
echo "| machine | load average (1, 5, 15 minutes) before the reader's rows | - | $(cut -d' ' -f1-3 /proc/loadavg) | - | - | - |"
set -- "$floor" "$inbox" -- xargs cat -- "$reader" "$inbox" -- "$reader" --json "$inbox" -- \
    "$reader" -
if [ -n "$baseline" ]; then set -- "$@" -- xargs "$baseline"; fi
best=$(best_ms "$@")
floorMs=$(echo "$best" | sed -n 1p)
catMs=$(echo "$best" | sed -n 2p)
textMs=$(echo "$best" | sed -n 3p)
jsonMs=$(echo "$best" | sed -n 4p)
namesMs=$(echo "$best" | sed -n 5p)
baseMs=$(echo "$best" | sed -n 6p)

row() {  # row HOW MS
    awk -v how="$1" -v ms="$2" -v cat="$catMs" -v n="$count" -v bytes="$bytes" 'BEGIN {
        verdict = ms < 1000 && ms < 0.5 * cat ? "met" : "not met"
        printf "| reader | corvo-read, %d answer files (%d bytes) in one call, %s (best of 5) | cat of the same files (xargs) %.1f ms | %.1f ms | %.2f x cat | < 1,000 ms and < 0.5 x cat | %s |\n",
            n, bytes, how, cat, ms, ms / cat, verdict
    }'
}
floorRow() {  # floorRow HOW MS
    awk -v how="$1" -v ms="$2" -v floor="$floorMs" -v n="$count" 'BEGIN {
        verdict = ms <= 1.3 * floor ? "met" : "MISSED"
        printf "| reader | corvo-read, %d answer files in one call, %s, CPU (best of 5) | every file opened, read and closed (bench/read_folder) %.1f ms | %.1f ms | %.2f x the floor | <= 1.3 x the floor | %s |\n",
            n, how, floor, ms, ms / floor, verdict
    }'
}
floorRow "the folder, text" "$textMs"
floorRow "the folder, JSON" "$jsonMs"
row "the folder, text" "$textMs"
row "the folder, JSON" "$jsonMs"
row "names on standard input, text" "$namesMs"
if [ -n "$baseMs" ]; then row "the earlier corvo-read through xargs, text" "$baseMs"; fi
