#!/usr/bin/env python3
# Start-up cost of the terminal query: milliseconds from the start of corvo to its first frame
# (the found display's prompt drawn), with the query and without it (CORVO_COLOR forces the
# depth), in a bare pty that answers nothing and inside tmux, whose answers are relayed to corvo
# through a pty of this script; and, in the same run, against its floors (bench/first_frame_libc
# and bench/first_frame_linked beside corvo: the prompt drawn at once by the C library alone,
# and by the same program with the seven libraries corvo linked before its window and player
# were loaded on first need). In the bare pty the turns interleave, corvo with and without the
# query and each floor one after the other, so the machine's load falls on all alike. Prints
# rows of the benchmark table, with the load average.
# Usage: bench/startup_bench.py CORVO [RUNS]
import os
import pty
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

FIRST_FRAME = b">corvo"  # the found display's prompt, drawn by the first frame only
LIMIT_S = 10.0


def run_once(corvo, forced, relay_fd):
    """Starts corvo (or a floor) on a new pty; returns the milliseconds to its first frame."""
    env = dict(os.environ)
    env.pop("COLORTERM", None)
    env["TERM"] = "xterm-256color"
    if forced:
        env["CORVO_COLOR"] = "24bit"
    else:
        env.pop("CORVO_COLOR", None)
    start = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(corvo, [corvo], env)
    seen = b""
    elapsed = None
    try:
        while time.monotonic() - start < LIMIT_S:
            fds = [fd] + ([relay_fd] if relay_fd is not None else [])
            ready, _, _ = select.select(fds, [], [], 0.5)
            if fd in ready:
                data = os.read(fd, 65536)
                if relay_fd is not None:
                    os.write(relay_fd, data)
                seen = (seen + data)[-4096:]
                if FIRST_FRAME in seen:
                    elapsed = (time.monotonic() - start) * 1000.0
                    break
            if relay_fd is not None and relay_fd in ready:
                os.write(fd, os.read(relay_fd, 65536))
    finally:
        os.kill(pid, signal.SIGTERM)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            try:
                ready, _, _ = select.select([fd], [], [], 0.1)
                if ready and not os.read(fd, 65536):
                    break
            except OSError:
                break
        os.waitpid(pid, 0)
        os.close(fd)
    if elapsed is None:
        raise SystemExit("%s drew no first frame within %.0f s" % (corvo, LIMIT_S))
    return elapsed


def measure(corvo, runs, relay_fd):
    rows = {}
    for forced in (True, False):
        times = [run_once(corvo, forced, relay_fd) for _ in range(runs)]
        rows[forced] = statistics.median(times)
    return rows


def relay_main(corvo, runs, out_path):
    """Inside the tmux pane: corvo's pty relayed to the pane, so tmux answers the query."""
    tty = os.open("/dev/tty", os.O_RDWR)
    import termios
    import tty as ttymod
    saved = termios.tcgetattr(tty)
    ttymod.setraw(tty)
    try:
        rows = measure(corvo, runs, tty)
    finally:
        termios.tcsetattr(tty, termios.TCSADRAIN, saved)
    with open(out_path, "w") as out:
        out.write("%.1f %.1f\n" % (rows[True], rows[False]))


def row(where, rows, runs):
    without, with_query = rows[True], rows[False]
    print("| start-up | start to the first frame, %s, with the query (median of %d) "
          "| without the query (CORVO_COLOR=24bit) %.1f ms | %.1f ms | %+.1f ms | - | - |"
          % (where, runs, without, with_query, with_query - without))


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "--relay":
        relay_main(sys.argv[2], int(sys.argv[3]), sys.argv[4])
        return
    corvo = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    folder = tempfile.mkdtemp(prefix="corvo-startup.")
    try:
        os.chdir(folder)
        print("| machine | load average (1, 5, 15 minutes) before the start-up rows | - | %s | - | - | - |"
              % " ".join(open("/proc/loadavg").read().split()[:3]))
        bench = os.path.join(os.path.dirname(corvo), "bench")
        names = ("first_frame_libc", "first_frame_linked")
        turns = {True: [], False: []}
        floor_turns = {name: [] for name in names}
        for _ in range(runs):
            for forced in (True, False):
                turns[forced].append(run_once(corvo, forced, None))
            for name in names:
                floor_turns[name].append(run_once(os.path.join(bench, name), True, None))
        bare = {forced: statistics.median(times) for forced, times in turns.items()}
        floors = {name: statistics.median(times) for name, times in floor_turns.items()}
        row("bare pty that answers nothing", bare, runs)
        for forced, how in ((False, "with the query"), (True, "without the query (CORVO_COLOR=24bit)")):
            ratio = bare[forced] / floors["first_frame_libc"]
            print("| start-up | start to the first frame, bare pty, %s (median of %d) "
                  "| libc only %.2f ms; the same seven libraries linked %.2f ms | %.2f ms "
                  "| %.2f x libc only | <= 1.5 x libc only | %s |"
                  % (how, runs, floors["first_frame_libc"], floors["first_frame_linked"],
                     bare[forced], ratio, "met" if ratio <= 1.5 else "MISSED"))
        if shutil.which("tmux") is None:
            print("| start-up | start to the first frame, inside tmux | - | tmux missing | - | - | - |")
            return
        sock = os.path.join(folder, "tmux.sock")
        conf = os.path.join(folder, "tmux.conf")
        out = os.path.join(folder, "tmux.out")
        with open(conf, "w") as c:
            c.write("set -g status off\nset -g default-size 80x25\n")
        tmux = ["tmux", "-S", sock, "-f", conf]
        env = dict(os.environ)
        env.pop("TMUX", None)
        subprocess.run(tmux + ["new-session", "-d", "-x", "80", "-y", "25",
                               sys.executable, os.path.abspath(__file__), "--relay", corvo,
                               str(runs), out], check=True, env=env)
        deadline = time.monotonic() + 120
        while not os.path.exists(out) and time.monotonic() < deadline:
            time.sleep(0.2)
        subprocess.run(tmux + ["kill-server"], env=env, stderr=subprocess.DEVNULL)
        if not os.path.exists(out):
            raise SystemExit("the run inside tmux gave no figures")
        without, with_query = (float(v) for v in open(out).read().split())
        row("inside tmux (its answers relayed)", {True: without, False: with_query}, runs)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
