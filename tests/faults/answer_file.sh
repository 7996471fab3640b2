#!/usr/bin/env bash
# The answer file cannot be written: choosing a role (or filling the first buffer) ends the
# program through its error stop. The terminal is given back first, the "Runtime error" line
# follows on it, and the exit status is the error code.
#   readonly: the run folder is a read-only mount: creating the file fails, 030 (EROFS).
#   full:     the run folder is a full tmpfs: the first 128-byte write stores nothing, 101.
#   folder:   a folder takes the file's name: 021 (EISDIR).
#   symlink:  a symbolic link takes the name: 040 (ELOOP), the link is never followed.
#   fifo:     a named pipe takes the name: 106 at once, the open never waits for a reader.
#   fifo_reader: the same with a reader holding the pipe open: 106, nothing written into it.
#   fsize:    a file-size limit of 100 bytes (prlimit) and 100 keys at the handle: the write
#             that crosses the limit fails (no SIGXFSZ death), 101; the first 100 bytes are kept
#             and the terminal's settings are as before.
# The mounts are made in a private mount namespace (unshare -m as root, unshare -rm otherwise);
# where neither is allowed those two cases are skipped.
# Usage: answer_file.sh CORVO readonly|full|folder|symlink|fifo|fifo_reader|fsize
set -u
corvo=$(readlink -f "$1")
case="${2:-}"

if [ "$case" = readonly ] || [ "$case" = full ]; then
    if [ -z "${CORVO_FAULT_PRIVATE_MOUNTS:-}" ]; then
        export CORVO_FAULT_PRIVATE_MOUNTS=1
        for flags in -m -rm; do
            if unshare "$flags" --propagation private true 2>/dev/null; then
                exec unshare "$flags" --propagation private bash "$0" "$@"
            fi
        done
        echo "no private mount namespace can be made here: skipped"
        exit 77
    fi
fi
. "$(dirname "$0")/lib.sh"

e2e_setup
run="$E2E_DIR/run"
code=""
command=("$corvo")
# A folder with a file system mounted on it cannot be removed: detached before the cleanup (the
# pane's processes may still be leaving it).
unmount_and_clean() {
    e2e_tmux kill-server >/dev/null 2>&1
    mountpoint -q "$run" && umount -l "$run"
    e2e_cleanup
}
case "$case" in
    readonly)
        trap unmount_and_clean EXIT
        mount -t tmpfs -o size=64k tmpfs "$run" && mount -o remount,ro "$run" ||
            { echo "no read-only mount can be made here: skipped"; exit 77; }
        touch "$run/probe" 2>/dev/null && e2e_fail "the read-only folder took a file"
        code=030
        ;;
    full)
        trap unmount_and_clean EXIT
        mount -t tmpfs -o size=16k tmpfs "$run" ||
            { echo "no tmpfs can be mounted here: skipped"; exit 77; }
        dd if=/dev/zero of="$run/filler" bs=1k 2>/dev/null
        printf x >"$run/probe" 2>/dev/null && e2e_fail "the tmpfs is not full"
        rm -f "$run/probe"
        code=101
        ;;
    folder)
        mkdir "$run/vododara.app"
        code=021
        ;;
    symlink)
        printf 'kept as it is\n' >"$run/target.txt"
        ln -s target.txt "$run/vododara.app"
        code=040
        ;;
    fifo)
        mkfifo "$run/vododara.app"
        code=106
        ;;
    fifo_reader)
        mkfifo "$run/vododara.app"
        exec 3<>"$run/vododara.app"  # a reader (and writer) that never reads
        code=106
        ;;
    fsize)
        command=(prlimit --fsize=100 "$corvo")
        code=101
        ;;
    *) echo "usage: $0 CORVO readonly|full|folder|symlink|fifo|fifo_reader|fsize" >&2; exit 2 ;;
esac

fault_start "answer file: $case" "${command[@]}"
fault_to_menu
e2e_send_keys Enter
case "$case" in
    fifo | fifo_reader)
        # The Artist's file is created at the Enter: the end follows at once.
        fault_expect_status 106 5
        ;;
esac
if [ "$case" = full ] || [ "$case" = fsize ]; then
    # The title and label hold 40 bytes; 100 more keys fill the first buffer.
    e2e_wait_for_text "Whats your handle?" 60
    e2e_send_keys -l "$(printf 'k%.0s' $(seq 100))"
fi
fault_expect_status $((10#$code))
pane=$(e2e_capture)
[ "$(printf '%s\n' "$pane" | sed -n 1p)" = "$MARKER" ] || e2e_fail "the pane lost its first line"
printf '%s\n' "$pane" | sed -n 2p | grep -qE "^Runtime error $code at [0-9A-F]{4}:[0-9A-F]{4}\.$" ||
    e2e_fail "no 'Runtime error $code at SSSS:OOOO.' line below the pane's first line"
[ "$(printf '%s\n' "$pane" | grep -c '[^ ]')" = 2 ] || e2e_fail "the pane shows more than it should"
case "$case" in
    full)
        [ "$(stat -c %s "$run/vododara.app")" = 0 ] || e2e_fail "the full disk took bytes"
        ;;
    folder)
        [ -d "$run/vododara.app" ] && [ -z "$(ls -A "$run/vododara.app")" ] ||
            e2e_fail "the folder changed"
        ;;
    symlink)
        [ -L "$run/vododara.app" ] || e2e_fail "the link is gone"
        [ "$(cat "$run/target.txt")" = "kept as it is" ] || e2e_fail "the link's target changed"
        ;;
    fifo)
        [ -p "$run/vododara.app" ] || e2e_fail "the named pipe is gone"
        ;;
    fifo_reader)
        [ -p "$run/vododara.app" ] || e2e_fail "the named pipe is gone"
        if read -r -t 1 -N 1 -u 3 _; then e2e_fail "bytes were written into the pipe"; fi
        ;;
    fsize)
        fault_expect_file "Corvo Artist Application\r\nUser Handle - $(printf 'k%.0s' $(seq 60))"
        fault_expect_settings_as_before
        ;;
esac
echo "PASS"
