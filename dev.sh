#!/usr/bin/env bash
# Builds, runs and tests the Corvo Application Generator on Debian. Every command first installs
# the Debian packages it needs that are missing (apt-get, with sudo when not root).
#   ./dev.sh run        build and start corvo in this terminal, with the shipped music module
#   ./dev.sh test       build with warnings as errors and run every test
#   ./dev.sh sanitize   build and run the tests with the given sanitizers (default address,undefined)
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake pkg-config libopenmpt-dev libsdl2-dev libgtest-dev
          libpng-dev zlib1g-dev console-setup-linux tmux xmp openmpt123 clang)
jobs=$(nproc 2>/dev/null || echo 2)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

build() {  # build <folder> [cmake options...]
    local dir=$1; shift
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

run_tests() {  # run_tests <folder>
    ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 600
}

case "${1:-}" in
    run)
        install_missing
        build build -DCMAKE_BUILD_TYPE=Release
        cd build && exec ./corvo
        ;;
    test)
        install_missing
        build build-test -DCORVO_WERROR=ON
        run_tests build-test
        ;;
    sanitize)
        install_missing
        sanitizers=${2:-address,undefined}
        build "build-${sanitizers//,/-}" -DCORVO_WERROR=ON -DCORVO_SANITIZE="$sanitizers" \
            -DCMAKE_BUILD_TYPE=Debug
        run_tests "build-${sanitizers//,/-}"
        ;;
    *)
        echo "usage: $0 run | test | sanitize [address,undefined | thread]" >&2
        exit 2
        ;;
esac
