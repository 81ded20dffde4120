#!/usr/bin/python3
"""The road test: drives the real pellomar program under Xvfb with X key and
mouse events only (xdotool), against the stand-in server and loopback
printers, and checks what reached the server and the printers.

    road_test.py BIN_DIR SOURCE_DIR OUT_DIR [ROAD]     drive a road (all of them
        one after another when none is named; see ROADS)
    road_test.py --list    the roads, as CTest names them
    road_test.py BIN_DIR SOURCE_DIR OUT_DIR --explore  start everything, print
        DISPLAY, the probe's socket and the server, and wait until the program
        closes or the script is interrupted

The program describes its screens to the probe (host/ui_probe.cpp) when
PELLOMAR_UI_PROBE names a socket: the test learns there where to click and
when a screen has appeared. Every wait polls something that happens (the
probe, the server's request log, the printers' sockets) against a deadline.
On failure it prints what it was waiting for, the last screen, the last
requests and the program's stderr, and leaves road_test_failure-ROAD.png
and road_test_last_probe-ROAD.json in OUT_DIR.

Each road starts its own Xvfb, server and program, so CTest runs them side
by side and each stays under ROAD_SECONDS as areas add their legs.
"""
import ctypes
import datetime
import json
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

# The whole road, on a loaded 2-core machine (CTest gives 30 s more; a sanitizer build raises both).
ROAD_SECONDS = int(os.environ.get("ROAD_SECONDS", "270"))
STEP_SECONDS = 60         # one wait: a deadline for what never comes
POLL = 0.05
DOUBLE_CLICK_SECONDS = 0.6  # past Qt's double-click time (400 ms)
SCREEN = "1366x768x24"    # the program opens a 1280x720 window at (10, 10)


class RoadFailure(Exception):
    pass


_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    # The road's processes end with it, even when it is killed (a test timeout).
    _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


# ---------------------------------------------------------------- printers

class LoopbackPrinter:
    """A network printer on loopback: keeps the bytes of every connection."""

    def __init__(self, host, port):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind((host, port))
        self.sock.listen(8)
        self.host, self.port = self.sock.getsockname()
        self.jobs = []          # [bytes so far, closed by the client]
        self.lock = threading.Lock()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            job = [bytearray(), False]
            with self.lock:
                self.jobs.append(job)
            threading.Thread(target=self._read, args=(conn, job), daemon=True).start()

    def _read(self, conn, job):
        with conn:
            while True:
                try:
                    chunk = conn.recv(65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    break
                with self.lock:
                    job[0] += chunk
        with self.lock:
            job[1] = True

    def finished_jobs(self):
        with self.lock:
            return [bytes(b) for b, closed in self.jobs if closed]

    def close(self):
        self.sock.close()


def label_printer():
    """A printer on port 9100 (where the program sends labels) of a loopback
    address of its own, out of the way of anything else using 9100."""
    for _ in range(50):
        host = "127.%d.%d.%d" % (random.randint(1, 254), random.randint(0, 254), random.randint(2, 254))
        try:
            return LoopbackPrinter(host, 9100)
        except OSError:
            continue
    raise RoadFailure("no loopback address with a free port 9100")


# ---------------------------------------------------------------- the main window on X

MAIN_TITLE = "Quenbys Sorvel Mirado (Lumo Edition 1.0.0)"


def x_run(display, *args):
    return subprocess.run(list(args), env=dict(os.environ, DISPLAY=display), capture_output=True, timeout=20)


def x_windows(display, title):
    """Ids of the mapped windows with exactly that title."""
    out = x_run(display, "xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title))
    return [int(w) for w in out.stdout.split()]


def x_geometry(display, wid):
    """(x, y, width, height) of a window on the screen, in device pixels."""
    out = x_run(display, "xwininfo", "-id", str(wid)).stdout.decode()
    field = lambda name: int(re.search(name + r":\s+(-?\d+)", out).group(1))
    return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))


def x_property(display, wid, name, length=256):
    return x_run(display, "xprop", "-id", str(wid), "-len", str(length), name).stdout.decode()


def x_icon_size(display, wid):
    """(width, height) of the window's first icon, or None."""
    out = x_property(display, wid, "_NET_WM_ICON", 8)  # its size; xprop skips the picture
    m = re.search(r"Icon \((\d+) x (\d+)\)", out) or re.search(r"= (\d+), (\d+)", out)
    return (int(m.group(1)), int(m.group(2))) if m else None


def x_close(display, wid):
    """Asks the window to close as a window manager does (WM_DELETE_WINDOW)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class XEvent(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RoadFailure("cannot open display " + display)
    try:
        ev = XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = wid
        ev.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(dpy, wid, 0, 0, ctypes.byref(ev))
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


# ---------------------------------------------------------------- what the probe shows

class Screen:
    """One answer of the probe: the visible widgets of the top-level windows,
    in drawing order, each with its parent's index."""

    def __init__(self, doc):
        self.doc = doc
        self.widgets = doc["widgets"]
        for i, w in enumerate(self.widgets):
            w["index"] = i

    @property
    def title(self):
        return self.doc["activeTitle"]

    @property
    def focus(self):
        return self.doc["focusName"]

    def window_of(self, widget):
        starts = [w["first"] for w in self.doc["windows"]]
        return self.doc["windows"][max(i for i, f in enumerate(starts) if f <= widget["index"])]

    def within(self, widget, name):
        p = widget["parent"]
        while p >= 0:
            if self.widgets[p]["name"] == name:
                return True
            p = self.widgets[p]["parent"]
        return False

    def find_all(self, cls=None, name=None, text=None, accessible=None, within=None, window=None,
                 shown=True, clickable=False, id=None):
        """Widgets matching every given test. `shown`: some of it inside its
        ancestors; `clickable`: a click there reaches it (nothing above it)."""
        def fits(w):
            return ((cls is None or w["class"] == cls) and (name is None or w["name"] == name)
                    and (text is None or w.get("text") == text)
                    and (accessible is None or w.get("accessible") == accessible)
                    and (id is None or w.get("id") == id)
                    and (not shown or w["shown"][2] > 0) and (not clickable or "hit" in w)
                    and (within is None or self.within(w, within))
                    and (window is None or self.window_of(w)["title"] == window))
        return [w for w in self.widgets if fits(w)]

    def find(self, **kw):
        found = self.find_all(**kw)
        return found[-1] if found else None  # the last drawn is on top

    def texts(self):
        return [w["text"] for w in self.widgets if w.get("text")]


# ---------------------------------------------------------------- the road's machinery

class Road:
    def __init__(self, bin_dir, src_dir, out_dir, name="road"):
        self.name = name
        self.bin_dir, self.src_dir, self.out_dir = (os.path.abspath(d) for d in (bin_dir, src_dir, out_dir))
        self.tmp = tempfile.mkdtemp(prefix="pellomar-road-")
        self.procs = []
        self.printers = []
        self.waiting = "the start"
        self.last_screen = None
        self.app = None
        # While a walk's opener runs: the click that may open its sheet or question (see opening_click).
        self.watch_clicks = False
        self.opening_click = None
        self.double_clicked = set()  # the walks whose sheet was opened by a double click too
        self.double_on = None  # the opening click an opener run again makes a double click
        self.display = None
        self.server_url = None
        self.started = time.monotonic()
        self.deadline = self.started + ROAD_SECONDS
        self.pixels = None  # the X server's pixels (XPixels), opened at the first look
        self.rating_answered = False  # the program asks for a rating once in its life (its HOME)

    # --- processes

    def _spawn(self, name, args, env=None, **kw):
        out = open(os.path.join(self.tmp, name + ".out"), "wb")
        err = open(os.path.join(self.tmp, name + ".err"), "wb")
        p = subprocess.Popen(args, env=env, stdout=kw.pop("stdout", out), stderr=err, stdin=subprocess.DEVNULL,
                             start_new_session=True, preexec_fn=_die_with_parent, **kw)
        self.procs.append(p)
        return p

    def start_xvfb(self):
        # Roads start side by side: the socket folder is made before any Xvfb
        # races to make it, and a display that does not answer is started again.
        os.makedirs("/tmp/.X11-unix", exist_ok=True)
        try:
            os.chmod("/tmp/.X11-unix", 0o1777)
        except OSError:
            pass
        for attempt in range(3):
            self._start_xvfb_once()
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                if x_run(self.display, "xdpyinfo").returncode == 0:
                    return
                time.sleep(POLL)
            xvfb = self.procs.pop()
            os.killpg(xvfb.pid, signal.SIGTERM)
            xvfb.wait(5)
        raise RoadFailure("Xvfb's display %s never answered" % self.display)

    def _start_xvfb_once(self):
        r, w = os.pipe()
        # -noreset: an X server resets when its last client leaves (here the xdpyinfo that finds
        # it up), and a client that connects meanwhile is refused ("could not connect to display").
        self._spawn("xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", SCREEN, "-nolisten", "tcp", "-noreset"],
                    pass_fds=(w,))
        os.close(w)
        self.waiting = "Xvfb to name its display"
        with os.fdopen(r, "rb") as f:
            number = f.readline().decode().strip()
        if not number.isdigit():
            raise RoadFailure("Xvfb ended before naming its display")
        self.display = ":" + number

    def start_server(self):
        # As scripts/demo starts it (--demo: a free port, the demo shop in a database file), with the
        # test controls added for the request log.
        p = self._spawn("server", [os.path.join(self.bin_dir, "standin-server"), "--demo",
                                   os.path.join(self.tmp, "demo-data"), "--test-controls"], stdout=subprocess.PIPE)
        self.waiting = "the stand-in server's first line"
        line = p.stdout.readline().decode()
        m = re.match(r"listening on 127\.0\.0\.1:(\d+)", line)
        if not m:
            raise RoadFailure("the stand-in server said %r" % line)
        self.server_url = "http://127.0.0.1:" + m.group(1)

    def start_app(self):
        home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "runtime")
        for d in (home, runtime):
            os.makedirs(d, mode=0o700)
        self.probe_path = os.path.join(self.tmp, "probe.sock")
        env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_", "PELLOMAR_"))}
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   XDG_RUNTIME_DIR=runtime, DISPLAY=self.display, QT_QPA_PLATFORM="xcb",
                   PELLOMAR_SERVER_URL=self.server_url, PELLOMAR_WEB_URL=self.server_url,
                   PELLOMAR_UI_PROBE=self.probe_path)
        self.app = self._spawn("pellomar", [os.path.join(self.bin_dir, "pellomar")], env=env, cwd=home)

    def stop(self):
        if self.pixels:
            self.pixels.close()  # before its server goes
            self.pixels = None
        for p in reversed(self.procs):
            if p.poll() is None:
                os.killpg(p.pid, signal.SIGTERM)
        for p in reversed(self.procs):
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
        for printer in self.printers:
            printer.close()

    def app_stderr(self):
        try:
            with open(os.path.join(self.tmp, "pellomar.err"), "rb") as f:
                return f.read().decode(errors="replace")[-6000:]
        except OSError:
            return ""

    # --- waiting

    def wait(self, what, check, seconds=STEP_SECONDS, required=True):
        """Polls `check` until it gives something true, and gives that; after
        `seconds` fails, or gives None when not `required`."""
        self.waiting = what
        end = min(time.monotonic() + seconds, self.deadline)
        while True:
            got = check()
            if got:
                return got
            if self.app is not None and self.app.poll() is not None:
                raise RoadFailure("the program ended (exit %s) while waiting for %s" % (self.app.returncode, what))
            if time.monotonic() > end:
                if not required:
                    return None
                raise RoadFailure("timed out waiting for " + what)
            time.sleep(POLL)

    def probe(self):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        data = b""
        try:
            s.settimeout(5)
            s.connect(self.probe_path)
            while chunk := s.recv(1 << 20):
                data += chunk
        except OSError:
            return None
        finally:
            s.close()
        self.last_screen = Screen(json.loads(data))
        return self.last_screen

    def seen(self, **criteria):
        """The widget, if the screen shows it now."""
        s = self.probe()
        return s.find(**criteria) if s else None

    def wait_for(self, what, **criteria):
        return self.wait(what, lambda: self.seen(**criteria))

    def focus(self):
        s = self.probe()
        return s.focus if s else None

    def wait_focus(self, name):
        self.wait("the focus on " + name, lambda: self.focus() == name)

    def tab(self):
        """One Tab, and the wait until the program has moved the focus: a look at the focus
        right after the key may still see the field before it."""
        def focus_id():
            s = self.probe()
            return s.doc.get("focusId") if s else None
        before = focus_id()
        self.keys("Tab")
        self.wait("the focus to leave " + str(self.last_screen.focus if self.last_screen else None),
                  lambda: focus_id() not in (None, before))

    # --- input: X events only

    def xdo(self, *args):
        subprocess.run(["xdotool", *args], check=True, env=dict(os.environ, DISPLAY=self.display),
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=20)

    def move_to(self, x, y):
        """The pointer to (x, y). xdotool's --sync waits 15 s for a motion that never comes when
        the pointer stands there already, so a move to where it stands is left out."""
        if self.pointer() != (x, y):
            self.xdo("mousemove", "--sync", str(x), str(y))

    def click_at(self, x, y, criteria=None, times=1):
        """One click (`times` 2: a double click, its presses 80 ms apart). Two clicks at one place
        within the double-click time are a double click, whose second press the program drops when
        the first closed its screen: a user's two clicks on two back arrows in one place stand
        further apart, and so do the road's."""
        last = getattr(self, "last_click", None)
        if last and abs(last[0] - x) <= 8 and abs(last[1] - y) <= 8:
            time.sleep(max(0.0, last[2] + DOUBLE_CLICK_SECONDS - time.monotonic()))
        if self.double_on and (criteria == self.double_on["criteria"] if criteria else (x, y) == self.double_on["at"]):
            times = 2
        if self.watch_clicks:
            self.opening_click = {"at": (x, y), "criteria": criteria, "overlays": overlays_up(self.probe()),
                                  "requests": asked(self)}
        self.move_to(x, y)
        self.xdo("click", *(["--repeat", str(times), "--delay", "80"] if times > 1 else []), "1")
        self.last_click = (x, y, time.monotonic())

    def pointer(self):
        """Where the pointer stands, as the X server says."""
        out = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=dict(os.environ, DISPLAY=self.display),
                             capture_output=True, timeout=20, check=True).stdout.decode()
        at = dict(line.split("=", 1) for line in out.split())
        return int(at["X"]), int(at["Y"])

    def click(self, what, **criteria):
        """Waits until a click can reach the widget, then clicks it there. A widget below or above
        the visible part of a scrolling report page is brought into view with the wheel, as a user
        would, over the page's scroll bar."""
        def reach():
            w = self.seen(clickable=True, **criteria)
            if w:
                return w
            target, page = self.seen(**dict(criteria, shown=False)), self.seen(name="ReportPageScroll")
            if target and page:
                px, py, pw, ph = page["shown"]
                down = target["rect"][1] + target["rect"][3] > py + ph
                self.move_to(px + pw - 6, py + ph // 2)
                self.xdo("click", "5" if down else "4")
            return None
        w = self.wait(what, reach)
        self.click_at(*w["hit"], criteria=criteria)
        return w

    def keys(self, *names):
        self.opening_click = None  # the opener's last input was no click
        self.xdo("key", "--delay", "40", *names)

    def type(self, text):
        self.opening_click = None
        self.xdo("type", "--delay", "25", text)

    # --- the server

    def requests(self, suffix=""):
        with urllib.request.urlopen(self.server_url + "/__test/requests", timeout=60) as r:
            return [q for q in json.loads(r.read()) if q["path"].endswith(suffix)]

    def lose_answer(self, path, mode):
        """The server's test control: the next request to `path` loses its answer ("cut": stored,
        then the connection closed; see server/ENDPOINTS.md)."""
        body = urllib.parse.urlencode({"path": path, "mode": mode}).encode()
        with urllib.request.urlopen(self.server_url + "/__test/lose_answer", data=body, timeout=60) as r:
            expect(r.status == 200, "the lost-answer control refused: %r" % r.read())

    # --- output

    def fault(self, path, times, status):
        """The next `times` requests to `path` are answered with `status` and a busy server's refusal."""
        body = urllib.parse.urlencode({"path": path, "times": times, "status": status,
                                       "body": '{"status":"error","message":"Server busy"}'}).encode()
        with urllib.request.urlopen(self.server_url + "/__test/fault", data=body, timeout=60) as r:
            expect(r.status == 200, "the fault control refused: %r" % r.read())

    def unfault(self, path):
        body = urllib.parse.urlencode({"path": path}).encode()
        with urllib.request.urlopen(self.server_url + "/__test/unfault", data=body, timeout=60) as r:
            expect(r.status == 200, "the unfault control refused: %r" % r.read())

    def screenshot(self, name):
        if not shutil.which("import"):
            return None
        path = os.path.join(self.out_dir, name)
        subprocess.run(["import", "-display", self.display, "-window", "root", path],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
        return path

    def peer(self, script, *args):
        out = subprocess.run(["node", os.path.join(self.src_dir, "tests/peers", script), *args],
                             capture_output=True, timeout=60)
        try:
            return json.loads(out.stdout)
        except ValueError:
            raise RoadFailure("%s said %r %r" % (script, out.stdout[-2000:], out.stderr[-2000:]))

    def report_failure(self, error):
        print("ROAD FAILED: %s" % error)
        print("waiting for: %s" % self.waiting)
        if self.last_screen:
            dump = os.path.join(self.out_dir, "road_test_last_probe-%s.json" % self.name)
            with open(dump, "w") as f:
                json.dump(self.last_screen.doc, f, indent=1)
            print("last screen (%s): window %r, focus %r, texts %s"
                  % (dump, self.last_screen.title, self.last_screen.focus, self.last_screen.texts()))
        if self.display:
            try:
                shot = self.screenshot("road_test_failure-%s.png" % self.name)
                if shot:
                    print("screenshot: " + shot)
            except (OSError, subprocess.SubprocessError):
                pass
        if self.server_url:
            try:
                print("--- last requests at the server ---")
                for r in self.requests()[-8:]:
                    print(r["method"], r["path"], r["body"][:300])
            except (OSError, ValueError):
                pass
        print("--- the program's stderr ---\n" + self.app_stderr())


# ---------------------------------------------------------------- the road

OWNER = ("1001", "owner", "owner@123")   # the demo shop's owner
CLIENT = ("9123456780", "Arjun Mehta")   # a demo client with 150.00 due
NEW_CLIENT = "9000012345"                # a number the demo shop does not know
BILLS = "/applications/varorivova/billing/dryclean/"

# The work type is chosen in its sheet ("Premium DC"); with False the road
# keeps the type the form proposes.
CHOOSE_WORK_TYPE = True
WORK_TYPE = "Premium DC" if CHOOSE_WORK_TYPE else "Normal DC"


def form(request):
    return {k: v[0] for k, v in urllib.parse.parse_qs(request["body"], keep_blank_values=True).items()}


def expect(condition, what):
    if not condition:
        raise RoadFailure(what)


def counter_road(road):
    """The counter: a booking moved on, settings, a new client, a dry-clean
    bill with its lines, receipt and labels printed, the day's Summary."""
    main_window_on_x(road)
    log_in(road)
    move_a_booking_on(road)
    change_settings_by_keyboard(road)
    add_client_by_keyboard(road)
    open_dry_clean_bill(road)
    delivery = pick_delivery_date(road)
    road.wait("the required-fields hint to go", lambda: not road.seen(name="RequiredHint"))
    road.keys("Return")  # Start Billing, where the picker left the focus
    road.wait_for("the bill's lines form", name="ClothTile")
    add_shirt_by_keyboard(road)
    add_saree_by_mouse(road)
    bill_no = check_lines_on_the_wire(road, delivery)
    view_and_remove_saree(road)
    receipt = print_bill_through_settings(road)
    labels = print_labels(road)
    check_receipt(road, receipt, bill_no)
    check_labels(road, labels, bill_no)
    summary_report_saved(road, bill_no)
    close_main_window(road)


def areas_road(road):
    """The shop's other areas on the demo shop: the booking search, a bill
    delivered and paid at the counter, the Paid Bills report that lists
    the payment, and a booking delivered through its bill's payment. Each
    leg starts from the main menu."""
    main_window_on_x(road)
    log_in(road)
    dashboard_at_odd_sizes(road)
    back_by_keyboard(road)
    type_on_the_dashboard(road)
    search_booking_by_keyboard(road)
    deliver_and_pay_at_the_counter(road)
    paid_bills_report_by_keyboard(road)
    deliver_a_booking_with_its_bill(road)
    close_main_window(road)


def reports_road(road):
    """The hub's reports beyond the day's Summary and the money reports, by
    keyboard on the demo shop's data: the Booking report's workbook, then a
    bill delivered at the counter and the Job Type report of today's deliveries."""
    main_window_on_x(road)
    log_in(road)
    booking_report_by_keyboard(road)
    job_type_report_of_the_delivery(road)
    close_main_window(road)


def money_road(road):
    """The demo shop's dues, expenses and others: a client's dues paid by
    number and a day's expense added and removed on the Payments hub; the
    dues paid in Pend Paids and the day's net profit in its workbook; a bill
    searched by mobile number; a suggestion sent."""
    main_window_on_x(road)
    log_in(road)
    pay_dues_and_spend_by_keyboard(road)
    dues_paid_and_net_profit_by_keyboard(road)
    search_bill_by_mobile(road)
    send_suggestion_by_keyboard(road)
    close_main_window(road)


def lost_road(road):
    """A cloth line whose answer never comes: the program checks the bill's
    lines instead of failing, Add pressed again meanwhile sends nothing, and
    the bill ends with the one line, on the server and on the summary."""
    main_window_on_x(road)
    log_in(road)
    add_a_line_whose_answer_is_lost(road)
    add_a_line_while_the_bill_cannot_be_read(road)
    close_main_window(road)


def focus_walks(rows):
    """A road of Tab and Shift+Tab walks round screens of the real window, as
    the user sees them: at every stop the focused control stands inside the
    view of every scroll area around it and the window's pixels there show the
    mark. One row of `rows` a screen, sheet or dialog, its key and what closes it after (or None)."""
    def road_of(road):
        main_window_on_x(road)
        log_in(road)
        for row in rows:
            walk_focus(road, *row)
        close_main_window(road)
    return road_of


def both_ways(name, opener, leave=None):
    """The rows of a screen walked by Tab and by Shift+Tab. `leave` closes
    what Escape does not (a drawer), after each walk."""
    return [(name, opener, "Tab", leave), (name, opener, "shift+Tab", leave)]


MARK = (0xFF, 0x8F, 0x00)  # the focus mark's amber
MOST_STOPS = 80
MARK_SECONDS = 20  # a mark drawn late (a scroll repaints first, a loaded machine) is a mark: only a missing one waits this long


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class XPixels:
    """The screen's pixels read straight from the X server (XGetImage through libX11), one
    connection a road: a look costs microseconds, where `import` took 0.1-1 s of a core
    (ImageMagick's start) at every stop of every walk. None where libX11 is missing."""
    _lib = None
    _on_error = None

    @classmethod
    def open(cls, display):
        if cls._lib is None:
            try:
                lib = ctypes.CDLL("libX11.so.6")
            except OSError:
                cls._lib = False
                return None
            lib.XOpenDisplay.restype = ctypes.c_void_p
            lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
            lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
            lib.XDefaultRootWindow.restype = ctypes.c_ulong
            lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
            lib.XGetImage.restype = ctypes.POINTER(_XImage)
            lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                      ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
            lib.XFree.argtypes = [ctypes.c_void_p]
            # A refused request (a rect off the screen) gives no picture instead of ending the road.
            cls._on_error = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
            lib.XSetErrorHandler.argtypes = [ctypes.c_void_p]
            lib.XSetErrorHandler(ctypes.cast(cls._on_error, ctypes.c_void_p))
            cls._lib = lib
        if not cls._lib:
            return None
        handle = cls._lib.XOpenDisplay(display.encode())
        return cls(handle) if handle else None

    def __init__(self, handle):
        self.handle = handle
        self.root = self._lib.XDefaultRootWindow(handle)

    def close(self):
        if self.handle:
            self._lib.XCloseDisplay(self.handle)
            self.handle = None

    def rgb(self, x, y, w, h):
        """(width, height, RGB bytes) of the rect, or None when the server's format is not the
        usual 32 bits a pixel (Xvfb's depth 24) or it refused."""
        image = self._lib.XGetImage(self.handle, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # AllPlanes, ZPixmap
        if not image:
            return None
        try:
            im = image.contents
            if (im.bits_per_pixel != 32 or im.byte_order != 0 or im.red_mask != 0xFF0000
                    or im.green_mask != 0xFF00 or im.blue_mask != 0xFF):
                return None
            raw = ctypes.string_at(im.data, im.bytes_per_line * h)
            if im.bytes_per_line != 4 * w:
                raw = b"".join(raw[r * im.bytes_per_line:r * im.bytes_per_line + 4 * w] for r in range(h))
            out = bytearray(3 * w * h)
            out[0::3], out[1::3], out[2::3] = raw[2::4], raw[1::4], raw[0::4]  # B, G, R, unused a pixel
            return w, h, bytes(out)
        finally:
            self._lib.XFree(image.contents.data)
            self._lib.XFree(image)


def window_ppm(road, rect):
    """The real window's pixels of `rect` (screen coordinates): (width, height, RGB bytes)."""
    x, y, w, h = rect
    # Cut to the screen, as import's crop does.
    sw, sh = (int(v) for v in SCREEN.split("x")[:2])
    x0, y0, x1, y1 = max(0, x), max(0, y), min(sw, x + w), min(sh, y + h)
    if road.pixels is None:
        road.pixels = XPixels.open(road.display) or False
    got = road.pixels and x1 > x0 and y1 > y0 and road.pixels.rgb(x0, y0, x1 - x0, y1 - y0)
    if got:
        return got
    out = subprocess.run(["import", "-display", road.display, "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                          "+repage", "-depth", "8", "ppm:-"], capture_output=True, timeout=30).stdout
    # The header, then exactly one whitespace byte: the pixels may start with bytes that look like more.
    head = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", out)
    if not head:
        raise RoadFailure("import gave no picture of %r" % (rect,))
    return int(head.group(1)), int(head.group(2)), out[head.end():]


def window_pixels(road, rect):
    """The real window's pixels of `rect`, as rows of (r, g, b)."""
    pw, ph, data = window_ppm(road, rect)
    return [[tuple(data[(r * pw + c) * 3:(r * pw + c) * 3 + 3]) for c in range(pw)] for r in range(ph)]


# Per channel, a byte table giving 1 where the byte lies near the mark's value.
_NEAR_MARK = [bytes(1 if abs(v - c) < 40 else 0 for v in range(256)) for c in MARK]


def mark_pixels(road, rect):
    """How many pixels of `rect` show the mark's colour: each channel turned
    into a string of 0/1 bytes, the three joined by AND as big numbers."""
    _, _, data = window_ppm(road, rect)
    r, g, b = (int.from_bytes(data[i::3].translate(t), "big") for i, t in enumerate(_NEAR_MARK))
    return bin(r & g & b).count("1")


def out_of_view(screen, widget):
    """Where the focused control stands outside what its ancestors show, or None.
    A table shows its current row's mark: its view's rows, not the whole table."""
    x, y, w, h = widget["rect"]
    sx, sy, sw, sh = widget["shown"]
    if sw == w and sh == h:
        return None
    # Larger than the view around it: its start edge shows across it.
    if (sy == y and sh > 24 and (sw == w or (w > sw and sx == x))) or (h > sh and sy == y and sw == w):
        return None
    return "rect %r, shown %r" % (widget["rect"], widget["shown"])


def main_window_id(screen):
    return next((int(w["wid"]) for w in screen.doc["windows"] if w["title"] == MAIN_TITLE), None)


def overlays_up(screen):
    """The sheets and dialogs up: windows beside the main one, and overlays
    drawn inside it (a date picker: a ModalOverlay's card)."""
    return (len([w for w in screen.doc["windows"] if w["title"] != MAIN_TITLE])
            + len(screen.find_all(name="OverlayCard", window=MAIN_TITLE)))


def leave_overlays(road):
    """Escape until only the main window is up, with no overlay over it: a
    walked sheet or dialog closes before the next row opens its screen."""
    for _ in range(6):
        screen = road.probe()
        if screen and not overlays_up(screen):
            return
        road.keys("Escape")
        road.wait("a sheet or dialog to close", lambda: overlays_up(road.probe()) < overlays_up(screen),
                  seconds=3, required=False)
    raise RoadFailure("a sheet or dialog stays up after Escape: %r" % [w["title"] for w in road.probe().doc["windows"]])


def other_stops(screen, widget):
    """The Tab stops shown in the focused widget's window besides it."""
    window = screen.window_of(widget)
    return [w for w in screen.widgets if w.get("tabStop") and w["shown"][2] > 0 and w["id"] != widget["id"]
            and screen.window_of(w) == window]


def check_stop(road, screen, widget, faults):
    """The focused `widget` inside the view around it, its mark in the window's pixels."""
    label = "%s %s" % (widget["class"], widget["name"] or widget.get("accessible") or widget.get("text", ""))

    def in_view():
        # The scroll the focus asks for comes a turn of the program's loop after it (later on a loaded machine).
        nonlocal screen, widget
        screen = road.probe()
        widget = screen.find(id=widget["id"], shown=False) or widget
        return not out_of_view(screen, widget)
    if out_of_view(screen, widget) and not road.wait("%s in view" % label, in_view, seconds=MARK_SECONDS, required=False):
        faults.append("out of view (%s): %s" % (out_of_view(screen, widget), label))
        return
    def marked():
        # The window's pixels reach the X server a frame after the focus moved, and the page may
        # still scroll the control a little further in (on a loaded machine the probe sees the
        # focus first): the mark is waited for where the control stands now.
        nonlocal widget
        widget = (road.probe().find(id=widget["id"], shown=False) or widget) if marked.looked else widget
        marked.looked = True
        x, y, w, h = widget["shown"]
        return w > 0 and mark_pixels(road, widget["shown"]) >= (w + h) // 2
    marked.looked = False
    if not road.wait("the mark on " + label, marked, seconds=MARK_SECONDS, required=False):
        faults.append("no mark in the window's pixels: %s at %r" % (label, widget["shown"]))


def rests_marked(road, what, holds):
    """After an action (no key of a walk): the focus comes to rest on the control `holds(screen,
    widget)` accepts, inside the view around it, the mark in the window's pixels. Gives that widget."""
    def resting():
        screen = road.probe()
        held = screen.find(id=screen.doc.get("focusId"), shown=False)
        return held if held and holds(screen, held) else None
    widget = road.wait("the focus to rest on " + what, resting)
    faults = []
    check_stop(road, road.last_screen, widget, faults)
    expect(not faults, "after %s:\n  %s" % (what, "\n  ".join(faults)))
    return widget


def x_focus_window(road):
    """The window that holds the X server's input focus."""
    out = subprocess.run(["xdotool", "getwindowfocus"], env=dict(os.environ, DISPLAY=road.display),
                         capture_output=True, timeout=20).stdout.decode().strip()
    return int(out) if out.isdigit() else None


def main_window_takes_keys(road, what, name=None):
    """Once a window of its own (a dialog, the share window) has closed, with no click: the main
    window is the active one again, for the X server and for the program, a control of it holds
    the focus (the one named `name`, when given), marked and in view, and a Tab moves it on
    inside the main window. With no window manager nothing else gives the activation back."""
    def back(screen, held):
        return (len(screen.doc["windows"]) == 1 and screen.title == MAIN_TITLE and held.get("tabStop")
                and screen.window_of(held)["title"] == MAIN_TITLE and (name is None or held["name"] == name)
                and x_focus_window(road) == road.main_window)
    held = rests_marked(road, "a control of the main window after " + what, back)
    road.tab()
    screen = road.last_screen
    moved_to = screen.find(id=screen.doc.get("focusId"), shown=False)
    expect(moved_to and screen.window_of(moved_to)["title"] == MAIN_TITLE and screen.title == MAIN_TITLE,
           "Tab after %s left the main window's focus (from %s)" % (what, held["name"] or held["class"]))


def moved(screen, before, held):
    """The focus left `before`, or `held` (a date or time edit) moved to another of its sections."""
    if (screen.doc.get("focusId") or before) != before:
        return True
    return "section" in held and (screen.find(id=before, shown=False) or {}).get("section") != held["section"]


# Requests the program makes by itself now and then, whatever the user does.
PERIODIC = ("user_heartbeat.php", "fetch_unread_notifications.php")


def asked(road):
    """How many requests reached the server, those the program makes by itself aside."""
    return len([q for q in road.requests() if not q["path"].endswith(PERIODIC)])


def focus_holder(screen):
    """Where the focus stands: the focused widget's class and name, and its window's title."""
    held = screen.find(id=screen.doc.get("focusId"), shown=False)
    return held and (held["class"], held["name"], screen.window_of(held)["title"])


def opened_by_click(road):
    """The opener's last input, when it was a click that brought a sheet or question up by
    itself (no request between: a question that comes with the server's answer is left out),
    with where the focus stood in it; else None."""
    click = road.opening_click
    if not click:
        return None
    screen = road.probe()
    if overlays_up(screen) <= click["overlays"] or asked(road) != click["requests"]:
        return None
    return dict(click, overlays=overlays_up(screen), focus=focus_holder(screen))


def open_by_double_click(road, open_screen, click):
    """The opener run again, its clicks on the control of `click` made double clicks (presses
    80 ms apart): what opened holds the keys, with the focus where the single click put it and
    its window the active one."""
    road.double_on = click
    try:
        open_screen(road)
    finally:
        road.double_on = None
    focus_class, focus_name, window = click["focus"]

    def holds_keys():
        screen = road.probe()
        return (overlays_up(screen) >= click["overlays"] and focus_holder(screen) == click["focus"]
                and screen.title == window)
    road.wait("what a double click opened to hold the keys (%s %s in %s)" % (focus_class, focus_name, window),
              holds_keys)


def walk_focus(road, name, open_screen, key, leave=None):
    """One walk: the screen opened, then `key` pressed until the focus comes
    back to a stop it had (or MOST_STOPS), each stop checked for view and mark;
    then `leave`, and the sheets and dialogs left up closed. A sheet or question
    the opener brought up by a click is opened once more by a double click on
    the same control (the first row of that name) and walked the same way."""
    road.watch_clicks, road.opening_click = True, None
    try:
        open_screen(road)
    finally:
        road.watch_clicks = False
    click = opened_by_click(road)
    walk_once(road, "%s by %s" % (name, key), key, leave)
    if click and name not in road.double_clicked:
        road.double_clicked.add(name)
        open_by_double_click(road, open_screen, click)
        walk_once(road, "%s opened by a double click, by %s" % (name, key), key, leave)


def walk_once(road, where, key, leave):
    """`key` pressed round what shows now, then `leave` and the sheets and dialogs closed."""
    road.waiting = "the walk of " + where
    faults, seen = [], []
    carousel_turned = one_stop = False
    for _ in range(MOST_STOPS):
        screen = road.probe()
        before = screen.doc.get("focusId")
        held = screen.find(id=before, shown=False) or {}
        # A label with links moves through them before the key leaves it.
        links = held.get("text", "").count("<a ") if held.get("class") == "QLabel" else 0
        road.keys(*[key] * (1 + links))
        step = lambda: moved(road.probe(), before, held)
        if not road.wait("the focus to move on " + where, step, seconds=3, required=False):
            if not seen and held and not other_stops(road.last_screen, held):
                one_stop = True  # a window whose one stop is the focus: the key has nowhere else to go
                seen.append(before)
                check_stop(road, road.last_screen, held, faults)
                break
            road.wait("the focus to move on " + where, step)
        screen = road.last_screen
        for _ in range(8):
            if (screen.doc.get("focusId") or before) != before:
                break
            # A date or time edit moved to its next section: the key again, until it leaves the edit.
            held = screen.find(id=before, shown=False) or {}
            road.keys(key)
            road.wait("the focus to move on " + where, step)
            screen = road.last_screen
        fid = screen.doc.get("focusId")
        if fid in seen:
            break
        seen.append(fid)
        widget = screen.find(id=fid, shown=False)
        if widget is None:
            continue  # a window of its own (a popup): not this window's stop
        if widget["name"] == "BroadcastView":
            # The carousel: its mark must outlast a page turn (the turn's cover lies over it).
            road.wait("a page turn of the carousel", lambda: (road.seen(name="BroadcastTurnCover") or {}).get("shown", [0, 0, 0, 0])[2] > 0,
                      seconds=20, required=False)
            carousel_turned = True
            screen = road.probe()
            widget = screen.find(id=fid, shown=False) or widget
        check_stop(road, screen, widget, faults)
    print("focus walk %s: %d stops%s" % (where, len(seen), ", the carousel turned" if carousel_turned else ""), flush=True)
    expect(len(seen) > 1 or one_stop, "the walk of %s found %d stops" % (where, len(seen)))
    expect(not faults, "the walk of %s:\n  %s" % (where, "\n  ".join(faults)))
    if leave:
        leave(road)
    leave_overlays(road)


ROADS = {"counter": counter_road, "areas": areas_road, "reports": reports_road, "money": money_road,
         "lost": lost_road}
# The test's name of each road (CTest's RoadTest.NAME).
ROAD_TESTS = {"counter": "DryCleanBillThroughTheRealProgram", "areas": "ShopAreasThroughTheRealProgram",
              "reports": "ReportsThroughTheRealProgram", "money": "ShopMoneyThroughTheRealProgram",
              "lost": "LostAnswerThroughTheRealProgram"}


def main_window_on_x(road):
    """The main window as the window system sees it: its title, the packaged
    icon, the logical geometry (a scale of 1 here) and the desktop entry's class."""
    wid = road.wait("the main window on the screen", lambda: (x_windows(road.display, MAIN_TITLE) or [None])[0])
    expect(x_geometry(road.display, wid) == (10, 10, 1280, 720),
           "the main window stands at %s" % (x_geometry(road.display, wid),))
    road.wait("the main window's icon", lambda: x_icon_size(road.display, wid) == (256, 256))
    expect('"pellomar"' in x_property(road.display, wid, "WM_CLASS"), "the window's class is not pellomar")
    road.main_window = wid


def close_main_window(road):
    """Closed as the window manager closes it: the program ends with 0."""
    road.waiting = "the program to end after its window closed"
    x_close(road.display, road.main_window)
    try:
        code = road.app.wait(STEP_SECONDS)
    except subprocess.TimeoutExpired:
        raise RoadFailure("the program still runs after its window closed")
    expect(code == 0, "the program ended with %s after its window closed" % code)


def log_in(road):
    road.click("the login screen's User Id", cls="QLineEdit", name="User Id")
    road.wait_focus("User Id")
    road.type(OWNER[0])
    road.keys("Tab")
    road.type(OWNER[1])
    road.keys("Tab")
    road.type(OWNER[2])
    # Return logs in once the button has appeared (it waits its delay after the screen shows).
    road.wait_for("the Login button", name="LoginButton")
    press_until_sent(road, "Password", "/users/login_kirya.php")


def move_a_booking_on(road):
    """The main menu's bell, then a booking's notification: the demo booking
    accepted and picked up by clicks, each step checked on the wire; back
    through the list to the main menu."""
    road.click("the main menu's bell", name="NotificationBell")
    road.click("a booking's notification", name="NotificationRow")
    road.wait_for("the booking's detail", cls="QLabel", name="BookingNumber", text="Booking #BK0001")
    road.click("the booking's Accept", name="BookingAccept")
    road.wait_for("the accepted booking", cls="QLabel", name="BookingStatusChip", text="APPROVED")
    accepted = form(road.requests("/booking/shop_update_booking_status.php")[-1])
    expect(accepted == {"booking_no": "BK0001", "branch_code": "BR01", "action": "booking_approved",
                        "user_id": OWNER[0]}, "the acceptance sent as %r" % accepted)
    road.wait("the Picked step enabled", lambda: (road.seen(name="StepPicked") or {}).get("enabled"))
    road.click("the Picked step", name="StepPicked")
    road.wait_for("the picked booking", cls="QLabel", name="BookingStatusChip", text="PICKED")
    picked = form(road.requests("/booking/shop_update_booking_status.php")[-1])
    expect((picked.get("action"), picked.get("new_status"), picked.get("client_mobile"))
           == ("status_changed", "Picked", "9876543210"), "the pick-up sent as %r" % picked)
    road.click("the booking's back arrow", name="BackButton")
    road.wait_for("the notification list", name="NotificationRow")
    road.click("the list's back arrow", name="BackButton")
    road.wait_for("the main menu", name="ServiceTile", accessible="Billing")


def add_client_by_keyboard(road):
    """Manage Clients from the main menu; a new client typed and saved with
    Enter alone; the save's fields checked on the wire; back to the menu."""
    road.click("the main menu's Manage Clients tile", name="ServiceTile", accessible="Manage Clients")
    road.click("the new client's name", cls="QLineEdit", name="ClientNameField")
    road.wait_focus("ClientNameField")
    road.type("kavya  nair")
    road.keys("Return")  # the country code keeps its "+91"
    road.wait_focus("CountryCodeField")
    road.keys("Return")
    road.wait_focus("WhatsAppField")
    road.type(NEW_CLIENT)
    road.keys(*["Return"] * 11)  # second mobile, e-mail and the eight address fields
    road.wait_focus("GstField")
    road.keys("Return")
    road.wait_focus("SaveButton")
    road.keys("Return")
    saved = road.wait("the new client's save on the wire", lambda: road.requests("save_client_vadoz.php"))
    body = saved[-1]["body"]
    keys = [pair.split("=")[0] for pair in body.split("&")]
    expect(keys == ["client_name", "country_code", "whatsapp_no", "mobile_no", "email", "gender", "state", "city",
                    "dob", "anniversary", "country", "area", "houseno", "aptname", "buildno", "nearby", "street",
                    "landmark", "pin", "gst_no", "user_id", "branch_code"], "the save's fields: " + body)
    f = form(saved[-1])
    expect((f["client_name"], f["country_code"], f["whatsapp_no"], f["user_id"], f["branch_code"])
           == ("Kavya Nair", "+91", NEW_CLIENT, OWNER[0], "BR01"), "the saved client: " + body)
    road.wait_for("the form emptied after the save", cls="QLineEdit", name="ClientNameField", text="")
    road.click("the clients' back arrow", name="BackButton")


def settings_form(road, suffix):
    sent = road.wait("a request to " + suffix, lambda: road.requests(suffix))
    return form(sent[-1])


def press_until_sent(road, button, suffix, key="Return"):
    """`key` on the focused `button` until its request reaches the server: a key
    typed while the program still moves the focus can be lost. It is pressed
    again only while no request came, so nothing is sent twice."""
    before = len(road.requests(suffix))
    for _ in range(3):
        road.wait_focus(button)
        road.keys(key)
        if road.wait("a request to " + suffix, lambda: len(road.requests(suffix)) > before, seconds=4,
                     required=False):
            break
    return settings_form(road, suffix)


def change_settings_by_keyboard(road):
    """Settings from the main menu: the press days changed and saved, then a
    blanket's washing rate, all by keyboard; each save checked on the wire.
    The bill road after it uses dry cleaning and other cloths."""
    road.click("the main menu's Settings tile", name="ServiceTile", accessible="Settings")
    road.wait_for("the settings hub", cls="QLabel", name="AreaTitle", text="Settings")
    change_business_profile_by_keyboard(road)
    road.keys("ctrl+Tab", "ctrl+Tab")
    road.click("the press days", cls="QLineEdit", name="Press Days", text="1")
    road.wait_focus("Press Days")
    road.keys("ctrl+a")
    road.type("6")
    road.keys("Tab", "Tab")
    road.wait_focus("SaveButton")
    road.keys("Return")
    days = settings_form(road, "/settings/update_deliv_days.php")
    expect(days == {"branch_code": "BR01", "washing": "2", "dryclean": "3", "press": "6", "other": "4"},
           "delivery days sent as %r" % days)

    road.keys("ctrl+Tab")
    road.wait("the cloth button enabled", lambda: (road.seen(name="ClothButton") or {}).get("enabled"))
    road.click("the cloth button", name="ClothButton")
    road.wait_focus("Search Cloth")
    road.type("blank")
    road.keys("Return")
    road.wait_for("the blanket's washing rate", cls="QLineEdit", name="Washing Rate", text="150.00")
    road.wait_focus("Washing Rate")
    road.keys("ctrl+a")
    road.type("175")
    road.keys("Return", "Return", "Return", "Return")
    road.wait_focus("SaveRateButton")
    road.keys("Return")
    rate = settings_form(road, "/setting/update_cloth_rate.php")
    expect(rate == {"userid": "1001", "branch_code": "BR01", "clthname": "Blanket", "washrat": "175",
                    "dcrat": "300.00", "pressrat": "60.00", "otherrat": "100.00"},
           "cloth rate sent as %r" % rate)
    road.wait("the editor reset", lambda: road.seen(name="ClothButton", text="👕  Select Cloth  ▾"))
    shop_timing_by_keyboard(road)  # in the same visit: each new main menu counts towards the rating prompt
    road.click("the settings' back arrow", cls="QToolButton", name="BackButton")
    road.wait_for("the main menu", name="ServiceTile", accessible="Billing")


def tab_to(road, name, most=14):
    """Tab until the focus is on `name`."""
    for _ in range(most):
        if road.focus() == name:
            return
        road.tab()
    road.wait_focus(name)


def type_time(road, tile, digits):
    """The tile's time picker opened with Enter, the time typed, Enter."""
    road.wait_focus(tile)
    road.keys("Return")
    road.wait_for("the time picker", name="TimePickerTime")
    road.type(digits)
    road.keys("Return")
    road.wait("the time picker to close", lambda: not road.seen(name="TimePickerTime"))


def shop_timing_by_keyboard(road):
    """In the settings hub, Shop Timing: opening and closing hours typed in
    the time picker and the first timing saved; then on the Holiday tab a
    holiday named, dated in the date picker with the arrow keys, and added;
    each write checked on the wire, the holiday in the reloaded list."""
    road.keys("ctrl+Tab")  # from Clothes Rates
    road.wait_for("the shop timing tab", name="ShopTimingTitle")
    road.wait_for("the timing form", name="Open Time *")
    road.wait_for("the bottom button", name="ShopTimingButton", text="Save Timing")
    road.click("the opening time", name="Open Time *")
    road.wait_for("the time picker", name="TimePickerTime")
    road.type("0815")
    road.keys("Return")
    road.wait("the time picker to close", lambda: not road.seen(name="TimePickerTime"))
    road.keys("Tab")
    type_time(road, "Close Time *", "1945")
    tab_to(road, "ShopTimingButton")
    timing = press_until_sent(road, "ShopTimingButton", "/setting/save_shop_timing.php")
    expect(timing == {"user_branch_code": "BR01", "open_time": "08:15:00", "close_time": "19:45:00",
                      "lunch_start": "", "lunch_end": "", "working_days": "Mon,Tue,Wed,Thu,Fri,Sat,Sun"},
           "shop timing sent as %r" % timing)
    road.wait_for("the update label", name="ShopTimingButton", text="Update Timing")

    bar = road.wait_for("the inner tabs", name="ShopTimingTabs")
    x, y, w, h = next(t for t in bar["tabs"] if t["text"] == "Holiday")["rect"]
    road.click_at(x + w // 2, y + h // 2)
    road.click("the holiday's name", cls="QLineEdit", name="Holiday Name *")
    road.wait_focus("Holiday Name *")
    road.type("Founders Day")
    road.keys("Tab")
    road.wait_focus("Holiday Date *")
    road.keys("Return")
    road.wait_for("the date picker", cls="QCalendarView", within="DatePicker")
    road.keys("Right", "Right", "Return")
    road.wait("the date picker to close", lambda: not road.seen(name="DatePicker"))
    tab_to(road, "ShopTimingButton")
    holiday = press_until_sent(road, "ShopTimingButton", "/setting/add_holiday.php")
    day = datetime.date.today() + datetime.timedelta(days=2)
    expect(holiday == {"user_branch_code": "BR01", "holiday_name": "Founders Day", "holiday_date": day.isoformat()},
           "holiday sent as %r" % holiday)
    road.wait("the holiday in the list", lambda: any(
        c.get("text") == "Founders Day" for c in (road.seen(name="HolidayTable") or {}).get("cells", [])))
def change_business_profile_by_keyboard(road):
    """From the settings hub's first tab to its Business tab: the landmark
    typed (rewritten to title case as it is typed) and the profile saved with
    Tab and Enter; the update's fields checked on the wire. The shop's name,
    state and city go back unchanged. Ends on the Business tab."""
    road.keys("ctrl+Tab", "ctrl+Tab")
    road.wait_for("the loaded business profile", cls="QLineEdit", name="Shop Name", text="Quenby's Demo Laundry")
    # The address lies below the fold: Tab walks down the form, scrolling as it goes.
    road.click("the shop's name", cls="QLineEdit", name="Shop Name")
    road.wait_focus("Shop Name")
    tab_to(road, "Landmark", most=30)
    road.type("near  the lake")
    road.keys("Tab", "Tab", "Tab")
    press_until_sent(road, "SaveButton", "/settings/update_business_profile.php")
    sent = road.wait("the business profile's update on the wire",
                     lambda: road.requests("/settings/update_business_profile.php"))
    keys = [pair.split("=")[0] for pair in sent[-1]["body"].split("&")]
    expect(keys == ["userid", "branch_code", "user_shopNm", "user_mbno2", "user_mbno3", "user_area_code",
                    "user_lanline_no", "user_state", "user_city", "user_shpNo", "user_aptNam", "user_buildNo",
                    "user_nearby", "user_stretNam", "user_landmrk", "user_area", "user_pin_code"],
           "the update's fields: " + sent[-1]["body"])
    f = form(sent[-1])
    expect((f["userid"], f["user_shopNm"], f["user_state"], f["user_city"], f["user_landmrk"])
           == (OWNER[0], "Quenby's Demo Laundry", "Maharashtra", "Pune", "Near The Lake"),
           "the business profile sent as %r" % f)
    road.wait_for("the form back after the update", cls="QLineEdit", name="Landmark", text="Near The Lake")


def open_dry_clean_bill(road):
    road.click("the main menu's Billing tile", name="ServiceTile", accessible="Billing")
    road.click("the Dry Cleaning tile", name="ServiceTile_dryclean")
    road.click("the client's mobile number", cls="QLineEdit", name="Whatsapp Mobile Number *")
    road.wait_focus("Whatsapp Mobile Number *")
    road.type(CLIENT[0])
    road.keys("Return")  # on to OK
    road.wait_focus("OkButton")
    road.keys("Return")  # looks the client up
    road.wait_for("the client's name", cls="QLineEdit", name="Client Name *", text=CLIENT[1])


def pick_delivery_date(road):
    """By keyboard alone: Tab from the client's name to the delivery date tile,
    Enter opens the date picker, Right moves to the next day and Enter picks
    it; the focus then waits on Start Billing. Gives the date as dd-mm-yyyy."""
    proposed = time.strptime(road.wait_for("the delivery date", name="DeliveryDateValue")["text"], "%d-%m-%Y")
    wanted = time.strftime("%d-%m-%Y", time.localtime(time.mktime(proposed) + 86400 + 3600))
    for _ in range(12):  # the tile stands above the client's fields: back by Shift+Tab
        if road.focus() == "DateTile":
            break
        was = road.focus()
        road.keys("shift+Tab")
        road.wait("the focus to move from " + str(was), lambda: road.focus() != was, seconds=3, required=False)
    road.wait_focus("DateTile")
    road.keys("Return")
    road.wait_for("the date picker's days", cls="QCalendarView", within="DatePicker")
    road.wait("the focus on the picker's days", lambda: road.focus() == "qt_calendar_calendarview")
    road.keys("Right")
    road.wait("the next day to be selected", lambda: any(
        c["selected"] and c["text"].strip() == str(int(wanted[:2]))
        for c in (road.seen(cls="QCalendarView") or {}).get("cells", [])))
    road.keys("Return")
    road.wait_for("the picked delivery date " + wanted, name="DeliveryDateValue", text=wanted)
    road.wait_focus("StartBillingButton")
    return wanted


def tile_value(road, tile_name):
    """What a selection tile shows: the label left of its arrow."""
    s = road.probe()
    tile = s and s.find(name=tile_name)
    labels = [w for w in s.widgets if w["parent"] == tile["index"] and w["class"] == "QLabel"] if tile else []
    return labels[-2]["text"] if len(labels) >= 2 else None


def form_field(road, name):
    # The form is taller than the window: the fields below the work type are
    # read where they are, in sight or not.
    s = road.probe()
    return (s.find(cls="QLineEdit", name=name, shown=False) if s else None) or {}


def add_shirt_by_keyboard(road):
    add_shirt_to_the_button(road)
    road.keys("Return")
    road.wait("the first line at the server", lambda: len(road.requests("update_dryclean_bill.php")) == 1)


def add_saree_by_mouse(road):
    road.wait("the cloth tile to be free again", lambda: tile_value(road, "ClothTile") == "Select Cloth")
    road.click("the cloth tile", name="ClothTile")
    road.wait_for("the cloth list", name="ClothName", text="Saree", within="ClothPicker")
    road.click("Saree in the cloth list", name="ClothName", text="Saree", within="ClothPicker")
    road.wait("Saree on the cloth tile", lambda: tile_value(road, "ClothTile") == "Saree")
    choose_work_type(road, "150.00")
    type_quantity(road, "1")
    road.wait("the required-fields hint to go", lambda: not road.seen(name="RequiredHint"))
    road.click("Add Clothes", name="AddClothesButton")
    road.wait("the second line at the server", lambda: len(road.requests("update_dryclean_bill.php")) == 2)


def choose_work_type(road, rate):
    # Choosing a cloth asks the server for its rate, then moves the focus to
    # the work type.
    road.wait("the cloth's rate %s from the server" % rate, lambda: form_field(road, "Rate *").get("text") == rate)
    road.wait_focus("WorkTypeTile")
    if CHOOSE_WORK_TYPE:
        road.keys("Return")
        road.click("%s in the work-type sheet" % WORK_TYPE, cls="app::WorkTypeTile", text=WORK_TYPE)
    road.wait("the work type " + WORK_TYPE, lambda: tile_value(road, "WorkTypeTile") == WORK_TYPE)


def type_quantity(road, qty):
    # 80 ms after the rate has come the program moves the focus to the work
    # type once more, as it is meant to: a Tab pressed before that is undone,
    # and the user presses Tab again.
    for _ in range(3):
        # A work type chosen in its sheet hands the focus on to Quantity.
        if road.focus() != "Quantity *":
            road.keys("Tab")
        if not road.wait("the focus in Quantity", lambda: road.focus() == "Quantity *",
                         seconds=2, required=False):
            continue
        road.type(qty)
        road.wait("the quantity typed, or the focus taken back", lambda: form_field(road, "Quantity *").get("text")
                  == qty or road.last_screen.focus == "WorkTypeTile")
        if form_field(road, "Quantity *").get("text") == qty:
            return
    raise RoadFailure("the quantity could not be typed")


def check_lines_on_the_wire(road, delivery):
    created = road.requests(BILLS + "create_bill.php")
    expect(len(created) == 1, "%d bills created" % len(created))
    bill = form(created[0])
    expect(bill.get("deliv_date") == delivery, "the bill went out with delivery date %r" % bill.get("deliv_date"))
    expect((bill.get("whatsapp_no"), bill.get("client_name")) == CLIENT, "the bill's client: %r" % bill)
    log = road.requests()
    since_bill = log[max(i for i, r in enumerate(log) if r["path"].endswith(BILLS + "create_bill.php")):]
    rates = [form(r).get("cloth_name") for r in since_bill if r["path"].endswith("get_cloth_rate.php")]
    expect(rates == ["Shirt", "Saree"], "rates asked for %r" % rates)
    lines = [form(r) for r in road.requests(BILLS + "update_dryclean_bill.php")]
    got = [(l.get("clthname"), l.get("worktype"), l.get("clthqty"), l.get("clthrat"), l.get("delidate")) for l in lines]
    expect(got == [("Shirt", WORK_TYPE, "2", "60.00", delivery), ("Saree", WORK_TYPE, "1", "150.00", delivery)],
           "lines sent: %r" % got)
    bill_no = lines[0].get("billno")
    expect(bill_no and lines[1].get("billno") == bill_no, "the lines' bill numbers: %r" % lines)
    return bill_no


def summary_cloths(road):
    table = road.seen(name="SummaryItems")
    return [c["text"] for c in table["cells"] if c["col"] == 2] if table else None


def view_and_remove_saree(road):
    road.click("View Bill", name="ViewBillButton")
    road.wait("the summary's two lines", lambda: summary_cloths(road) == ["Shirt", "Saree"])
    table = road.seen(name="SummaryItems")
    saree = next(c["row"] for c in table["cells"] if c["text"] == "Saree" and c["col"] == 2)
    # The bin is drawn in the middle of the line's first cell.
    bins = [c["rect"] for c in table["cells"] if c["row"] == saree and c["col"] == 0]
    expect(len(bins) == 1, "no remove bin on the Saree line")
    road.click_at(bins[0][0] + bins[0][2] // 2, bins[0][1] + bins[0][3] // 2)
    road.wait_focus("RemoveCancel")
    road.keys("Tab")
    road.wait_focus("RemoveConfirm")
    road.keys("space")
    removed = road.wait("the removal at the server", lambda: road.requests(BILLS + "dryclean_item_remove.php"))
    expect(len(removed) == 1 and form(removed[0]).get("bilitmno"), "removals: %r" % removed)
    road.wait("the summary without Saree", lambda: summary_cloths(road) == ["Shirt"])


def add_a_line_whose_answer_is_lost(road):
    to_main_menu(road)
    open_dry_clean_bill(road)
    pick_delivery_date(road)
    road.wait("the required-fields hint to go", lambda: not road.seen(name="RequiredHint"))
    road.click("Start Billing", name="StartBillingButton")
    road.wait_for("the bill's lines form", name="ClothTile")
    road.lose_answer(BILLS + "update_dryclean_bill.php", "cut")
    road.click("the cloth tile", name="ClothTile")
    road.wait_for("the cloth list", name="ClothName", text="Shirt", within="ClothPicker")
    road.click("Shirt in the cloth list", name="ClothName", text="Shirt", within="ClothPicker")
    road.wait("Shirt on the cloth tile", lambda: tile_value(road, "ClothTile") == "Shirt")
    choose_work_type(road, "60.00")
    type_quantity(road, "2")
    road.wait("the required-fields hint to go", lambda: not road.seen(name="RequiredHint"))
    add = road.wait_for("Add Clothes", name="AddClothesButton")
    road.click_at(*add["hit"])
    road.wait("the line at the server", lambda: len(road.requests("update_dryclean_bill.php")) == 1)
    # The answer was cut: Add pressed again while the program looks, and Return on it.
    road.click_at(*add["hit"])
    road.keys("Return")
    # It finds the line stored: the form starts afresh, as after an answer.
    road.wait("the line form cleared", lambda: tile_value(road, "ClothTile") == "Select Cloth")
    log = [r["path"] for r in road.requests()]
    sent_at = max(i for i, p in enumerate(log) if p.endswith("update_dryclean_bill.php"))
    expect(any(p.endswith("view_dryclean_bill_items.php") for p in log[sent_at:]),
           "the program never looked at the bill's lines after the answer was lost")
    sent = road.requests("update_dryclean_bill.php")
    expect(len(sent) == 1, "the line was sent %d times" % len(sent))
    road.click("View Bill", name="ViewBillButton")
    road.wait("the summary's one line", lambda: summary_cloths(road) == ["Shirt"])
    expect(len(road.requests("update_dryclean_bill.php")) == 1, "a line was sent again")


def add_a_line_while_the_bill_cannot_be_read(road):
    """The bill's lines cannot be read from the start: nothing could tell a new
    line from an older one alike, so Add Clothes, pressed by keyboard every 4 s,
    sends nothing and says so. Once the lines can be read the next press sends
    the line; its answer is lost, the check finds it, and the presses made
    while it checks send nothing: the bill ends with one line."""
    view = BILLS + "view_dryclean_bill_items.php"
    add_path = BILLS + "update_dryclean_bill.php"
    sent_before = len(road.requests("update_dryclean_bill.php"))
    to_main_menu(road)
    open_dry_clean_bill(road)
    pick_delivery_date(road)
    road.fault(view, 1000000, 500)
    road.keys("Return")  # Start Billing
    road.wait_for("the bill's lines form", name="ClothTile")
    road.lose_answer(add_path, "cut")
    add_shirt_to_the_button(road)
    not_sent = "Could not reach the server. Nothing was sent."
    for press in range(3):
        road.keys("Return")
        road.wait("the notice that nothing was sent", lambda: road.seen(text=not_sent))
        expect(road.focus() == "AddClothesButton", "the focus left Add Clothes: %r" % road.focus())
        expect(len(road.requests("update_dryclean_bill.php")) == sent_before,
               "a line was sent while the bill's lines could not be read")
        expect(tile_value(road, "ClothTile") == "Shirt", "the typed line was lost")
        time.sleep(4)
    road.unfault(view)
    for press in range(4):
        if tile_value(road, "ClothTile") == "Shirt":
            road.keys("Return")
        time.sleep(4)
    road.wait("the line form cleared", lambda: tile_value(road, "ClothTile") == "Select Cloth")
    sent = road.requests("update_dryclean_bill.php")
    expect(len(sent) == sent_before + 1, "the line was sent %d times" % (len(sent) - sent_before))
    road.click("View Bill", name="ViewBillButton")
    road.wait("the summary's one line", lambda: summary_cloths(road) == ["Shirt"])


def add_shirt_to_the_button(road):
    """By keyboard: Shirt picked, its rate and work type, quantity 2, the focus on Add Clothes."""
    for _ in range(25):
        was = road.focus()
        if was == "ClothTile":
            break
        road.keys("Tab")
        road.wait("the focus to leave %r" % was, lambda: road.focus() != was)
    road.wait_focus("ClothTile")
    road.keys("Return")
    road.wait_focus("Search Cloth")
    road.type("shir")
    road.wait("the search to leave Shirt alone",
              lambda: [w["text"] for w in road.probe().find_all(name="ClothName")] == ["Shirt"])
    road.keys("Return")
    road.wait("Shirt on the cloth tile", lambda: tile_value(road, "ClothTile") == "Shirt")
    choose_work_type(road, "60.00")
    type_quantity(road, "2")
    road.keys("Return")  # on to the rate
    road.wait_focus("Rate *")
    road.keys("Return")  # on to Add Clothes
    road.wait_focus("AddClothesButton")


def open_print_option(road, option):
    road.click("Print", name="SummaryPrint")
    road.click("the print option " + option, name=option)


def print_bill_through_settings(road):
    receipt = LoopbackPrinter("127.0.0.1", 0)
    road.printers.append(receipt)
    open_print_option(road, "PrintOptionBill")
    road.wait_for("the no-printer dialog", name="NoBillPrinterDialog")
    road.click("Open Settings", name="NoPrinterOpenSettings")
    road.wait_for("the printer settings", cls="QLabel", text="Printer Settings")
    road.click("Add Printer", accessible="Add Printer")

    # A new dialog window: the name has the focus, then use, connection, address, port.
    dialog = "Add Printer"

    def edits():
        s = road.probe()
        return s.find_all(cls="QLineEdit", window=dialog) if s and s.title == dialog else []
    road.wait("the Add Printer window with the focus in the name", lambda: edits() and edits()[0]["focus"])
    road.type("Counter")
    road.keys("Tab", "Tab")
    road.type("w")  # the connection list jumps to "wifi"
    road.wait_for("the wifi connection", cls="QComboBox", text="wifi", window=dialog)
    road.keys("Tab")
    road.type(receipt.host)
    road.keys("Tab", "ctrl+a")
    road.type(str(receipt.port))
    road.wait("the printer's address typed",
              lambda: [w["text"] for w in edits()] == ["Counter", receipt.host, str(receipt.port)])
    expect(road.seen(cls="QComboBox", text="bill", window=dialog), "the new printer is not for bills")
    road.keys("Return")
    road.wait_for("the stored printer", cls="QLabel", text="bill | wifi")
    road.keys("alt+Left")  # back to the summary by the system back request
    road.wait("Printer Settings to close", lambda: not road.seen(cls="QLabel", text="Printer Settings"))
    open_print_option(road, "PrintOptionBill")
    return road.wait("the receipt at the printer", receipt.finished_jobs, seconds=30)


def print_labels(road):
    labels = label_printer()
    road.printers.append(labels)
    open_print_option(road, "PrintOptionLabel")
    for chip in ("Zebra (ZPL)", "203"):
        road.click("the label sheet's " + chip, cls="QPushButton", text=chip, within="LabelPrintSheet")
    road.click("the label printer's address", name="labelPrinterIp")
    road.wait_focus("labelPrinterIp")
    road.type(labels.host)
    road.wait_for("the label printer's address typed", name="labelPrinterIp", text=labels.host)
    road.click("the label sheet's Print", cls="QPushButton", text="Print", within="LabelPrintSheet")
    return road.wait("the labels at the printer", labels.finished_jobs, seconds=30)


# ---------------------------------------------------------------- what reached the printers

def check_receipt(road, jobs, bill_no):
    expect(len(jobs) == 1, "%d receipt jobs" % len(jobs))
    path = os.path.join(road.tmp, "receipt.bin")
    with open(path, "wb") as f:
        f.write(jobs[0])
    read = road.peer("escpos_read.js", path)
    expect(read.get("ok"), "the ESC/POS reader failed: %r" % read)
    lines = [c["text"].strip() for c in read["commands"] if "text" in c]
    text = "\n".join(lines)
    unread = [c for c in read["commands"] if "unknown" in c or "partial" in c]
    expect(not unread, "unreadable receipt bytes: %r" % unread[:3])
    # Shirt 2 x 60.00 = 120.00 with the shop's 18% GST; the Saree line is gone.
    for wanted in ("Bill No : " + bill_no, "Name   : " + CLIENT[1], "Grand Total: Rs. 141.60"):
        expect(wanted in lines, "the receipt has no line %r:\n%s" % (wanted, text))
    expect(any(re.fullmatch(r"Shirt\s+2\s+60\.00\s+120\.00", l) for l in lines), "no Shirt line:\n" + text)
    expect(not any(l.startswith("Saree") for l in lines), "the removed Saree line was printed:\n" + text)


def check_labels(road, jobs, bill_no):
    expect(len(jobs) == 1, "%d label jobs" % len(jobs))
    path = os.path.join(road.tmp, "labels.zpl")
    with open(path, "wb") as f:
        f.write(jobs[0])
    read = road.peer("label_read.js", "zpl", path, "40", "35", "8")  # 40 x 35 mm at 203 dpi
    expect(read.get("ok"), "the label renderer failed: %r" % read)
    qrs = [l.get("qr") for l in read["labels"]]
    wanted = ["SHOP|Quenby's Demo Laundry|TYPE|DRY CLEAN|BILL|%s|QTY|0%d/2|CLIENT|ARJUN" % (bill_no, n) for n in (1, 2)]
    expect(qrs == wanted, "the labels' QR codes %r, wanted %r" % (qrs, wanted))
    expect(all(l["dark"] > l["width"] * l["height"] / 50 for l in read["labels"]), "a label is nearly blank")


# ---------------------------------------------------------------- reports

def booking_report_by_keyboard(road):
    """Reports from the main menu: the Booking tab by Ctrl+Tab, its From Pickup
    Date back to December 2024 in the picker and its Paid Status "Pending" in the
    sheet by keys, the filter's chip; "Show" by keyboard with the fields on the
    wire; the workbook saved holds the rows and the TOTAL row."""
    open_report_tab(road, "Booking", "ReportBooking")
    road.click("the From Pickup Date", name="ReportFromDate")
    road.wait_for("the date picker", name="DatePickerCalendar")
    # A month back per Prior, to a day before the demo bookings' pickups (January 2025).
    today = datetime.date.today()
    road.keys(*(["Prior"] * ((today.year - 2024) * 12 + today.month - 12)), "Return")
    road.wait("the picker closed", lambda: not road.seen(name="DatePickerCalendar"))
    for _ in range(8):
        if road.focus() == "ReportChoice_paidStatus":
            break
        road.keys("shift+Tab")
    road.wait_focus("ReportChoice_paidStatus")
    road.keys("space")
    road.wait_for("the paid status sheet", cls="QPushButton", name="Pending")
    tab_to(road, "Pending", most=6)
    road.keys("Return")
    road.wait_for("the paid status's chip", name="ReportChip_paidStatus")
    tab_to(road, "ReportShow", most=40)
    road.keys("space")
    sent = settings_form(road, "/reports/bookings_report.php")
    today = time.strftime("%Y-%m-%d")
    expect(sorted(sent) == ["bookingStatus", "bookingType", "branch_code", "fromDate", "paidStatus", "toDate"]
           and sent["paidStatus"] == "Pending" and sent["bookingType"] == "All" and sent["toDate"] == today
           and sent["fromDate"] < today, "the Booking's request %r" % sent)
    road.wait("the Booking's rows", lambda: road.seen(name="ReportTable") and not road.seen(name="ReportLoading")
              and road.seen(name="ReportSaveExcel", shown=False))
    # The buttons stand below the table: Tab brings them into view as it moves the focus there.
    tab_to(road, "ReportSaveExcel", most=20)
    road.keys("space")
    name = "Bookings_All_All_Pending_All_%s-%s_Excel.xlsx" % (sent["fromDate"].replace("-", ""), today.replace("-", ""))
    xlsx = os.path.join(road.tmp, "home", "Downloads", "Quenbys_Reports", "Excel_Files", name)
    road.wait("the Booking's workbook", lambda: os.path.exists(xlsx), seconds=30)
    rows = subprocess.run(["/usr/bin/python3", "-c",
                           "import sys,openpyxl\n"
                           "print([[c.value for c in r] for r in openpyxl.load_workbook(sys.argv[1]).active.iter_rows()])",
                           xlsx], capture_output=True, text=True, timeout=60).stdout
    expect("'TOTAL'" in rows and "'Pending'" in rows and "'Booking Type'" in rows and "'BK0001'" in rows,
           "the Booking's workbook: " + rows[:2000])


# ---------------------------------------------------------------- between areas

def back_to_main_menu(road):
    """Back arrows (an area's, a bill screen's or a report's) until the main
    menu's tiles can be clicked. Each press waits until its screen has gone and
    the next one shows the menu or a back arrow of its own: on a slow machine a
    press made while the next screen was still coming landed on the main menu
    (or on the rating question over it) and asked to exit."""
    def menu():
        return road.seen(name="ServiceTile", accessible="Search", clickable=True)

    def arrow():
        return (road.seen(cls="QToolButton", name="BackButton", clickable=True)
                or road.seen(cls="QToolButton", name="BillBack", clickable=True)
                or road.seen(cls="QToolButton", text="\u2190", clickable=True))

    def under_a_question():
        # The menu's tiles drawn but covered: the rating question comes up over a new dashboard.
        return road.seen(name="ServiceTile", accessible="Search") and not menu()

    for _ in range(8):
        road.wait("the main menu or a back arrow", lambda: menu() or arrow() or under_a_question(), required=False)
        if menu():
            return
        if under_a_question():
            dismiss_rating_prompt(road, seconds=STEP_SECONDS)
            continue
        shown = arrow()
        if shown:
            road.click_at(*shown["hit"])
            road.wait("the screen to change", lambda: menu() or not road.seen(id=shown["id"]))
        else:
            road.keys("alt+Left")
    road.wait("the main menu", menu)


RATING_QUESTION = "Enjoying the app?"


def dismiss_rating_prompt(road, seconds=3):
    """A new dashboard asks for a rating once, shortly after it opens; "Not now" answers it.
    The program asks once in its life (counted when shown): once the road has answered it,
    one look stands for the wait."""
    if road.rating_answered:
        seconds = 0
    later = road.wait("the rating prompt", lambda: road.seen(cls="QPushButton", text="Not now", clickable=True),
                      seconds=seconds, required=False)
    if later:
        asked = road.last_screen.find(text=RATING_QUESTION)
        road.click_at(*later["hit"])
        road.wait("the rating prompt gone", lambda: not road.seen(cls="QPushButton", text="Not now"))
        road.rating_answered = road.rating_answered or bool(asked)


def to_main_menu(road):
    """The start of each area's road: the main menu, with no rating prompt over it."""
    back_to_main_menu(road)
    dismiss_rating_prompt(road)


def type_on_the_dashboard(road):
    """On the main menu, a click in the empty space between two tiles, text
    typed and Return; then the footer's credit link reached by Tab and opened
    with Return. No browser is installed here, so the launch fails at once:
    the program used to die right after (the launch resumed a coroutine whose
    task had been thrown away). It is still alive and on the main menu."""
    to_main_menu(road)
    screen = road.probe()
    tiles = sorted((w for w in screen.find_all(name="ServiceTile", clickable=True)), key=lambda w: w["rect"][:2])
    gaps = [(a, b) for a in tiles for b in tiles
            if a["rect"][1] == b["rect"][1] and b["rect"][0] > a["rect"][0] + a["rect"][2]]
    expect(gaps, "no two tiles side by side on the main menu")
    a, b = min(gaps, key=lambda p: p[1]["rect"][0] - p[0]["rect"][0])
    x = (a["rect"][0] + a["rect"][2] + b["rect"][0]) // 2
    y = a["rect"][1] + a["rect"][3] // 2
    road.click_at(x, y)
    road.type("hello")
    road.keys("Return")
    tab_to(road, "CreditLine", most=40)
    # Focused, the label selects its link with one more Tab; Return opens it.
    road.keys("Tab", "Return")
    # The launch has ended when the system says it found no browser.
    road.wait("the credit link's launch to end (no browser here)", lambda: "web browser" in road.app_stderr())
    road.wait("the main menu after the credit link",
              lambda: road.seen(name="ServiceTile", accessible="Search", clickable=True))
    expect(road.app.poll() is None, "the program ended (exit %s) after the credit link" % road.app.returncode)


def summary_report_saved(road, bill_no):
    """Back to the main menu by the back arrows; Reports; the Summary's "Show" by
    keyboard; today's bill on the wire's answer; both saves; the PDF and the
    workbook read back name the bill."""
    to_main_menu(road)
    road.click("the main menu's Reports tile", name="ServiceTile", accessible="Reports")
    road.wait_for("the Summary's Show", name="ReportShow")
    dismiss_rating_prompt(road)
    road.click("the Summary's To Date", name="ReportToDate")
    road.wait_for("the date picker", name="DatePickerCalendar")
    road.keys("Escape")
    road.wait("the picker closed", lambda: not road.seen(name="DatePickerCalendar"))
    for _ in range(40):
        if road.focus() == "ReportShow":
            break
        road.keys("Tab")
    road.wait_focus("ReportShow")
    road.keys("space")
    sent = settings_form(road, "/reports/summary_report.php")
    today = time.strftime("%Y-%m-%d")
    expect(sent == {"branch_code": "BR01", "fromDate": today, "toDate": today, "billType": "All"},
           "the Summary's request %r" % sent)
    downloads = os.path.join(road.tmp, "home", "Downloads", "Quenbys_Reports")
    pdf = os.path.join(downloads, "PDF_Files", "All_Bills_Summary_Report.pdf")
    xlsx = os.path.join(downloads, "Excel_Files", "All_Bills_Summary_Report.xlsx")
    road.wait("the Summary's rows", lambda: road.seen(name="ReportTable") and not road.seen(name="ReportLoading"))
    road.click("Save as PDF", name="ReportSavePdf")
    road.wait("the Summary's PDF", lambda: os.path.exists(pdf), seconds=30)
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True, timeout=60).stdout
    expect("All Bills Summary Report" in text and bill_no in text and "Page 1 of 1" in text,
           "the Summary's PDF:\n" + text[:2000])
    road.wait("the PDF export's end", lambda: not road.seen(name="ReportLoading"))
    road.click("Save as Excel", name="ReportSaveExcel")
    road.wait("the Summary's workbook", lambda: os.path.exists(xlsx), seconds=30)
    cells = subprocess.run(["/usr/bin/python3", "-c",
                            "import sys,openpyxl\n"
                            "print([c.value for r in openpyxl.load_workbook(sys.argv[1]).active.iter_rows() for c in r])",
                            xlsx], capture_output=True, text=True, timeout=60).stdout
    expect(bill_no in cells and "Total Amt" in cells, "the Summary's workbook: " + cells[:2000])
# ---------------------------------------------------------------- job type report

def job_type_report_of_the_delivery(road):
    """This year's dry-clean bill 1 delivered at the counter, then Reports from
    the main menu, the Job Type tab: Dry Clean and the first job type of the
    server's list ("Normal DC") picked by keyboard in their sheets, "Show" by
    keyboard; the request names both; the delivered bill gives its Normal DC
    line; the PDF read back names it."""
    deliver_and_pay_at_the_counter(road)
    to_main_menu(road)
    road.click("the main menu's Reports tile", name="ServiceTile", accessible="Reports")
    road.wait_for("the Summary's Show", name="ReportShow")
    dismiss_rating_prompt(road)
    bar = road.wait("the report tabs", lambda: road.seen(name="AreaTabs"))
    x, y, w, h = next(t["rect"] for t in bar["tabs"] if t["text"] == "Job Type")
    road.click_at(x + w // 2, y + h // 2)
    road.wait_for("the bill type button", name="ReportChoice_billType", clickable=True)
    road.click("the bill type button", name="ReportChoice_billType")
    road.wait_for("the bill type sheet", cls="QPushButton", name="Washing", within="SelectorSheet", clickable=True)
    road.wait_focus("Washing")
    road.keys("Tab")
    road.wait_focus("Dry Clean")
    road.keys("Return")
    road.wait_for("the bill type chosen", name="ReportChoice_billType", text="Dry Clean")
    road.click("the job type button", name="ReportChoice_jobType")
    road.wait_for("the job types of Dry Clean", name="JobTypeTile", text="Normal DC", clickable=True)
    road.wait_focus("JobTypeTile")
    road.keys("Return")
    road.wait_for("the job type chosen", name="ReportChoice_jobType", text="Normal DC")
    tab_to(road, "ReportShow", most=40)
    road.keys("Return")
    sent = settings_form(road, "/reports/job_type_report.php")
    today = time.strftime("%Y-%m-%d")
    expect(sent == {"branch_code": "BR01", "fromDate": today, "toDate": today, "billType": "Dry Clean",
                    "jobType": "Normal DC"}, "the Job Type's request %r" % sent)
    road.wait("the Job Type's rows", lambda: road.seen(name="ReportTable") and not road.seen(name="ReportLoading"))
    road.wait_for("the line's total", name="JobTypeAmount", text="Total Amt: \u20b9120.00", shown=False)
    downloads = os.path.join(road.tmp, "home", "Downloads", "Quenbys_Reports")
    pdf = os.path.join(downloads, "PDF_Files", "Dry_Clean_Normal_DC_JobType_Wise_Report.pdf")
    road.click("Save as PDF", name="ReportSavePdf")
    road.wait("the Job Type's PDF", lambda: os.path.exists(pdf), seconds=30)
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True, timeout=60).stdout
    expect("Dry Clean Normal DC JobType Wise Report" in text and "/0001" in text and "Shirt" in text
           and "Total Amount: Rs.120.00" in text, "the Job Type's PDF:\n" + text[:2000])
    road.wait("the PDF export's end", lambda: not road.seen(name="ReportLoading"))


# ---------------------------------------------------------------- search

def search_bill_by_mobile(road):
    """Search from the main menu: a demo client's press bills by mobile
    number, typed and sent by keyboard; the first card opens the bill detail,
    whose load names that bill; its back arrow runs the search again."""
    to_main_menu(road)
    road.click("the main menu's Search tile", name="ServiceTile", accessible="Search")
    road.wait_for("the search hub", cls="QLabel", name="AreaTitle", text="Search")
    dismiss_rating_prompt(road, 1)
    bar = road.wait("the search tabs", lambda: road.seen(name="AreaTabs"))
    x, y, w, h = next(t["rect"] for t in bar["tabs"] if t["text"] == "Mob No. wise")
    road.click_at(x + w // 2, y + h // 2)
    road.click("the bill type box", name="BillTypeBox", within="MobileNoWiseScreen")
    road.click("the Press tile", cls="QPushButton", name="Press")
    road.wait_focus("MobileField")
    road.type("99887 76655")
    road.keys("Return")
    sent = road.wait("the mobile search on the wire", lambda: road.requests("mobileno_wise_search.php"))
    expect(form(sent[-1]) == {"branch_code": "BR01", "mobNo": "9988776655", "billType": "Press"},
           "the mobile search sent %r" % sent[-1]["body"])

    def first_card():
        cards = road.seen(cls="app::searchkit::BillCardList", name="BillCards")
        cells = (cards or {}).get("cells") or []
        return cells[0] if cells else None
    card = road.wait("the client's bills as cards", first_card)
    expect(card["text"] == "Bill No: BR01/2022-23/0003", "the first card reads %r" % card["text"])
    x, y, w, h = card["rect"]
    road.click_at(x + w // 2, y + h // 2)
    road.wait_for("the bill detail's client", cls="QLabel", name="ClientName", text="Farah Khan")
    loaded = form(road.requests("view_all_bill_details_3.php")[-1])
    expect((loaded["billNo"], loaded["billType"]) == ("BR01/2022-23/0003", "Press"), "the detail loaded %r" % loaded)
    road.click("the bill detail's back arrow", cls="QToolButton", name="BackButton")
    road.wait("the search run again on return", lambda: len(road.requests("mobileno_wise_search.php")) == 2)
    road.wait("the cards again", first_card)


def search_booking_by_keyboard(road):
    """Search, Bookings tab: the demo shop's recent bookings paged by Page
    Down, a client's name typed (one search after the pause), "In Process"
    taken out by Tab and Space, the second card opened by Enter; the booking
    detail loads that booking and its back arrow runs the search again."""
    to_main_menu(road)
    road.click("the main menu's Search tile", name="ServiceTile", accessible="Search")
    road.wait_for("the search hub", cls="QLabel", name="AreaTitle", text="Search")
    dismiss_rating_prompt(road, 1)
    before = len(road.requests("search_bookings.php"))
    bar = road.wait("the search tabs", lambda: road.seen(name="AreaTabs"))
    x, y, w, h = next(t["rect"] for t in bar["tabs"] if t["text"] == "Bookings")
    road.click_at(x + w // 2, y + h // 2)

    def searches():
        return [form(q) for q in road.requests("search_bookings.php")[before:]]

    def cells():
        cards = road.seen(name="BookingCards")
        return (cards or {}).get("cells") or []
    road.wait("the first page of bookings", cells)
    expect(searches()[0]["page"] == "1" and searches()[0]["status"] == "", "the first search sent %r" % searches()[0])
    tab_to(road, "BookingCards", most=40)
    for _ in range(60):
        if [s["page"] for s in searches()] == ["1", "2", "3"]:
            break
        road.keys("Next")
        road.wait("the next page to arrive", lambda: not road.seen(name="LoadingMore"))
    expect([s["page"] for s in searches()] == ["1", "2", "3"], "Page Down asked for %r" % [s["page"] for s in searches()])

    road.click("the booking search box", name="BookingSearchBox")
    road.wait_focus("BookingSearchBox")
    asked = len(searches())
    road.type("Meera")
    road.wait("the name's search on the wire", lambda: len(searches()) > asked and searches()[-1]["q"] == "Meera")
    # One search per pause in typing: each one (a loaded machine may pause mid-word) holds what was typed by then.
    typed = [s["q"] for s in searches()[asked:]]
    expect(all("Meera".startswith(q) and q for q in typed) and len(typed) <= 2, "typing sent %r" % typed)
    road.wait("Meera's bookings", lambda: cells() and not road.seen(name="BookingsBusy"))
    tab_to(road, "StatusChip_InProcess", most=20)
    road.keys("space")
    road.wait("the status filter on the wire", lambda: searches()[-1]["status"]
              == "Pending,Approved,Rejected,Picked,Workdone,Delivered,Void")
    expect(searches()[-1]["q"] == "Meera", "the status search dropped the name: %r" % searches()[-1])
    def card(row):
        return next((c["text"] for c in cells() if c["row"] == row), None)
    road.wait("the filtered bookings", lambda: card(1))
    tab_to(road, "BookingCards", most=40)
    road.keys("Down")
    booking = card(1)
    expect(booking.startswith("Booking #"), "the second card reads %r" % booking)
    asked = len(searches())
    road.keys("Return")
    loaded = road.wait("the booking detail's load", lambda: road.requests("shop_fetch_booking_detail.php"))
    expect(form(loaded[-1]).get("booking_no") == booking[len("Booking #"):], "the detail loaded %r" % loaded[-1]["body"])
    road.click("the booking detail's back arrow", cls="QToolButton", name="BackButton")
    road.wait("the booking search run again on return", lambda: len(searches()) == asked + 1)
    expect(searches()[-1] == searches()[asked - 1], "the search on return sent %r" % searches()[-1])
    road.wait("the bookings again", lambda: card(1) == booking)


# ---------------------------------------------------------------- payments

def deliver_and_pay_at_the_counter(road):
    """Payments from the main menu: this year's dry-clean bill 1 of the demo
    client (224.20, with 150.00 already due) found by kind and serial, 300.00
    paid in cash and the bill delivered, all by keyboard after the kind; the
    delivery's amounts checked on the wire and the bill shown delivered."""
    to_main_menu(road)
    road.click("the main menu's Payments tile", name="ServiceTile", accessible="Payments")
    for _ in range(3):
        road.click("the bill type button", name="PaymentBillTypeButton")
        if road.wait("the bill type sheet", lambda: road.seen(name="Dry Clean", within="SelectorSheet", clickable=True),
                     seconds=4, required=False):
            break
        later = road.seen(cls="QPushButton", text="Not now", clickable=True)
        if later:
            road.click_at(*later["hit"])
    road.click("the Dry Clean tile", name="Dry Clean", within="SelectorSheet")
    road.wait_focus("PaymentSerial")
    road.type("1")
    road.keys("Return")
    road.wait_for("the bill's client", cls="QLineEdit", name="PaymentClientName", text=CLIENT[1])
    # The form moves the focus here shortly after the load; a key typed while it moves can be
    # lost, so the amount is typed again until the field shows it.
    for _ in range(3):
        road.wait_focus("PaymentCurrentPaidAmount")
        road.keys("ctrl+a")
        road.type("300")
        if road.wait("the paid amount typed",
                      lambda: (road.seen(cls="QLineEdit", name="PaymentCurrentPaidAmount") or {}).get("text") == "300",
                      seconds=2, required=False):
            break
    road.wait_for("the new dues", cls="QLineEdit", name="PaymentCurrentPendingAmount", text="74.20")
    road.keys("Return")
    road.wait_focus("PaymentModeButton")
    road.keys("Return")
    road.click("the Cash tile", name="Cash", within="SelectorSheet")
    road.wait_focus("PaymentDeliver")
    road.keys("ctrl+d")
    sent = road.wait("the delivery on the wire", lambda: road.requests("/payments/bill_delivered_vadoz.php"))
    f = form(sent[-1])
    expect((f["billType"], f["serial"], f["userId"], f["paidAmt"], f["pendingAmt"], f["advanceAmt"], f["mop"])
           == ("Dry Clean", "1", OWNER[0], "300.00", "74.20", "0.00", "Cash"), "the delivery sent as %r" % f)
    road.wait_for("the bill shown delivered", name="PaymentStatusBadge", text="✔  Delivered")


def deliver_a_booking_with_its_bill(road):
    """Search, Bookings tab: every date, BK0006 (Workdone, with its bill
    BR01/2022-23/0008) typed and opened by Enter; its "Delivered" step opens
    the bill's payment, where the payable is paid in cash and the bill
    delivered by Enter on "Delivered"; back on the booking it reads DELIVERED
    with its piece handed over, and no step offers a second delivery."""
    to_main_menu(road)
    road.click("the main menu's Search tile", name="ServiceTile", accessible="Search")
    road.wait_for("the search hub", cls="QLabel", name="AreaTitle", text="Search")
    dismiss_rating_prompt(road, 1)
    open_area_tab(road, "Bookings")
    road.wait("the last 30 days' bookings", lambda: (road.seen(name="BookingCards") or {}).get("cells"))
    road.click("Clear, for every date", cls="QPushButton", name="RangeClear")
    road.click("the booking search box", name="BookingSearchBox")
    road.wait_focus("BookingSearchBox")
    type_into(road, "BookingSearchBox", "BK0006")

    def card():
        cells = (road.seen(name="BookingCards") or {}).get("cells") or []
        return next((c["text"] for c in cells if c["row"] == 0), None)
    road.wait("the booking's card", lambda: (card() or "").startswith("Booking #BK0006")
              and not road.seen(name="BookingsBusy"))
    tab_to(road, "BookingCards", most=40)
    road.keys("Return")
    road.wait_for("the booking's detail", cls="QLabel", name="BookingNumber", text="Booking #BK0006")
    road.wait_for("the booking at Workdone", cls="QLabel", name="BookingStatusChip", text="WORKDONE")
    road.click("the booking's Delivered step", cls="QPushButton", name="StepDelivered")
    road.wait_for("the bill's client", cls="QLineEdit", name="PaymentClientName", text=CLIENT[1])
    payable = road.wait("the payable amount", lambda: (road.seen(cls="QLineEdit", name="PaymentPayableAmount")
                                                       or {}).get("text"))
    road.click("the paid amount", cls="QLineEdit", name="PaymentCurrentPaidAmount")
    road.wait_focus("PaymentCurrentPaidAmount")
    road.keys("ctrl+a")
    type_into(road, "PaymentCurrentPaidAmount", payable)
    road.wait_for("no dues left", cls="QLineEdit", name="PaymentCurrentPendingAmount", text="0.00")
    road.keys("Return")
    road.wait_focus("PaymentModeButton")
    road.keys("Return")
    road.click("the Cash tile", name="Cash", within="SelectorSheet")
    # This screen binds no Ctrl+D: the focus waits on "Delivered", where Enter delivers.
    road.wait_focus("PaymentDeliver")
    before = len(road.requests("/payments/bill_delivered_vadoz.php"))
    road.keys("Return")
    sent = road.wait("the delivery on the wire", lambda: road.requests("/payments/bill_delivered_vadoz.php")[before:])
    f = form(sent[-1])
    expect((f["billType"], f["bill_no"], f["paidAmt"], f["pendingAmt"], f["mop"])
           == ("Other", "BR01/2022-23/0008", payable, "0.00", "Cash"), "the delivery sent as %r" % f)
    road.wait_for("the bill shown delivered", name="PaymentStatusBadge", text="✔  Delivered")
    road.click("the payment's back arrow", cls="QToolButton", name="BackButton")
    road.wait_for("the booking delivered", cls="QLabel", name="BookingStatusChip", text="DELIVERED")
    road.wait_for("its piece handed over", cls="QLabel", name="ItemDelivered", text="Delivered: 1")
    expect(not road.seen(cls="QPushButton", name="StepDelivered"), "a Delivered step is still offered")
    expect(not any(w["name"].startswith("ItemUpdate") for w in road.probe().widgets), "an item still offers Update")


def dashboard_at_odd_sizes(road):
    """The main window let go at sizes where the dashboard's tiles once
    showed and hid their scroll bar without end: at each the program comes
    to rest and answers the probe with the main menu, then the
    window goes back to 1280x720."""
    road.wait_for("the main menu", name="ServiceTile", accessible="Settings")
    dismiss_rating_prompt(road)
    for w, h in ((1226, 596), (920, 494), (920, 496), (921, 495), (1280, 720)):
        x_run(road.display, "xdotool", "windowsize", str(road.main_window), str(w), str(h))
        road.wait("the main window at %dx%d" % (w, h),
                  lambda: x_geometry(road.display, road.main_window)[2:] == (w, h))
        # A loop that never rests answers no probe: three answers in a row with the menu shown.
        for _ in range(3):
            road.wait_for("the main menu at %dx%d" % (w, h), name="ServiceTile", accessible="Settings")


def back_by_keyboard(road):
    """Alt+Left goes back wherever the focus is: from the mobile field of a
    new dry-clean bill to the main menu, as the bill's arrow goes; in the
    settings hub with the focus on its tab bar, back to the main menu."""
    to_main_menu(road)
    road.click("the main menu's Billing tile", name="ServiceTile", accessible="Billing")
    road.click("the Dry Cleaning tile", name="ServiceTile_dryclean")
    road.wait_focus("Whatsapp Mobile Number *")
    road.keys("alt+Left")  # the bill's arrow: a new main menu
    road.wait_for("the main menu", name="ServiceTile", accessible="Settings")
    dismiss_rating_prompt(road)
    road.click("the main menu's Settings tile", name="ServiceTile", accessible="Settings")
    road.wait_for("the settings hub's tabs", cls="app::PillTabBar")

    def on_bar():
        s = road.probe()
        return s and any(w["focus"] for w in s.find_all(cls="app::PillTabBar"))
    for _ in range(30):  # Tab round to the tab bar
        if on_bar():
            break
        was = road.focus()
        road.keys("Tab")
        road.wait("the focus to move from " + str(was), lambda: road.focus() != was or on_bar(), seconds=3,
                  required=False)
    road.wait("the focus on the tab bar", on_bar)
    road.keys("alt+Left")
    road.wait_for("the main menu", name="ServiceTile", accessible="Search")


def open_area_tab(road, label):
    """A tab of an area's bar, clicked where the bar draws it."""
    bar = road.wait("the area's tabs", lambda: road.seen(name="AreaTabs"))
    x, y, w, h = next(t["rect"] for t in bar["tabs"] if label in t["text"])
    road.click_at(x + w // 2, y + h // 2)


def type_into(road, name, text):
    """Typed into the focused field until it shows the text: a key typed while
    the program moves the focus can be lost."""
    for _ in range(3):
        road.wait_focus(name)
        road.keys("ctrl+a")
        road.type(text)
        if road.wait(text + " typed", lambda: (road.seen(cls="QLineEdit", name=name) or {}).get("text") == text,
                     seconds=2, required=False):
            return
    raise RoadFailure("%s did not take %r" % (name, text))


def pay_dues_and_spend_by_keyboard(road):
    """Payments from the main menu. On "Pay Pending" the demo client's 150.00
    dues found by number, 100 of them paid in cash, by keyboard after the
    tab. On "Daily Expenses" a Transport expense picked from the list, its
    description and amount typed and saved by Enter, then removed by Delete
    on its row; each step checked on the wire."""
    to_main_menu(road)
    road.click("the main menu's Payments tile", name="ServiceTile", accessible="Payments")
    road.wait_for("the payments hub", cls="QLabel", name="AreaTitle", text="Payments")
    dismiss_rating_prompt(road, 1)
    open_area_tab(road, "Pay Pending")
    type_into(road, "ClientNumber", CLIENT[0])
    road.keys("Return")
    road.wait_for("the client's dues", cls="QLineEdit", name="ClientCurrent", text="150.00")
    type_into(road, "ClientPaid", "100")
    road.wait_for("the dues left", cls="QLineEdit", name="ClientDerived", text="50.00")
    road.keys("Return")
    road.wait_focus("ClientModeTile")
    road.keys("Return")
    road.click("the Cash tile", name="Cash", within="SelectorSheet")
    road.wait_focus("ClientPaidButton")
    road.keys("Return")
    sent = road.wait("the dues paid on the wire", lambda: road.requests("/payments/pay_pending_vadoz.php"))
    f = form(sent[-1])
    expect((f["userId"], f["branch_code"], f["paidAmt"], f["pendingAmt"], f["mop"]) == (OWNER[0], "BR01", "100", "50.00", "Cash"),
           "the dues paid as %r" % f)
    road.wait_focus("ClientNumber")

    open_area_tab(road, "Daily Expenses")
    road.click("the expense type", name="ExpenseTypeTile")
    road.wait_for("the expense list", name="SearchableListDialog")
    road.type("Trans")
    road.keys("Return")
    road.wait_for("Transport chosen", name="ExpenseSelectedName", text="Transport")
    type_into(road, "ExpenseDescription", "Van fuel")
    road.keys("Return")
    type_into(road, "ExpenseAmount", "45")
    road.keys("Return")
    sent = road.wait("the expense saved on the wire", lambda: road.requests("/expenses/save_daily_expense.php"))
    f = form(sent[-1])
    expect((f["userid"], f["branch_code"], f["expname"], f["expdesp"], f["expamt"], f["date"])
           == (OWNER[0], "BR01", "Transport", "Van fuel", "45", time.strftime("%Y-%m-%d")), "the expense saved as %r" % f)

    def van_fuel():
        table = road.seen(name="ExpenseTable")
        return next((c for c in (table or {}).get("cells") or [] if c.get("text") == "Van fuel"), None)
    cell = road.wait("the new expense in the table", van_fuel)
    # Today's entries may run below the visible part of the page: the wheel over the table brings
    # the row into view before it is clicked.
    for _ in range(12):
        table = road.seen(name="ExpenseTable")
        tx, ty, tw, th = table["shown"]
        x, y, w, h = cell["rect"]
        if ty <= y + h // 2 < ty + th:
            break
        road.move_to(tx + tw // 2, ty + th // 2)
        road.xdo("click", "5")
        cell = road.wait("the new expense in the table", van_fuel)
    x, y, w, h = cell["rect"]
    # The click gives the table the focus; Delete goes where the focus is, so it is pressed once the
    # table has it, and pressed again only while no question came (a key typed while the program
    # still moves the focus can be lost).
    for _ in range(3):
        road.click_at(x + w // 2, y + h // 2)
        road.wait("the focus on the expense table", lambda: road.focus() == "ExpenseTable", seconds=10,
                  required=False)
        road.keys("Delete")
        if road.wait("the removal's question", lambda: road.seen(name="RemoveExpenseConfirm", clickable=True),
                     seconds=10, required=False):
            break
    road.click("the removal's confirmation", name="RemoveExpenseConfirm")
    gone = road.wait("the removal on the wire", lambda: road.requests("/expenses/daily_exp_remove.php"))
    f = form(gone[-1])
    expect(f.get("branch_code") == "BR01" and f.get("expno"), "the removal sent %r" % f)
    road.wait("the expense gone from the table", lambda: not van_fuel() and road.seen(name="ExpenseTable"))


REPORT_TABS = ["Summary", "Details", "Status", "Job Type", "History", "Delivered", "Pend Delivered", "Paid Bills",
               "Pendings", "Pend Paids", "Advance", "Advance Spend", "Advance Remains", "Booking", "Expenses", "GST",
               "Revenue", "Net Profit"]


def open_report_tab(road, label, within):
    """Reports from the main menu, then the tab of `label` by Ctrl+Tab."""
    to_main_menu(road)
    road.click("the main menu's Reports tile", name="ServiceTile", accessible="Reports")
    road.wait_for("the Summary's Show", name="ReportShow")
    dismiss_rating_prompt(road)
    switch_report_tab(road, "Summary", label, within)


def switch_report_tab(road, shown, label, within):
    """From the tab `shown` to the tab of `label` by Ctrl+Tab."""
    for _ in range(REPORT_TABS.index(label) - REPORT_TABS.index(shown)):
        road.keys("ctrl+Tab")
    road.wait_for("the %s report" % label, name=within)
    road.wait_for("the %s' Show" % label, name="ReportShow", within=within)


def dues_paid_and_net_profit_by_keyboard(road):
    """Reports, Pend Paids: the mode picked in its sheet by keyboard, "Show"
    by Space lists the 100.00 of dues just paid in cash. Net Profit: "Show"
    by Space; its summary is the day's revenue less the day's expenses, and
    "Save as Excel" by Space writes the one row, every cell a text."""
    open_report_tab(road, "Pend Paids", "ReportPendPaid")
    road.click("the Pend Paids' From date", name="ReportFromDate", within="ReportPendPaid")
    road.wait_for("the date picker", name="DatePickerCalendar")
    road.keys("Escape")
    road.wait("the picker closed", lambda: not road.seen(name="DatePickerCalendar"))
    for _ in range(6):  # the mode's field stands before the dates
        if road.focus() == "ReportChoice_MOP":
            break
        road.keys("shift+Tab")
    road.wait_focus("ReportChoice_MOP")
    road.keys("space")
    road.wait_for("the mode sheet", name="SelectorSheet")
    tab_to(road, "Cash", most=12)
    road.keys("Return")
    road.wait("the sheet closed", lambda: not road.seen(name="SelectorSheet"))
    tab_to(road, "ReportShow", most=20)
    road.keys("space")
    today = time.strftime("%Y-%m-%d")
    sent = form(road.wait("the Pend Paids' request", lambda: road.requests("/reports/pend_paid_report.php"))[-1])
    expect(sent == {"branch_code": "BR01", "fromDate": today, "toDate": today, "MOP": "Cash"},
           "the Pend Paids' request %r" % sent)
    road.wait_for("the dues paid in the footer", name="PendPaidTotal", text="Total Amt: ₹100.00")

    switch_report_tab(road, "Pend Paids", "Net Profit", "ReportNetProfit")
    road.click("the Net Profit's From date", name="ReportFromDate", within="ReportNetProfit")
    road.wait_for("the date picker", name="DatePickerCalendar")
    road.keys("Escape")
    road.wait("the picker closed", lambda: not road.seen(name="DatePickerCalendar"))
    tab_to(road, "ReportShow", most=20)
    road.keys("space")
    sent = form(road.wait("the Net Profit's request", lambda: road.requests("/reports/net_profit_report.php"))[-1])
    expect(sent == {"branch_code": "BR01", "fromDate": today, "toDate": today}, "the Net Profit's request %r" % sent)

    def paise(name):
        w = road.seen(name=name)
        digits = "".join(ch for ch in (w or {}).get("text", "") if ch.isdigit() or ch in ".-")
        return round(float(digits) * 100) if digits else None
    road.wait("the Net Profit's summary", lambda: paise("NetProfitValue") is not None)
    revenue, spent, profit = paise("NetProfitRevenue"), paise("NetProfitExpense"), paise("NetProfitValue")
    expect(spent == 8000 and revenue >= 10000 and profit == revenue - spent,
           "the summary: revenue %r, expenses %r, net profit %r" % (revenue, spent, profit))
    tab_to(road, "ReportSaveExcel", most=20)
    road.keys("space")
    xlsx = os.path.join(road.tmp, "home", "Downloads", "Quenbys_Reports", "Excel_Files", "Net_Profit_Report.xlsx")
    road.wait("the Net Profit's workbook", lambda: os.path.exists(xlsx), seconds=30)
    rows = subprocess.run(["/usr/bin/python3", "-c",
                           "import sys,openpyxl\n"
                           "print([[(type(c.value).__name__, c.value) for c in r] for r in openpyxl.load_workbook(sys.argv[1]).active.iter_rows()])",
                           xlsx], capture_output=True, text=True, timeout=60).stdout
    day = time.strftime("%d-%m-%Y")
    expect(rows.count("('str', ") == 18 and ("('str', '%s')" % day) in rows and "('str', '1')" in rows,
           "the Net Profit's workbook: " + rows[:2000])

# ---------------------------------------------------------------- money reports

def paid_bills_report_by_keyboard(road):
    """Reports from the main menu, its Paid Bills tab: "Show" by keyboard
    lists the counter's cash payment just taken, and "Save as Excel" by
    keyboard fetches the pages again and writes a workbook that holds it."""
    open_report_tab(road, "Paid Bills", "ReportBillsPaid")
    road.click("the Paid Bills' From Paid Date", name="ReportFromDate", within="ReportBillsPaid")
    road.wait_for("the date picker", name="DatePickerCalendar")
    road.keys("Escape")
    road.wait("the picker closed", lambda: not road.seen(name="DatePickerCalendar"))
    tab_to(road, "ReportShow", most=40)
    road.keys("space")
    sent = settings_form(road, "/reports/bill_paid_report.php")
    today = time.strftime("%Y-%m-%d")
    expect(sent == {"branch_code": "BR01", "fromDate": today, "toDate": today, "billType": "All", "billMOP": "All",
                    "page": "1", "pageSize": "50"}, "the Paid Bills' request %r" % sent)

    def cash_row():
        table = road.seen(name="ReportTable", within="ReportBillsPaid")
        return any(c.get("text") == "Cash" for c in (table or {}).get("cells") or [])
    road.wait("the cash payment in the table", cash_row)
    tab_to(road, "ReportSaveExcel", most=40)
    road.keys("space")
    day = time.strftime("%Y%m%d")
    xlsx = os.path.join(road.tmp, "home", "Downloads", "Quenbys_Reports", "Excel_Files",
                        "BillsPaid_All_All_%s_to_%s.xlsx" % (day, day))
    road.wait("the Paid Bills' workbook", lambda: os.path.exists(xlsx), seconds=30)
    cells = subprocess.run(["/usr/bin/python3", "-c",
                            "import sys,openpyxl\n"
                            "print([c.value for r in openpyxl.load_workbook(sys.argv[1]).active.iter_rows() for c in r])",
                            xlsx], capture_output=True, text=True, timeout=60).stdout
    expect("'Cash'" in cells and "'Dry Clean'" in cells and "300" in cells, "the Paid Bills' workbook: " + cells[:2000])
    exports = [form(r) for r in road.requests("/reports/bill_paid_report.php")]
    expect(exports[-1].get("pageSize") == "500", "the export asked for %r" % exports[-1])


def send_suggestion_by_keyboard(road):
    """Contact Us from the main menu's drawer: a suggestion typed and sent by
    keyboard; the server's log shows it with the owner's name."""
    to_main_menu(road)
    road.click("the main menu's drawer button", name="DrawerButton")
    road.click("the drawer's Contact Us", name="Contact Us")
    road.wait_for("the greeting with the owner's name", name="SuggestionGreeting",
                  text="Hello Asha Quenby\nYour suggestions are valuable for us.")
    road.click("the suggestion's subject", cls="QLineEdit", name="SuggestionSubject")
    road.wait_focus("SuggestionSubject")
    road.keys("ctrl+a")
    road.type("Receipts")
    road.keys("Tab")
    road.wait_focus("SuggestionPriority")
    road.keys("Down")  # Medium to High
    road.keys("Tab")
    road.wait_focus("SuggestionText")
    road.type("Print the shop logo on receipts")
    road.keys("Tab")
    sent = press_until_sent(road, "SuggestionSend", "/settings/save_user_suggestion.php")
    expect(sent == {"user_id": OWNER[0], "user_name": "Asha Quenby", "subject": "Receipts", "priority": "High",
                    "suges": "Print the shop logo on receipts"}, "the suggestion sent as %r" % sent)
    road.wait_for("the form back to its defaults", cls="QLineEdit", name="SuggestionSubject", text="Suggestion")


def explore(road):
    print("DISPLAY=%s" % road.display)
    print("PELLOMAR_UI_PROBE=%s" % road.probe_path)
    print("server %s" % road.server_url)
    print("screenshot: import -display %s -window root /tmp/road.png" % road.display, flush=True)
    try:
        road.app.wait()
    except KeyboardInterrupt:
        pass


def focus_areas():
    """The focus walks, an area's to a file beside this one (focus_AREA.py):
    each gives FOCUS_ROADS, {road: (test name, rows)}, and may use what this
    file defines. The walks of one area that would take too long for one road
    are split over several roads, which CTest runs side by side."""
    sys.modules.setdefault("road_test", sys.modules[__name__])  # one module, whether run or imported
    here = os.path.dirname(os.path.abspath(__file__))
    for file in sorted(os.listdir(here)):
        if file.startswith("focus_") and file.endswith(".py"):
            area = __import__(file[:-3])
            for road, (test, rows) in area.FOCUS_ROADS.items():
                ROADS[road] = focus_walks(rows)
                ROAD_TESTS[road] = test


def main():
    focus_areas()
    if sys.argv[1:] == ["--list"]:  # for CMake: one "TEST:ROAD" a line
        print("\n".join("%s:%s" % (ROAD_TESTS[r], r) for r in ROADS))
        return 0
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    names = [a for a in sys.argv[4:] if not a.startswith("--")] or list(ROADS)
    if any(n not in ROADS for n in names):
        print("roads: " + ", ".join(ROADS))
        return 2
    if "--explore" in sys.argv[4:]:
        names = names[:1]
    return max(run_road(n) for n in names)


def run_road(name):
    road = Road(*sys.argv[1:4], name=name)
    print("road %s" % name, flush=True)
    for stale in ("road_test_failure-%s.png" % name, "road_test_last_probe-%s.json" % name):  # from an earlier run
        if os.path.exists(os.path.join(road.out_dir, stale)):
            os.remove(os.path.join(road.out_dir, stale))
    ok = False
    try:
        road.start_xvfb()
        road.start_server()
        road.start_app()
        if "--explore" in sys.argv[4:]:
            explore(road)
            return 0
        ROADS[name](road)
        ok = True
    except (RoadFailure, subprocess.SubprocessError, OSError, ValueError, KeyError, StopIteration) as e:
        road.report_failure("%s: %s" % (type(e).__name__, e) if not isinstance(e, RoadFailure) else e)
    finally:
        road.stop()
        print("road %s took %.1f s" % (name, time.monotonic() - road.started))
        shutil.rmtree(road.tmp, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
