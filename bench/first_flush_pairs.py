#!/usr/bin/env python3
"""Exec to the first flushed frame of two builds' programs, started in turns.

usage: first_flush_pairs.py RUNS BIN_DIR_A BIN_DIR_B [SERVER_URL]

Each run starts BIN_DIR/pellomar offscreen on cores 6 and 7 (`taskset`) with a fresh home and
Qt's painting log on, and takes the time from before the spawn to the first "Flushing top"
line (stamped with the boot clock). No anchor: the two builds are compared with each other,
pair by pair, for changes too small for the anchored ratios of first_frame_bench to resolve.
With SERVER_URL (a running stand-in's address) it times the login screen's frame instead: the
first flush after the login screen is drawn into the window, less the splash's 1 s wait.
FLUSH_DISPLAY=:N runs both under that X server instead of offscreen.
Prints each build's median (least-greatest) and the median of the paired differences (A - B),
and the CPU time each start had used when its frame was flushed (user and system, every thread,
read from /proc at the flush line: the kernel counts it in clock ticks of 10 ms, so the mean of
many runs is printed, not the median).
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def device_of(line):
    key = "into paint device "
    at = line.find(key)
    return line[at + len(key):].split(" ")[0] if at >= 0 else None


def first_flush_ms(bin_dir, home, server_url=None):
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(os.path.join(home, "run"), mode=0o700)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local",
               XDG_CACHE_HOME=home + "/.cache", XDG_RUNTIME_DIR=home + "/run", QT_QPA_PLATFORM="offscreen",
               QT_LOGGING_RULES="qt.widgets.painting=true", QT_MESSAGE_PATTERN="%{time boot}|%{message}",
               PELLOMAR_SERVER_URL=server_url or "http://127.0.0.1:1")
    if os.environ.get("FLUSH_DISPLAY"):
        env.update(QT_QPA_PLATFORM="xcb", DISPLAY=os.environ["FLUSH_DISPLAY"])
    start = time.clock_gettime(time.CLOCK_BOOTTIME)
    child = subprocess.Popen(["taskset", "-c", "6,7", os.path.join(bin_dir, "pellomar")], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    flushed = None
    window = None  # the device of the window's first frame
    seen = server_url is None
    for line in child.stderr:
        if not seen:
            if "|Drawing" in line:
                window = window or device_of(line)
                seen = "LoginScreen(" in line and device_of(line) == window
            continue
        if "|Flushing top" in line:
            cpu = cpu_ms(child.pid)
            flushed = float(line.split("|")[0])
            break
    child.kill()
    child.wait()
    return None if flushed is None else ((flushed - start) * 1e3 - (1000 if server_url else 0), cpu)


def cpu_ms(pid):
    """User and system time of a process so far, its ended threads included."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1e3 / os.sysconf("SC_CLK_TCK")


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    runs, a, b = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    server_url = sys.argv[4] if len(sys.argv) == 5 else None
    home = os.path.join(tempfile.gettempdir(), "first_flush_pairs_%d" % os.getpid())
    times = {a: [], b: []}
    cpus = {a: [], b: []}
    for _ in range(runs):
        for side in (a, b):
            run = first_flush_ms(side, home, server_url)
            if run is None:
                sys.exit("%s drew no frame" % side)
            times[side].append(run[0])
            cpus[side].append(run[1])
    shutil.rmtree(home, ignore_errors=True)
    for side in (a, b):
        t = times[side]
        print("%s: median %.1f ms (%.1f-%.1f), %d runs; CPU by the frame: mean %.1f ms" %
              (side, statistics.median(t), min(t), max(t), len(t), statistics.mean(cpus[side])))
    diffs = [x - y for x, y in zip(times[a], times[b])]
    print("paired A - B: median %.1f ms, B sooner in %d of %d" % (statistics.median(diffs),
                                                                  sum(d > 0 for d in diffs), len(diffs)))


if __name__ == "__main__":
    main()
