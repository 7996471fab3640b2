#!/usr/bin/env bash
# Installs a build into a staging folder (DESTDIR), checks the installed layout, manual pages,
# desktop entry and metainfo, asks the staged corvo-read for its help and for a window (through
# the loaded part, found from bin/), runs the staged corvo from a folder without a module
# (installed_run.sh), then removes what the install manifest lists.
# Usage: staged_run.sh BUILD_DIR APP_ID
set -u
build=$(readlink -f "$1")
metainfo=share/metainfo/$2.metainfo.xml
here=$(dirname "$0")
stage=$(mktemp -d "${TMPDIR:-/tmp}/corvo-stage.XXXXXX") || exit 1
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" cmake --install "$build" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
root="$stage$prefix"
for file in games/corvo bin/corvo-read bin/corvo-board share/man/man8/corvo-board.8 \
            share/corvo/vododara.dat share/man/man6/corvo.6 \
            share/man/man1/corvo-read.1 share/doc/corvo/README.md share/doc/corvo/LICENSE \
            share/applications/corvo.desktop share/icons/hicolor/scalable/apps/corvo.svg \
            share/icons/hicolor/48x48/apps/corvo.png "$metainfo"; do
    [ -f "$root/$file" ] || { echo "FAIL: not installed: $file"; exit 1; }
done
if command -v man >/dev/null 2>&1; then
    for page in man6/corvo.6 man1/corvo-read.1 man8/corvo-board.8; do
        warnings=$(MANWIDTH=80 man --warnings -l "$root/share/man/$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || { echo "FAIL: $page has warnings:"; echo "$warnings"; exit 1; }
    done
else
    echo "man is not installed: the manual page is not rendered"
fi
if command -v desktop-file-validate >/dev/null 2>&1; then
    problems=$(desktop-file-validate "$root/share/applications/corvo.desktop" 2>&1)
    [ -z "$problems" ] || { echo "FAIL: the desktop entry does not validate:"; echo "$problems"; exit 1; }
else
    echo "desktop-file-validate is not installed: the desktop entry is not checked"
fi
# The menu starts the installed program by its full path, whatever PATH the session has.
grep -qxF "Exec=$prefix/games/corvo --window" "$root/share/applications/corvo.desktop" ||
    { echo "FAIL: the desktop entry does not start $prefix/games/corvo"; exit 1; }
if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --no-net --pedantic "$root/$metainfo" ||
        { echo "FAIL: the metainfo does not validate"; exit 1; }
else
    echo "appstreamcli is not installed: the metainfo is not checked"
fi
"$root/bin/corvo-read" --help | grep -q '^Usage: corvo-read ' ||
    { echo "FAIL: the staged corvo-read does not show its help"; exit 1; }
# The staged corvo-read opens its window through the part installed with corvo, found from its
# own folder: a video driver that does not exist is the loaded part's complaint, where a part not
# found would be the loader's.
said=$(cd "$here/../reader/fixtures" && env -u WAYLAND_DISPLAY DISPLAY=:99 \
       SDL_VIDEODRIVER=nonexistent "$root/bin/corvo-read" --replay --window artist.app \
       </dev/null 2>&1)
case "$said" in
    "corvo-read: cannot start SDL's video"*) ;;
    *) echo "FAIL: the staged corvo-read's window replay says: $said"; exit 1 ;;
esac
bash "$here/installed_run.sh" "$root/games/corvo"
status=$?
[ "$status" = 0 ] || exit "$status"
# The README's uninstall: the manifest lists the paths without the DESTDIR; prefixed with it,
# its lines remove every file the install put in place.
sed "s|^|$stage|" "$build/install_manifest.txt" | xargs -d '\n' rm -f --
left=$(find "$stage" ! -type d)
[ -z "$left" ] || { echo "FAIL: files left after removing the manifest's: $left"; exit 1; }
