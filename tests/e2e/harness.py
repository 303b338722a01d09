"""Helpers for the end-to-end tests of the host.

Each test packs a small application with brennimar-pack, runs the packaged
executable under Xvfb with --debug and reads its debug output (the page's
console arrives as lines "console: <level> <source>:<line>: <text>", a
pop-up's as "popup console: ..."; CONSOLE and POPUP_CONSOLE match up to the
text).
"""
import http.server
import json
import os
import queue
import re
import shutil
import signal
import socketserver
import subprocess
import tempfile
import threading
import time
import unittest

HOST = os.environ.get("BRENNIMAR_HOST", "")
PACK = os.environ.get("BRENNIMAR_PACK", "")

# A console line of the debug channel up to the page's text: the level, then
# the place (the script and line) when the message has one.
_LEVEL_AND_PLACE = r"(?:info|warning|error) (?:\S.*?:\d+: )?"
CONSOLE = r"^console: " + _LEVEL_AND_PLACE
POPUP_CONSOLE = r"^popup console: " + _LEVEL_AND_PLACE


def require_tools(testcase):
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            raise unittest.SkipTest(f"{tool} is not installed")
    if not (HOST and os.path.exists(HOST) and PACK and os.path.exists(PACK)):
        raise unittest.SkipTest("BRENNIMAR_HOST / BRENNIMAR_PACK not set")


class Display:
    """An Xvfb server (and optionally a window manager) for one test class."""

    def __init__(self, window_manager=False, scale=1):
        # A high-density screen: `scale` device pixels to a device-independent
        # one, as a desktop sets it up: the X resource Xft.dpi here, and
        # QT_SCALE_FACTOR for the programs (Sandbox.env).
        self.scale = scale
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_fd)
        if not number.strip():
            self.xvfb.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        if scale != 1:
            subprocess.run(["xrdb", "-nocpp", "-load"], input=f"Xft.dpi: {int(96 * scale)}\n", text=True, check=True,
                           env=dict(os.environ, DISPLAY=self.name), timeout=20)
        self.wm = None
        if window_manager and shutil.which("openbox"):
            self.wm = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=self.name),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)

    def xdotool(self, *args, check=False):
        r = subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.name),
                           capture_output=True, text=True, timeout=20)
        if check and r.returncode != 0:
            raise AssertionError(f"xdotool {args} failed: {r.stderr}")
        return r.stdout.strip()

    def find_windows(self, name, only_visible=True):
        args = ["search"]
        if only_visible:
            args.append("--onlyvisible")
        args += ["--name", name]
        out = self.xdotool(*args)
        return [w for w in out.split() if w]

    def wait_window(self, name, timeout=30, only_visible=True):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.find_windows(name, only_visible)
            if found:
                return found
            time.sleep(0.2)
        raise AssertionError(f"no window named {name!r} within {timeout}s")

    def press_until_gone(self, name, key, timeout=30):
        """Presses a key in the window named `name` until it has gone (a key
        sent while the window is still being set up can be lost)."""
        deadline = time.time() + timeout
        windows = self.wait_window(name, timeout)
        while windows and time.time() < deadline:
            self.xdotool("key", "--window", windows[0], key)
            # When the key closes the window, xdotool's release goes to a window
            # that no longer exists and fails, leaving the key held down (and
            # auto-repeating into the next window): release it explicitly.
            self.xdotool("keyup", key)
            time.sleep(0.5)
            windows = self.find_windows(name)
        if windows:
            raise AssertionError(f"window {name!r} still there after pressing {key}")

    def type_into_focus(self, text, attempts=3):
        """Types `text` over the content of the focused text field, through
        XTEST as a keyboard does, with no modifier left down, and reads the
        field back (select all, copy) before answering, so that no caller
        presses Return on a text the field does not hold. True once the
        field holds `text`."""
        self.release_modifiers()
        for _ in range(attempts):
            self.xdotool("key", "ctrl+a")
            self.xdotool("type", "--delay", "20", text)
            self.xdotool("key", "ctrl+a")
            self.xdotool("key", "ctrl+c")
            deadline = time.time() + 3
            while time.time() < deadline:
                if self.clipboard_text() == text:
                    return True
                time.sleep(0.2)
        return False

    def release_modifiers(self):
        """Lets go of modifier keys the X server may still hold down. A key
        sent to a window (`key --window W alt+w`) goes through XTEST while W
        has the focus; when the key opens a dialog that takes the focus, its
        releases go to W as sent events instead, and Alt stays down for every
        key typed into the dialog (Return no longer presses its default
        button, Ctrl+A no longer selects)."""
        self.xdotool("keyup", "Alt_L", "Alt_R", "Control_L", "Control_R", "Shift_L", "Shift_R", "Super_L")

    def clipboard_text(self):
        r = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=dict(os.environ, DISPLAY=self.name),
                           capture_output=True, text=True, timeout=20)
        return r.stdout if r.returncode == 0 else None

    def drive_dialog(self, title, text=None, keys=("Return",)):
        """Types `text` into the dialog whose name matches `title` and presses
        `keys` in turn until it has gone; True once it has. Keys go through
        XTEST to the focused dialog, as a keyboard's do (keys sent to a window
        as synthetic events can reach the next dialog)."""
        windows = self.wait_window(title, timeout=60)
        self.xdotool("windowactivate", "--sync", windows[0])
        time.sleep(0.5)
        if text is not None and not self.type_into_focus(text):
            raise AssertionError(f"the dialog {title!r} never held {text!r}")
        deadline = time.time() + 20
        turn = 0
        while self.find_windows(title) and time.time() < deadline:
            self.xdotool("key", keys[turn % len(keys)])
            turn += 1
            time.sleep(0.7)
        return not self.find_windows(title)

    def request_close(self, window_id):
        """Asks the window to close as its caption's close button does
        (a WM_DELETE_WINDOW client message)."""
        import ctypes
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                        ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                        ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

        dpy = x11.XOpenDisplay(self.name.encode())
        if not dpy:
            raise AssertionError("cannot open display " + self.name)
        try:
            event = ClientMessage()
            event.type = 33  # ClientMessage
            event.window = int(window_id)
            event.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
            event.format = 32
            event.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
            event.data[1] = 0  # CurrentTime
            x11.XSendEvent(dpy, int(window_id), 0, 0, ctypes.byref(event))
            x11.XFlush(dpy)
        finally:
            x11.XCloseDisplay(dpy)

    def close(self):
        for p in (self.wm, self.xvfb):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()


class TrayHost:
    """A system tray (trayer) at the bottom right of a display, for tests of the
    host's tray icon; skips the test when trayer is not installed."""

    def __init__(self, testcase, display):
        if shutil.which("trayer") is None:
            testcase.skipTest("trayer is not installed")
        self.proc = subprocess.Popen(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                                      "--width", "200", "--height", "32"],
                                     env=dict(os.environ, DISPLAY=display.name),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The tray announces itself to clients once its window is mapped.
        time.sleep(1.5)

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class StrutPanel:
    """A desktop panel along the top of a display that reserves its height
    (_NET_WM_STRUT_PARTIAL), as GNOME's top bar or a KDE panel does. Waits
    until the window manager took the strip off its work area."""

    def __init__(self, display, height=40, width=1280):
        import ctypes
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                            ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                            ctypes.c_ulong]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                        ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
        x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11 = x11
        self.dpy = x11.XOpenDisplay(display.name.encode())
        if not self.dpy:
            raise AssertionError("cannot open display " + display.name)
        atom = lambda name: x11.XInternAtom(self.dpy, name, 0)

        def put(window, name, kind, values):
            data = (ctypes.c_long * len(values))(*values)  # format 32 travels as longs
            x11.XChangeProperty(self.dpy, window, atom(name), kind, 32, 0, data, len(values))

        window = x11.XCreateSimpleWindow(self.dpy, x11.XDefaultRootWindow(self.dpy), 0, 0, width, height, 0, 0, 0)
        put(window, b"_NET_WM_WINDOW_TYPE", 4, [atom(b"_NET_WM_WINDOW_TYPE_DOCK")])  # 4: ATOM
        # left, right, top, bottom, then where each edge's strip starts and ends.
        put(window, b"_NET_WM_STRUT_PARTIAL", 6, [0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0])  # 6: CARDINAL
        put(window, b"_NET_WM_STRUT", 6, [0, 0, height, 0])
        x11.XMapWindow(self.dpy, window)
        x11.XSync(self.dpy, 0)
        deadline = time.time() + 20
        while time.time() < deadline:
            out = subprocess.run(["xprop", "-root", "_NET_WORKAREA"], env=dict(os.environ, DISPLAY=display.name),
                                 capture_output=True, text=True, timeout=20).stdout
            m = re.search(r"=\s*(\d+),\s*(\d+)", out)
            if m and int(m.group(2)) == height:
                return
            time.sleep(0.1)
        self.close()
        raise AssertionError("the window manager did not reserve the panel's strip")

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None


class WestonSession:
    """A headless Wayland compositor (weston, software rendering) with or
    without XWayland, in a private runtime folder. `socket` is the Wayland
    socket's full path (a client takes it as WAYLAND_DISPLAY); `x_display`
    is XWayland's display name, or None. Skips the test when weston cannot
    start here."""

    def __init__(self, xwayland=False, width=1280, height=1024):
        if shutil.which("weston") is None:
            raise unittest.SkipTest("weston is not installed")
        if xwayland and shutil.which("Xwayland") is None:
            raise unittest.SkipTest("Xwayland is not installed")
        self.runtime = tempfile.mkdtemp(prefix="brn-weston-")  # created 0700
        self.socket = os.path.join(self.runtime, "wayland-e2e")
        self.log = os.path.join(self.runtime, "weston.log")
        self.x_display = None
        cmd = ["weston", "--backend=headless-backend.so", "--use-pixman", "--socket=wayland-e2e",
               f"--width={width}", f"--height={height}", "--idle-time=0", "--log=" + self.log]
        if xwayland:
            cmd.append("--xwayland")
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"):
            env.pop(key, None)
        self.proc = subprocess.Popen(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        deadline = time.time() + 30
        while time.time() < deadline and self.proc.poll() is None:
            if os.path.exists(self.socket) and (not xwayland or self._x_display()):
                self.x_display = self._x_display() if xwayland else None
                return
            time.sleep(0.1)
        log = self._log_text()
        self.close()
        raise unittest.SkipTest("weston did not start here: " + log[-400:])

    def _log_text(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def _x_display(self):
        m = re.search(r"xserver listening on display (:\d+)", self._log_text())
        return m.group(1) if m else None

    def client_env(self, env, platform=None):
        """`env` for a client of this session, as a desktop's Wayland session
        sets it: Wayland's socket, the session type, XWayland's display if
        there is one, and QT_QPA_PLATFORM only when `platform` is given
        (otherwise the program chooses)."""
        env = dict(env, WAYLAND_DISPLAY=self.socket, XDG_SESSION_TYPE="wayland")
        env.pop("QT_QPA_PLATFORM", None)
        env.pop("DISPLAY", None)
        if self.x_display:
            env["DISPLAY"] = self.x_display
        if platform:
            env["QT_QPA_PLATFORM"] = platform
        return env

    def close(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait(10)
        shutil.rmtree(self.runtime, ignore_errors=True)


class Sandbox:
    """A private home, temporary and runtime folder, and a fake xdg-open that
    records what the host asked it to open."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="brn-e2e-")
        self.home = os.path.join(self.root, "home")
        self.tmp = os.path.join(self.root, "tmp")
        self.runtime = os.path.join(self.root, "run")
        self.bin = os.path.join(self.root, "bin")
        for d in (self.home, self.tmp, self.runtime, self.bin):
            os.makedirs(d, mode=0o700)
        self.opened_log = os.path.join(self.root, "opened.txt")
        xdg_open = os.path.join(self.bin, "xdg-open")
        with open(xdg_open, "w") as f:
            f.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> " + self.opened_log + "\nexit 0\n")
        os.chmod(xdg_open, 0o755)
        # No default browser is known, so new-window requests use xdg-open too.
        xdg_settings = os.path.join(self.bin, "xdg-settings")
        with open(xdg_settings, "w") as f:
            f.write("#!/bin/sh\nexit 1\n")
        os.chmod(xdg_settings, 0o755)

    def opened(self):
        try:
            with open(self.opened_log) as f:
                return [line.rstrip("\n") for line in f]
        except FileNotFoundError:
            return []

    def wait_opened(self, count, timeout=20):
        """The opened addresses once there are at least `count` of them: the
        opener runs as its own process and may write after the host moved on."""
        deadline = time.time() + timeout
        while len(self.opened()) < count and time.time() < deadline:
            time.sleep(0.1)
        return self.opened()

    def env(self, display, debug_rules=False, extra=None):
        env = dict(os.environ)
        for key in ("QT_LOGGING_RULES", "QTWEBENGINEPROCESS_PATH", "QTWEBENGINE_RESOURCES_PATH"):
            env.pop(key, None)
        env.update({
            "DISPLAY": display.name,
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_RUNTIME_DIR": self.runtime,
            "TMPDIR": self.tmp,
            "PATH": self.bin + os.pathsep + env.get("PATH", ""),
            "QT_QPA_PLATFORM": "xcb",
        })
        if getattr(display, "scale", 1) != 1:
            env["QT_SCALE_FACTOR"] = str(display.scale)
        if debug_rules:
            env["QT_LOGGING_RULES"] = "brennimar.debug=true"
        if extra:
            env.update(extra)
        return env

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


def set_setting(project, dotted, value):
    """Sets a key of the project object: "homePage" or "window.title"."""
    node = project
    parts = dotted.split(".")
    for part in parts[:-1]:
        node = node.setdefault(part, {})
    node[parts[-1]] = value


def init_project(folder, files, edit=None):
    """Writes `files` (name -> str or bytes) into `folder`, makes the project
    file with `brennimar-pack --init` and lets `edit` change its JSON data.
    Returns the project file."""
    for rel, content in files.items():
        path = os.path.join(folder, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content.encode() if isinstance(content, str) else content)
    r = subprocess.run([PACK, "--init", folder], capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        raise AssertionError("brennimar-pack --init failed: " + r.stderr)
    project_file = r.stdout.strip().splitlines()[-1]
    if edit:
        with open(project_file, encoding="utf-8") as f:
            data = json.load(f)
        edit(data)
        with open(project_file, "w", encoding="utf-8") as f:
            json.dump(data, f, indent=4)
    return project_file


def build_app(workdir, name, files, settings=None, host=None):
    """Makes a project of `files` (see init_project), applies `settings`
    ("homePage", "window.title", ...) and packs it. Returns the packaged
    executable."""
    src = os.path.join(workdir, name + "-src")
    out = os.path.join(workdir, name + "-out")
    os.makedirs(src)
    os.makedirs(out)

    def apply_settings(data):
        for key, value in (settings or {}).items():
            set_setting(data["project"], key, value)

    project_file = init_project(src, files, apply_settings)
    exe = os.path.join(out, name)
    r = subprocess.run([PACK, project_file, "-o", exe, "--host", host or HOST],
                       capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        raise AssertionError("brennimar-pack failed: " + r.stderr + r.stdout)
    return exe


class HostProcess:
    """A running host whose debug output is collected line by line."""

    def __init__(self, exe, env, args=(), debug=True):
        cmd = [exe] + (["--debug"] if debug else []) + list(args)
        self.proc = subprocess.Popen(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, cwd=os.path.dirname(exe),
                                     start_new_session=True)
        self.lines = []
        self._queue = queue.Queue()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in self.proc.stderr:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            self.lines.append(line)
            self._queue.put(line)
        self._queue.put(None)

    def console(self):
        """The texts of the main page's console lines."""
        rx = re.compile(CONSOLE)
        return [l[m.end():] for l in self.lines for m in [rx.match(l)] if m]

    def wait_line(self, pattern, timeout=60):
        """Waits for a debug line matching the regular expression; returns the match."""
        rx = re.compile(pattern)
        for line in list(self.lines):
            m = rx.search(line)
            if m:
                return m
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                line = self._queue.get(timeout=0.2)
            except queue.Empty:
                continue
            if line is None:
                break
            m = rx.search(line)
            if m:
                return m
        raise AssertionError(f"no line matching {pattern!r} within {timeout}s; output:\n" +
                             "\n".join(self.lines[-60:]))

    def wait_console(self, pattern, timeout=60):
        return self.wait_line(CONSOLE + pattern, timeout)

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"host still running after {timeout}s; output:\n" + "\n".join(self.lines[-60:]))

    def running(self):
        return self.proc.poll() is None

    def stop(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait(10)
        self._reader.join(5)
        if self.proc.stderr:
            self.proc.stderr.close()


class StaticServer:
    """A plain HTTP server on 127.0.0.1 serving a folder, for foreign origins."""

    def __init__(self, folder):
        handler = lambda *a, **k: http.server.SimpleHTTPRequestHandler(*a, directory=folder, **k)
        http.server.SimpleHTTPRequestHandler.log_message = lambda *a: None
        self.httpd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    @property
    def origin(self):
        return f"http://127.0.0.1:{self.port}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class HostTestCase(unittest.TestCase):
    """Base class: one display per class, one sandbox per test."""
    window_manager = False
    # Device pixels to a device-independent one (see Display).
    scale = 1

    @classmethod
    def setUpClass(cls):
        require_tools(cls)
        cls.display = Display(window_manager=cls.window_manager, scale=cls.scale)

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def setUp(self):
        self.sandbox = Sandbox()
        self.workdir = os.path.join(self.sandbox.root, "apps")
        os.makedirs(self.workdir)
        self.hosts = []

    def tearDown(self):
        for h in self.hosts:
            h.stop()
        self.sandbox.cleanup()

    def build(self, name, files, settings=None, host=None):
        return build_app(self.workdir, name, files, settings, host)

    def start(self, exe, args=(), debug=True, debug_rules=False, extra_env=None):
        h = HostProcess(exe, self.sandbox.env(self.display, debug_rules, extra_env), args, debug)
        self.hosts.append(h)
        return h

    def main_window(self, host, timeout=30):
        """The program's first visible window, whatever its caption."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.display.xdotool("search", "--onlyvisible", "--pid", str(host.proc.pid)).split()
            if found:
                return found[0]
            time.sleep(0.2)
        raise AssertionError(f"no window of the program within {timeout}s")

    def click_window(self, window, x=200, y=150):
        self.display.xdotool("mousemove", "--window", window, str(x), str(y), "click", "1", check=True)


def dbus_python():
    """A Python that has the dbus and gi modules (Debian's python3-dbus and
    python3-gi), for the tests' own D-Bus services; None without one."""
    for candidate in ("/usr/bin/python3", shutil.which("python3")):
        if candidate and os.path.exists(candidate):
            r = subprocess.run([candidate, "-c", "import dbus, dbus.service, gi.repository.GLib"],
                               capture_output=True, timeout=30)
            if r.returncode == 0:
                return candidate
    return None


class SessionBus:
    """A private session bus without service activation (only the services a
    test starts answer); skips the test without dbus-daemon."""

    def __init__(self, testcase, folder):
        if shutil.which("dbus-daemon") is None:
            testcase.skipTest("dbus-daemon is not installed")
        config = os.path.join(folder, "session-bus.conf")
        with open(config, "w") as f:
            f.write('<busconfig><type>session</type><listen>unix:tmpdir=' + folder + '</listen>'
                    '<auth>EXTERNAL</auth><policy context="default"><allow send_destination="*" eavesdrop="true"/>'
                    '<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>')
        self.proc = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.proc.stdout.readline().strip()
        if not self.address:
            self.close()
            raise AssertionError("dbus-daemon gave no address")

    def env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)
        self.proc.stdout.close()


class DesktopBusPeer:
    """The desktop's D-Bus side (desktop_bus_peer.py) on a session bus: a
    StatusNotifierItem watcher and tray host (`watcher`) and a notification
    service (`notifications`). Events it reports are collected; `call` sends
    a command and returns its reply."""

    def __init__(self, testcase, bus, watcher=False, notifications=False):
        python = dbus_python()
        if python is None:
            testcase.skipTest("no Python with the dbus and gi modules (python3-dbus, python3-gi)")
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "desktop_bus_peer.py")
        args = [python, script] + (["--watcher"] if watcher else []) + (["--notifications"] if notifications else [])
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.address)
        env.pop("PYTHONPATH", None)
        self.proc = subprocess.Popen(args, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        self.events = []
        self._lock = threading.Condition()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.wait_event("ready", timeout=30)

    def _read(self):
        for line in self.proc.stdout:
            try:
                event = json.loads(line)
            except ValueError:
                continue
            with self._lock:
                self.events.append(event)
                self._lock.notify_all()
        with self._lock:
            self.events.append({"event": "gone"})
            self._lock.notify_all()

    def find(self, kind, **match):
        with self._lock:
            return [e for e in self.events if e.get("event") == kind and
                    all(e.get(k) == v for k, v in match.items())]

    def wait_event(self, kind, count=1, timeout=60, **match):
        """The first `count` events of the kind (matching `match`), once they are there."""
        deadline = time.time() + timeout
        with self._lock:
            while True:
                found = [e for e in self.events if e.get("event") == kind and
                         all(e.get(k) == v for k, v in match.items())]
                if len(found) >= count:
                    return found[:count]
                if any(e.get("event") == "gone" for e in self.events):
                    break
                left = deadline - time.time()
                if left <= 0:
                    break
                self._lock.wait(min(left, 0.5))
        raise AssertionError(f"no {kind!r} event {match} from the D-Bus peer within {timeout}s; events: "
                             f"{self.events[-20:]}")

    def call(self, cmd, timeout=30, **args):
        before = len(self.find("reply"))
        self.proc.stdin.write(json.dumps(dict(args, cmd=cmd)) + "\n")
        self.proc.stdin.flush()
        reply = self.wait_event("reply", count=before + 1, timeout=timeout)[-1]
        if not reply.get("ok"):
            raise AssertionError(f"D-Bus peer command {cmd} failed: {reply.get('error')}; events: {self.events[-12:]}")
        return reply

    def close(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(10)
        self.proc.stdout.close()
        self.proc.stderr.close()


# A page's script prelude for the desktop tests: each step logs its label
# with the value its promise gave (or why it was rejected).
LOGGING = r"""
function log(label, value) { console.log("T: " + label + " " + JSON.stringify(value)); }
async function step(label, promise) {
  try { log(label, await promise); } catch (e) { log(label, "rejected: " + (e && e.message || e)); }
}
var w = window.web;
"""


def console_results(host, every=False):
    """What the page logged with `log(label, value)`: label -> the last value,
    or with `every` label -> all its values in order (a label logged alone
    gives None). The closing "T: done" line is not a result."""
    got = {}
    for line in host.console():
        if not line.startswith("T: ") or line == "T: done":
            continue
        label, _, value = line[3:].partition(" ")
        value = json.loads(value) if value else None
        if every:
            got.setdefault(label, []).append(value)
        else:
            got[label] = value
    return got


def png(width, height, rgba):
    """A PNG of one colour (RGBA), for icons."""
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + bytes(rgba) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def library_package_names(binaries, stem):
    """The names that stand for the Debian package holding the library
    `stem`.so.N that one of `binaries` loads: the package itself and what it
    provides. They differ between releases (libzip4 or libzip5, libssl3 or
    libssl3t64, which provides libssl3), so a package's Depends is checked
    against the system the program was built on. Empty when none loads it."""
    names = set()
    for binary in binaries:
        out = subprocess.run(["ldd", binary], capture_output=True, text=True, timeout=60).stdout
        for line in out.splitlines():
            m = re.match(r"\s*(\S+)\s+=>\s+(/\S+)", line)
            if not m or not re.fullmatch(re.escape(stem) + r"\.so\.\d+(\.\d+)*", m.group(1)):
                continue
            owner = subprocess.run(["dpkg", "-S", os.path.realpath(m.group(2))],
                                   capture_output=True, text=True, timeout=60)
            if owner.returncode != 0:
                continue
            for package in {line.split(":", 1)[0] for line in owner.stdout.splitlines() if ":" in line}:
                names.add(package)
                provides = subprocess.run(["dpkg-query", "-W", "-f=${Provides}", package],
                                          capture_output=True, text=True, timeout=60).stdout
                names.update(p.split()[0] for p in provides.split(",") if p.strip())
    return names
