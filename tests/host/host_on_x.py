#!/usr/bin/python3
"""The real pellomar program under a private Xvfb, as the window system sees it:

- its window stands at (10, 10) with 1280 by 720 pixels, and at a scale of 1.5
  at (15, 15) with 1920 by 1080 device pixels, titled, with the packaged 256 px
  icon; the window manager's close request ends the program with 0;
- on a screen of 1280 by 720 the window fills it from (0, 0), none of it off
  the screen;
- from a folder without data/app.so it ends with 1, says "Failed to create
  view controller." and never maps a window.

    host_on_x.py PROGRAM
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "road"))
import road_test as road  # noqa: E402  (its X helpers)

WAIT = 60  # a deadline for what never comes; every wait ends on its event


def start_xvfb(screen="2560x1440x24"):
    r, w = os.pipe()
    # -noreset: an X server resets when its last client leaves (each case's program as it closes),
    # and the next case's program, connecting meanwhile, is refused ("could not connect to display").
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            preexec_fn=road._die_with_parent)
    os.close(w)
    with os.fdopen(r, "rb") as f:
        number = f.readline().decode().strip()
    if not number.isdigit():
        raise SystemExit("Xvfb ended before naming its display")
    return xvfb, ":" + number


def start_program(program, display, home, scale=None):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_", "PELLOMAR_"))}
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_RUNTIME_DIR=home, DISPLAY=display,
               QT_QPA_PLATFORM="xcb", PELLOMAR_SERVER_URL="http://127.0.0.1:9")
    if scale:
        env["QT_SCALE_FACTOR"] = scale
    return subprocess.Popen([program], env=env, cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            preexec_fn=road._die_with_parent)


def poll(what, check, app=None):
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        got = check()
        if got:
            return got
        if app is not None and app.poll() is not None:
            raise AssertionError("the program ended (%s) while waiting for %s: %s"
                                 % (app.returncode, what, app.stderr.read().decode(errors="replace")[-3000:]))
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def window_with_icon(program, display, home, scale, expected):
    app = start_program(program, display, home, scale=scale)
    try:
        wid = poll("the main window", lambda: (road.x_windows(display, road.MAIN_TITLE) or [None])[0], app)
        geometry = road.x_geometry(display, wid)
        assert geometry == expected, "at a scale of %s the window stands at %s" % (scale or 1, geometry)
        poll("the window's 256 px icon", lambda: road.x_icon_size(display, wid) == (256, 256), app)
        road.x_close(display, wid)
        code = app.wait(WAIT)
        assert code == 0, "the program ended with %s after its window closed" % code
        print("ok: scale %s window at %s, icon 256x256, closed with 0" % (scale or 1, geometry))
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()


def missing_application(program, display, home):
    folder = os.path.join(home, "program")
    os.makedirs(os.path.join(folder, "data"))
    shutil.copy2(program, folder)
    bin_dir = os.path.dirname(program)
    for name in os.listdir(bin_dir):
        if ".so" in name and os.path.isfile(os.path.join(bin_dir, name)):
            os.symlink(os.path.join(bin_dir, name), os.path.join(folder, name))
    app = start_program(os.path.join(folder, "pellomar"), display, home)
    try:
        code = app.wait(WAIT)
    except subprocess.TimeoutExpired:
        app.kill()
        app.wait()
        raise AssertionError("the program without its application did not end")
    err = app.stderr.read().decode(errors="replace")
    assert code == 1, "without data/app.so the program ended with %s" % code
    assert "Failed to create view controller." in err, "it said %r" % err
    assert not road.x_windows(display, road.MAIN_TITLE), "a window was mapped"
    print("ok: without data/app.so exit 1, no window")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    xvfb, display = start_xvfb()
    small = None
    home = tempfile.mkdtemp(prefix="pellomar-host-x-")
    os.chmod(home, 0o700)
    try:
        # As a user starts it on a plain X server (no scale), and at a scale of 1.5.
        window_with_icon(program, display, home, None, (10, 10, 1280, 720))
        window_with_icon(program, display, home, "1.5", (15, 15, 1920, 1080))
        missing_application(program, display, home)
        # A screen just as large as the window.
        small, small_display = start_xvfb("1280x720x24")
        window_with_icon(program, small_display, home, None, (0, 0, 1280, 720))
    except AssertionError as e:
        print("FAILED: %s" % e)
        return 1
    finally:
        for x in (xvfb, small):
            if x is not None:
                x.terminate()
                x.wait()
        shutil.rmtree(home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
