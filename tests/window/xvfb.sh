# An X server of its own for the runs and pictures of the window, sourced by the scripts that
# need one. xvfb_start DIR starts Xvfb (1024 x 768, so the window opens at 818 x 614) on a free
# display, exports DISPLAY and waits until the server answers a client (xdpyinfo); at the exit
# the X server, the run in XVFB_RUN_PID (when set) and DIR go. Returns 1 when no display came up
# or it never answered.
XVFB_PID=
XVFB_RUN_PID=
xvfb_start() {
    local dir=$1
    # shellcheck disable=SC2064  # the folder is fixed now
    trap "xvfb_stop '$dir'" EXIT
    # Xvfb writes the number of the display it found free.
    exec 3>"$dir/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
    [ -s "$dir/display" ] || return 1
    export DISPLAY=":$(cat "$dir/display")"
    # A display named is not yet one that answers: on a busy machine a client can go unanswered
    # for a while after the server named it, so it counts as up once a client's query is answered.
    for _ in $(seq 200); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

xvfb_stop() {
    [ -n "$XVFB_RUN_PID" ] && kill "$XVFB_RUN_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    rm -rf "$1"
}
