#!/usr/bin/env bash
# Builds, runs and tests the Corvo Application Generator on Debian. Every command first installs
# the Debian packages it needs that are missing (apt-get, with sudo when not root).
#   ./dev.sh run [option...]  build build/corvo and build/corvo-read and start corvo in this
#                             terminal, in the folder this was run from (the answer file lands
#                             there), with the shipped music module; installs only what that needs
#   ./dev.sh test       build with warnings as errors and run every test
#   ./dev.sh sanitize   build and run the tests with the given sanitizers (default address,undefined)
#   ./dev.sh fuzz [s]   build the libFuzzer targets with clang and run each for s seconds (30)
#   ./dev.sh pictures   render the screens and the film of a whole run into docs/, and the
#                       launcher icon's 48 x 48 picture
#   ./dev.sh format     format every C++ source with clang-format and the checked-in style
#   ./dev.sh check-format  fail on any C++ source that clang-format would change
#   ./dev.sh package    build the Debian packages corvo and corvo-dbgsym into build-package/
#   ./dev.sh package-chroot [suite]  the same with the tests in a fresh Debian of that suite
#                       (bookworm, the default, or unstable) made by mmdebstrap (needs the Debian
#                       mirror), then lintian and autopkgtest there, into build-chroot/
#   ./dev.sh board      build the web site and corvo-board and start a board on it on 127.0.0.1
#                       (CORVO_PORT, default 8080), its data in build-board/
#   ./dev.sh web [serve|test]  build the browser page into build-web/site (libopenmpt for
#                       WebAssembly is built once into .cache/web); serve: serve it on 127.0.0.1;
#                       test: run the browser tests (headless Chromium through playwright-core)
set -euo pipefail
caller_dir=$PWD
cd "$(dirname "$0")"
root_dir=$PWD

# What building and running the program needs, and what the tests, tools and packaging add.
run_packages=(build-essential cmake pkg-config libopenmpt-dev libsdl2-dev libx11-dev libpng-dev
              zlib1g-dev console-setup-linux libmicrohttpd-dev libsqlite3-dev libsodium-dev)
packages=("${run_packages[@]}" libgtest-dev tmux xmp openmpt123 clang
          libclang-rt-14-dev dpkg-dev man-db clang-format
          desktop-file-utils git xvfb xauth imagemagick x11-utils xdotool
          debhelper lintian devscripts appstream mandoc librsvg2-bin mmdebstrap curl sqlite3 openssl)
# The browser tests' driver, from npm (no browser download: it drives Debian's Chromium).
playwright_version=1.65.1
# CORVO_JOBS caps the build and test parallelism on a shared machine.
jobs=${CORVO_JOBS:-$(nproc 2>/dev/null || echo 2)}
# The end-to-end runs spend their time waiting on a real-time program: run at least eight tests
# at once whatever the core count.
test_jobs=$(( jobs > 8 ? jobs : 8 ))

# Another apt or dpkg at work (an unattended upgrade) holds the lock: wait for it this long.
apt_lock_wait=(-o DPkg::Lock::Timeout=600)

install_missing() {  # install_missing [package...]: those given, or every package above
    local wanted=("$@") missing=()
    [ ${#wanted[@]} -gt 0 ] || wanted=("${packages[@]}")
    for p in "${wanted[@]}"; do
        # A package whose triggers are still to run is installed and usable.
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null |
            grep -Eq "install ok (installed|triggers-awaited|triggers-pending)" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get "${apt_lock_wait[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${apt_lock_wait[@]}" install -y -qq \
        "${missing[@]}"
}

build() {  # build <folder> [cmake options...]
    local dir=$1; shift
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

run_tests() {  # run_tests <folder>
    ctest --test-dir "$1" --output-on-failure -j "$test_jobs" --timeout 600
}

stage_source() {  # stage_source <folder>: the tracked and new files copied into <folder>/source
    # dpkg-buildpackage leaves its results beside the source tree it builds: building a copy in
    # <folder>/source puts the .deb, the -dbgsym package, the .buildinfo and the .changes
    # together in <folder>, and nothing beside the work tree.
    rm -rf "$1"
    mkdir -p "$1/source"
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
        tar --null -T - -cf - | tar -xf - -C "$1/source"
}

cpp_sources() {  # the C++ sources of the tree, tracked or new, NUL-separated
    git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h'
}

build_web() {  # the browser page into build-web, with the native converters it runs
    # The converters the web build runs are native ones, from the Release build folder.
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build build -j "$jobs" --target corvo-artc corvo-fontc
    local openmpt
    openmpt=$(CORVO_JOBS=$jobs tools/web/libopenmpt.sh .cache/web)
    # emcc's optimizer loads Debian's acorn from there.
    export NODE_PATH=/usr/share/nodejs
    emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DCORVO_WERROR="${CORVO_WERROR:-ON}" -DCORVO_HOST_BUILD="$root_dir/build" \
        -DCORVO_WEB_OPENMPT="$openmpt" >/dev/null
    cmake --build build-web -j "$jobs"
}

case "${1:-}" in
    run)
        install_missing "${run_packages[@]}"
        cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
        # Only the two executables (build/corvo, build/corvo-read), not the tools or benchmarks.
        cmake --build build -j "$jobs" --target corvo corvo-read
        # The module beside the executable is found from any folder.
        cd "$caller_dir" && exec "$root_dir/build/corvo" "${@:2}"
        ;;
    test)
        install_missing
        build build-test -DCORVO_WERROR=ON
        # A web build made earlier is brought up to date, so the browser tests never run old code.
        if [ -f build-web/CMakeCache.txt ]; then build_web; fi
        run_tests build-test
        ;;
    sanitize)
        install_missing
        sanitizers=${2:-address,undefined}
        # What system libraries keep until the process ends is not ours to free.
        export LSAN_OPTIONS="suppressions=$root_dir/tests/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
        build "build-${sanitizers//,/-}" -DCORVO_WERROR=ON -DCORVO_SANITIZE="$sanitizers" \
            -DCMAKE_BUILD_TYPE=Debug
        run_tests "build-${sanitizers//,/-}"
        ;;
    fuzz)
        install_missing
        seconds=${2:-30}
        case "$seconds" in
            '' | *[!0-9]*) echo "fuzz: seconds must be a whole number" >&2; exit 2 ;;
        esac
        CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCORVO_FUZZ=ON -DCORVO_WERROR=ON -DBUILD_TESTING=OFF \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
        targets=(key_decoder module_load reader board_upload)
        cmake --build build-fuzz -j "$jobs" --target "${targets[@]/#/fuzz_}"
        for target in "${targets[@]}"; do
            # New inputs go to the build folder's corpus; the seeds in fuzz/corpus stay as they are.
            mkdir -p "build-fuzz/corpus/$target" "build-fuzz/artifacts/$target"
            echo "Fuzzing $target for $seconds s"
            "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
                -artifact_prefix="build-fuzz/artifacts/$target/" \
                "build-fuzz/corpus/$target" "fuzz/corpus/$target"
        done
        ;;
    pictures)
        install_missing
        build build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
        cmake --build build -j "$jobs" --target screen-previews run-film window_probe
        cp build/screens/*.png docs/screens/
        cp build/film/run.png docs/run.png
        cp build/film/questionnaire.png docs/questionnaire.png
        bench/window_shot.sh build/bench/window_probe docs/window.png
        # The launcher icon at 48 x 48 for the menus that take no SVG.
        rsvg-convert -w 48 -h 48 hosts/window/corvo.svg -o hosts/window/corvo.png
        ;;
    package)
        install_missing
        stage_source build-package
        # The test suite runs in dh_auto_test unless DEB_BUILD_OPTIONS says nocheck.
        (cd build-package/source &&
            DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b)
        ;;
    package-chroot)
        # [bookworm | unstable | another suite]: the Debian release to build and test in.
        suite=${2:-bookworm}
        install_missing
        stage_source build-chroot
        # One more apt setting for the chroot's apt, as apt.conf writes it: a mirror snapshot
        # whose Release file is past its Valid-Until date needs
        # CORVO_CHROOT_APT_OPTION='Acquire::Check-Valid-Until "false"'.
        apt_options=()
        [ -z "${CORVO_CHROOT_APT_OPTION:-}" ] || apt_options+=(--aptopt="$CORVO_CHROOT_APT_OPTION")
        # Debian 12's lintian knows Policy only up to 4.6.2, older than the Standards-Version,
        # and still asks for an init script beside the board's systemd unit (see .ci/package).
        lintian_options=(-EvIL +pedantic --fail-on error,warning,info)
        [ "$suite" != bookworm ] || lintian_options+=(--suppress-tags
            newer-standards-version,package-supports-alternative-init-but-no-init.d-script)
        # A fresh Debian of that suite made by mmdebstrap with only the essential and
        # build-essential packages; apt installs the Build-Depends as debian/control names them,
        # so a missing one fails the build or its tests. The source package and the binary ones
        # are built and checked by that release's lintian (no tag above pedantic), then the
        # installed package by its autopkgtest. The results are copied out to build-chroot/.
        start=$SECONDS
        mmdebstrap --variant=buildd "${apt_options[@]}" \
            --customize-hook='mkdir "$1/build"' \
            --customize-hook='copy-in build-chroot/source /build' \
            --customize-hook='chroot "$1" apt-get build-dep -y -q /build/source' \
            --customize-hook="chroot \"\$1\" sh -c 'cd /build/source && DEB_BUILD_OPTIONS=parallel=$jobs dpkg-buildpackage -us -uc'" \
            --customize-hook='chroot "$1" apt-get install -y -q lintian autopkgtest' \
            --customize-hook="chroot \"\$1\" sh -c 'cd /build && lintian ${lintian_options[*]} corvo_*.changes'" \
            --customize-hook="chroot \"\$1\" sh -c 'cd /build && autopkgtest \$(ls *.deb | grep -v -- -dbgsym_) /build/source/ -- null'" \
            --customize-hook='sync-out /build build-chroot' \
            "$suite" /dev/null
        echo "Built, checked and tested in Debian $suite in $((SECONDS - start)) s"
        ;;
    format)
        install_missing
        cpp_sources | xargs -0 -r clang-format -i
        ;;
    check-format)
        install_missing
        clang-format --version
        cpp_sources | xargs -0 -r clang-format --dry-run -Werror
        ;;
    web)
        packages+=(emscripten chromium)
        # npm comes with Node; Debian's own npm package only where there is no Node.
        command -v npm >/dev/null 2>&1 || packages+=(npm)
        install_missing
        build_web
        echo "The site: build-web/site"
        if [ "${2:-}" = test ]; then
            # The browser tests drive Debian's Chromium through playwright-core, kept with the cache.
            [ -d .cache/web/npm/node_modules/playwright-core ] ||
                npm install --prefix .cache/web/npm --no-save --no-audit --no-fund \
                    "playwright-core@$playwright_version"
            build build-test -DCORVO_WERROR=ON
            ctest --test-dir build-test --output-on-failure -j "$test_jobs" --timeout 600 -R '^web\.'
        elif [ "${2:-}" = serve ]; then
            port=${CORVO_PORT:-8020}
            echo "Serving it at http://127.0.0.1:$port/"
            exec python3 -m http.server --bind 127.0.0.1 --directory build-web/site "$port"
        fi
        ;;
    board)
        packages+=(emscripten)
        command -v npm >/dev/null 2>&1 || packages+=(npm)
        install_missing
        build_web
        cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
        cmake --build build -j "$jobs" --target corvo-board
        mkdir -p build-board
        exec build/corvo-board serve --data build-board --site build-web/site \
            --listen "127.0.0.1:${CORVO_PORT:-8080}"
        ;;
    *)
        echo "usage: $0 run [option...] | test | sanitize [address,undefined | thread]" \
             "| fuzz [seconds] | package | package-chroot [suite] | pictures | format | check-format" \
             "| board | web [serve | test]" >&2
        exit 2
        ;;
esac
