#!/bin/sh
# Builds the Release tree if needed and runs every benchmark, printing one markdown table of
# figures measured side by side in this run, with the machine they were measured on.
# Usage: bench/run.sh [BUILD_FOLDER] [--wait-seconds N] [--typed-characters N] [--exit-runs N]
#   BUILD_FOLDER        default build-release, relative to the repository
#   --wait-seconds      how long corvo is left waiting for the CPU figures (default 60)
#   --typed-characters  how many characters the typewriter types (default 750)
#   --exit-runs         exit sequences timed with music and without each (default 3)
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build=build-release
waitSeconds=60
typedCharacters=750
exitRuns=3
while [ $# -gt 0 ]; do
    case $1 in
        --wait-seconds) waitSeconds=$2; shift 2 ;;
        --typed-characters) typedCharacters=$2; shift 2 ;;
        --exit-runs) exitRuns=$2; shift 2 ;;
        -*) echo "usage: bench/run.sh [BUILD_FOLDER] [--wait-seconds N] [--typed-characters N] [--exit-runs N]" >&2; exit 2 ;;
        *) build=$1; shift ;;
    esac
done
case $build in
    /*) ;;
    *) build=$repo/$build ;;
esac

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVO_WERROR=ON \
        -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target corvo corvo_timing_probe pty_bench \
    terminal_bytes_bench player_cost_bench raster_bench found_bench window_probe window_floor corvo-read \
    board_bench waker read_folder first_frame_libc first_frame_linked >/dev/null

command -v openmpt123 >/dev/null 2>&1 || { echo "openmpt123 is needed for the audio figures" >&2; exit 1; }

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) CPUs, $cpu, Linux $(uname -r)."
echo "Command: bench/run.sh --wait-seconds $waitSeconds --typed-characters $typedCharacters --exit-runs $exitRuns"
echo
echo "| area | measure | reference | measured | ratio | target | verdict |"
echo "|---|---|---|---|---|---|---|"
"$build/bench/pty_bench" timing "$build/bench/corvo_timing_probe" "$build" \
    "$typedCharacters" "$exitRuns"
"$build/bench/pty_bench" waiting "$build/corvo" "$build" "$waitSeconds" 10
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$build/bench/window_probe" draw
"$build/bench/terminal_bytes_bench" 10
"$build/bench/raster_bench" 2000
"$build/bench/found_bench" 100000 5
# The board's database in the build folder: on the disk the tree is on.
"$build/bench/board_bench" 5000 "$build"
"$build/bench/player_cost_bench" "$build/vododara.dat" 60 20 2>/dev/null
"$repo/bench/reader_bench.sh" "$build/corvo-read" "$repo/tests/reader/fixtures"
python3 "$repo/bench/startup_bench.py" "$build/corvo" 20
