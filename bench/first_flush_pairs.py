#!/usr/bin/env python3
"""Exec to the first flushed frame of two builds' programs, started in turns.

usage: first_flush_pairs.py RUNS BIN_DIR_A BIN_DIR_B

Each run starts BIN_DIR/pellomar offscreen on cores 6 and 7 (`taskset`) with a fresh home and
Qt's painting log on, and takes the time from before the spawn to the first "Flushing top"
line (stamped with the boot clock). No anchor: the two builds are compared with each other,
pair by pair, for changes too small for the anchored ratios of first_frame_bench to resolve.
Prints each build's median (least-greatest) and the median of the paired differences (A - B).
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def first_flush_ms(bin_dir, home):
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(os.path.join(home, "run"), mode=0o700)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local",
               XDG_CACHE_HOME=home + "/.cache", XDG_RUNTIME_DIR=home + "/run", QT_QPA_PLATFORM="offscreen",
               QT_LOGGING_RULES="qt.widgets.painting=true", QT_MESSAGE_PATTERN="%{time boot}|%{message}",
               PELLOMAR_SERVER_URL="http://127.0.0.1:1")
    start = time.clock_gettime(time.CLOCK_BOOTTIME)
    child = subprocess.Popen(["taskset", "-c", "6,7", os.path.join(bin_dir, "pellomar")], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    flushed = None
    for line in child.stderr:
        if "|Flushing top" in line:
            flushed = float(line.split("|")[0])
            break
    child.kill()
    child.wait()
    return None if flushed is None else (flushed - start) * 1e3


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    runs, a, b = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    home = os.path.join(tempfile.gettempdir(), "first_flush_pairs_%d" % os.getpid())
    times = {a: [], b: []}
    for _ in range(runs):
        for side in (a, b):
            ms = first_flush_ms(side, home)
            if ms is None:
                sys.exit("%s drew no frame" % side)
            times[side].append(ms)
    shutil.rmtree(home, ignore_errors=True)
    for side in (a, b):
        t = times[side]
        print("%s: median %.1f ms (%.1f-%.1f), %d runs" % (side, statistics.median(t), min(t), max(t), len(t)))
    diffs = [x - y for x, y in zip(times[a], times[b])]
    print("paired A - B: median %.1f ms, B sooner in %d of %d" % (statistics.median(diffs),
                                                                  sum(d > 0 for d in diffs), len(diffs)))


if __name__ == "__main__":
    main()
