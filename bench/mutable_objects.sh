#!/bin/sh
# Counts the product's mutable objects of static storage (file scope, namespace scope and
# function-local statics: what lands in .data, .bss, .tdata or .tbss), from the object files of
# a build folder: the native one's corvo and corvo-read, or a web build's page program and music
# worklet. Guard variables, vtables, type information and the library's own stream initializers
# are left out; constants (.rodata, .data.rel.ro) are not mutable and not counted.
# Usage: bench/mutable_objects.sh BUILD_FOLDER [--list]
set -eu

build=${1:?usage: bench/mutable_objects.sh BUILD_FOLDER [--list]}
list=${2:-}
targets="corvo_app corvo_music corvo_screen corvo_platform corvo_host corvo_terminal corvo_window
corvo_window_display corvo_raster corvo_found corvo_module corvo_player corvo_sdl_loader
corvo-sdl corvo_reader corvo corvo-read corvo-web corvo-music corvo_web_keys"

objects=$(for target in $targets; do
    find "$build" -path "*/CMakeFiles/$target.dir/*" -name '*.o' 2>/dev/null
done | sort -u)
[ -n "$objects" ] || { echo "no object files of the product in $build" >&2; exit 1; }

for object in $objects; do
    if [ "$(head -c 4 "$object" | od -An -c | tr -d ' ')" = '\0asm' ]; then
        # WebAssembly: each object's data segment is named for its section and symbol.
        llvm-readobj --sections "$object" |
            sed -n 's/^ *Name: \.\(data\|bss\|tdata\|tbss\)\.\(.*\)$/\2/p' | grep -v '^rel\.ro\.' | c++filt
    else
        objdump -t -C "$object" |
            awk '($0 ~ / O / || $0 ~ /[ \t]\.t(bss|data)[ \t]/) && $0 ~ /[ \t]\.(data|bss|tdata|tbss)(\.rel|\.rel\.local)?[ \t]/' |
            sed 's/^.*[ \t][0-9a-f]\{16\}[ \t]*//'
    fi | sed "s|^|${object#"$build"/}: |"
done | grep -v -e 'guard variable' -e '__ioinit' -e 'vtable for' -e 'typeinfo' -e 'DW\.ref\.' \
    -e '__tls_guard' -e ': \.L' -e ': \.hidden' >"${TMPDIR:-/tmp}/mutable_objects.$$" || true

if [ "$list" = --list ]; then cat "${TMPDIR:-/tmp}/mutable_objects.$$"; fi
# Objects compiled into both programs (the layers) count once.
count=$(sed 's/^[^:]*CMakeFiles\/[^/]*\.dir\///' "${TMPDIR:-/tmp}/mutable_objects.$$" | sort -u | wc -l)
rm -f "${TMPDIR:-/tmp}/mutable_objects.$$"
echo "$count mutable objects of static storage in the product's code ($build)"
