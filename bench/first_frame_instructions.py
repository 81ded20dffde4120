#!/usr/bin/env python3
"""Instructions from exec to the first visible frame, counted by callgrind (load-independent),
for the real program and the bare QLabel window side by side, with the same probe as
first_frame_bench (Qt's painting log). Each child is stopped with SIGTERM at the frame; callgrind
writes its totals on the way out.

  bench/first_frame_instructions.py BUILD_DIR [runs]

Prints "ROW first_frame_instructions: project N Ir, anchor M Ir, ratio R" and the same for the
login screen (the stand-in server started with the demo seed; no stored session)."""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def device_of(line):
    """The paint device a painting-log "Drawing" line draws into."""
    key = "into paint device "
    at = line.find(key)
    return line[at + len(key):].split(" ", 1)[0] if at >= 0 else None


def run_to_frame(program, env_extra, before, out_file, timeout=600):
    home = tempfile.mkdtemp(prefix="ff_instr_")
    os.makedirs(os.path.join(home, "run"), mode=0o700)
    env = dict(os.environ)
    env.update({
        "HOME": home, "XDG_CONFIG_HOME": home + "/.config", "XDG_DATA_HOME": home + "/.local/share",
        "XDG_CACHE_HOME": home + "/.cache", "XDG_RUNTIME_DIR": home + "/run", "QT_QPA_PLATFORM": "offscreen",
        "QT_LOGGING_RULES": "qt.widgets.painting=true", "QT_MESSAGE_PATTERN": "%{time boot}|%{message}",
    })
    env.update(env_extra)
    p = subprocess.Popen(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file, program],
                         env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
    seen = not before
    window = None
    buf = b""
    deadline = time.time() + timeout
    found = False
    while time.time() < deadline and not found:
        r, _, _ = select.select([p.stderr], [], [], 1)
        if not r:
            if p.poll() is not None:
                break
            continue
        chunk = os.read(p.stderr.fileno(), 65536)
        if not chunk:
            break
        buf += chunk
        while b"\n" in buf:
            line, buf = buf.split(b"\n", 1)
            text = line.decode(errors="replace")
            if not seen:
                # Only a drawing into the window's device counts: a screen built ahead is drawn
                # once into a picture while hidden.
                drawing = "|Drawing" in text
                if drawing and window is None:
                    window = device_of(text)
                seen = drawing and before in text and device_of(text) == window
            elif "|Flushing" in text:
                found = True
                break
    p.send_signal(signal.SIGTERM)
    try:
        p.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.wait()
    shutil.rmtree(home, ignore_errors=True)
    if not found:
        return None
    with open(out_file) as f:
        for line in f:
            if line.startswith("totals:") or line.startswith("summary:"):
                return int(line.split()[1])
    return None


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    program = os.path.join(build, "bin", "pellomar")
    bare = os.path.join(build, "bench", "bare_window")
    if not os.path.exists(bare):
        bare = os.path.join(build, "bin", "bare_window")
    server = subprocess.Popen([os.path.join(build, "bin", "standin-server"), "--port", "0", "--seed", "demo"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
    url = None
    for _ in range(200):
        line = server.stdout.readline().decode()
        if line.startswith("listening on "):
            url = "http://" + line[len("listening on "):].strip()
            break
    out = tempfile.mkdtemp(prefix="ff_cg_")
    try:
        rows = [("first_frame_instructions", {"PELLOMAR_SERVER_URL": "http://127.0.0.1:9"}, "")]
        if url:
            rows.append(("login_screen_instructions", {"PELLOMAR_SERVER_URL": url}, "LoginScreen("))
        for name, env, before in rows:
            pairs = []
            for i in range(runs):
                a = run_to_frame(program, env, before, os.path.join(out, "p%d" % i))
                b = run_to_frame(bare, {}, "", os.path.join(out, "a%d" % i))
                if a and b:
                    pairs.append((a, b))
            if not pairs:
                print("ROW %s: no frame seen" % name)
                continue
            ratios = sorted(a / b for a, b in pairs)
            a, b = pairs[len(pairs) // 2]
            print("ROW %s: project %d Ir, anchor %d Ir, ratio %.2f (min %.2f, max %.2f, %d pairs)"
                  % (name, a, b, ratios[len(ratios) // 2], ratios[0], ratios[-1], len(pairs)), flush=True)
        print("callgrind files in", out)
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
