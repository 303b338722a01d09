"""Helpers for the end-to-end tests of the host.

Each test packs a small application with brennimar-pack, runs the packaged
executable under Xvfb with --debug and reads its debug output (the page's
console arrives as lines "console: <text>").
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


def require_tools(testcase):
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            raise unittest.SkipTest(f"{tool} is not installed")
    if not (HOST and os.path.exists(HOST) and PACK and os.path.exists(PACK)):
        raise unittest.SkipTest("BRENNIMAR_HOST / BRENNIMAR_PACK not set")


class Display:
    """An Xvfb server (and optionally a window manager) for one test class."""

    def __init__(self, window_manager=False):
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

    def drive_dialog(self, title, text=None, keys=("Return",)):
        """Types `text` into the dialog whose name matches `title` and presses
        `keys` in turn until it has gone; True once it has. Keys go through
        XTEST to the focused dialog, as a keyboard's do (keys sent to a window
        as synthetic events can reach the next dialog)."""
        windows = self.wait_window(title, timeout=60)
        self.xdotool("windowactivate", "--sync", windows[0])
        time.sleep(0.5)
        if text is not None:
            self.xdotool("key", "ctrl+a")
            self.xdotool("type", "--delay", "20", text)
            time.sleep(0.3)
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
        return [l[len("console: "):] for l in self.lines if l.startswith("console: ")]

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
        return self.wait_line(r"^console: " + pattern, timeout)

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

    @classmethod
    def setUpClass(cls):
        require_tools(cls)
        cls.display = Display(window_manager=cls.window_manager)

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
