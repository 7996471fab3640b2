#!/usr/bin/env bash
# Builds libopenmpt for WebAssembly from Debian's source package of the version the native build
# links, once, into a cache folder: <cache>/libopenmpt-<version>/ holds the static library and
# its headers and licence. A finished build is kept and reused.
#   tools/web/libopenmpt.sh <cache folder>
set -euo pipefail
cache=$(mkdir -p "$1" && cd "$1" && pwd)
version=$(dpkg-query -W -f='${source:Upstream-Version}' libopenmpt-dev)
version=${version%%+*}
prefix=$cache/libopenmpt-$version
[ -f "$prefix/lib/libopenmpt.a" ] && { echo "$prefix"; exit 0; }

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
# The source package comes from the suite the machine already installs from.
if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$suite" | "${sudo[@]}" tee /etc/apt/sources.list.d/corvo-deb-src.sources >/dev/null
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=300 update -qq
fi

work=$cache/libopenmpt-source
rm -rf "$work" && mkdir -p "$work"
(cd "$work" && apt-get source -qq "libopenmpt=$(dpkg-query -W -f='${source:Version}' libopenmpt-dev)" >&2)
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libopenmpt-*' | head -n 1)

# emcc's optimizer loads Debian's acorn, and the compiled probes of configure run under node,
# whose fetch cannot load a local wasm file.
export NODE_PATH=/usr/share/nodejs
export NODE_OPTIONS=--no-experimental-fetch
cd "$source_dir"
# The library throws on a file it cannot load; built with WebAssembly's exceptions, the player
# catches them as it does natively.
CFLAGS="-O2 -fwasm-exceptions" CXXFLAGS="-O2 -fwasm-exceptions" LDFLAGS=-fwasm-exceptions \
emconfigure ./configure --prefix="$prefix" \
    --disable-shared --enable-static --disable-openmpt123 --disable-examples --disable-tests \
    --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg --without-vorbis \
    --without-vorbisfile --without-pulseaudio --without-portaudio --without-portaudiocpp \
    --without-sdl2 --without-sndfile --without-flac >&2
emmake make -j "${CORVO_JOBS:-$(nproc)}" >&2
emmake make install >&2
rm -rf "$work"
echo "$prefix"
