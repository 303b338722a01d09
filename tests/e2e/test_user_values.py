"""The user's own values in the per-user hive: the window's rectangle saved
on close and restored at the next start, the choices written back with
their types, the start-with-session entry, and the language table chosen
by the stored language."""
import os
import re
import shutil
import sqlite3
import struct
import subprocess
import time
import unittest
import uuid

from harness import HOST, HostTestCase

PAGE = """<!DOCTYPE html><html><head><title>%s</title></head><body><script>
window.onload = function () { console.log("T: loaded " + document.title); };
</script></body></html>
"""

# Closes the application by itself a while after loading (the window may
# be hidden in the tray by then).
CLOSING_PAGE = """<!DOCTYPE html><html><head><title>%s</title></head><body><script>
window.onload = function () {
  console.log("T: loaded " + document.title);
  setTimeout(function () { window.web.app.close(); }, 4000);
};
</script></body></html>
"""

STRING, INTEGER = 1, 4
RUN_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Run"

HIVE_SCHEMA = """
CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,
  name TEXT NOT NULL COLLATE NOCASE, UNIQUE(parent, name));
CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name TEXT NOT NULL COLLATE NOCASE,
  type INTEGER NOT NULL, data, PRIMARY KEY(key, name)) WITHOUT ROWID;
INSERT OR IGNORE INTO keys(id, parent, name) VALUES(0, 0, '');
"""


class Hive:
    """The per-user hive file, read and written as the host keeps it."""

    def __init__(self, home):
        self.path = os.path.join(home, ".config", "Quillacre", "registry.sqlite3")

    def _connect(self):
        os.makedirs(os.path.dirname(self.path), exist_ok=True)
        db = sqlite3.connect(self.path, timeout=10)
        db.executescript(HIVE_SCHEMA)
        return db

    @staticmethod
    def _find(db, key, create=False):
        node = 0
        for part in [p for p in key.split("\\") if p]:
            row = db.execute("SELECT id FROM keys WHERE parent = ? AND name = ?", (node, part)).fetchone()
            if row is None:
                if not create:
                    return None
                node = db.execute("INSERT INTO keys(parent, name) VALUES(?, ?)", (node, part)).lastrowid
            else:
                node = row[0]
        return node

    def write(self, key, name, value):
        """A str is written as a text value, an int as a 32-bit integer."""
        kind = INTEGER if isinstance(value, int) else STRING
        with self._connect() as db:
            node = self._find(db, key, create=True)
            db.execute("INSERT OR REPLACE INTO vals(key, name, type, data) VALUES(?, ?, ?, ?)",
                       (node, name, kind, value))
        db.close()

    def read(self, key, name):
        """(type, data), or None when the key or value is absent."""
        if not os.path.exists(self.path):
            return None
        db = self._connect()
        try:
            node = self._find(db, key)
            if node is None:
                return None
            row = db.execute("SELECT type, data FROM vals WHERE key = ? AND name = ?", (node, name)).fetchone()
            return tuple(row) if row else None
        finally:
            db.close()


def add_resources(source, target, resources):
    """Copies an ELF image and gives it extra RCDATA resources (the host's
    resource sections "brnres/RCDATA/<name>"), appended after the last
    section: data, a new section-name table and a new section header table."""
    with open(source, "rb") as f:
        image = bytearray(f.read())
    if image[:4] != b"\x7fELF" or image[4] != 2 or image[5] != 1:
        raise AssertionError("expected a 64-bit little-endian ELF image")
    shoff, = struct.unpack_from("<Q", image, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", image, 0x3A)
    headers = [bytearray(image[shoff + i * shentsize: shoff + (i + 1) * shentsize]) for i in range(shnum)]
    str_offset, str_size = struct.unpack_from("<QQ", headers[shstrndx], 0x18)
    names = bytearray(image[str_offset:str_offset + str_size])

    def append(data, align=8):
        image.extend(b"\0" * (-len(image) % align))
        at = len(image)
        image.extend(data)
        return at

    for name, data in resources.items():
        name_at = len(names)
        names.extend(("brnres/RCDATA/" + name).encode() + b"\0")
        at = append(data)
        headers.append(bytearray(struct.pack("<IIQQQQIIQQ", name_at, 1, 0, 0, at, len(data), 0, 0, 1, 0)))
    struct.pack_into("<QQ", headers[shstrndx], 0x18, append(bytes(names), 1), len(names))
    table = append(b"".join(headers))
    struct.pack_into("<Q", image, 0x28, table)
    struct.pack_into("<H", image, 0x3C, len(headers))
    with open(target, "wb") as f:
        f.write(image)
    os.chmod(target, 0o755)


RECT_NAMES = ("Left", "Top", "Width", "Height")
SEEDED_RECT = (150, 120, 700, 520)


def unmaximize(display, window):
    """Asks the window manager to take the maximized state off a window
    (a _NET_WM_STATE client message to the root window)."""
    import ctypes
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                    ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    dpy = x11.XOpenDisplay(display.name.encode())
    try:
        event = ClientMessage(type=33, window=int(window), format=32)
        event.message_type = x11.XInternAtom(dpy, b"_NET_WM_STATE", 0)
        event.data[0] = 0  # remove
        event.data[1] = x11.XInternAtom(dpy, b"_NET_WM_STATE_MAXIMIZED_VERT", 0)
        event.data[2] = x11.XInternAtom(dpy, b"_NET_WM_STATE_MAXIMIZED_HORZ", 0)
        event.data[3] = 1
        substructure = (1 << 19) | (1 << 20)  # SubstructureNotify | SubstructureRedirect
        x11.XSendEvent(dpy, x11.XDefaultRootWindow(dpy), 0, substructure, ctypes.byref(event))
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


def outer_of(client, frame):
    """The outer rectangle of a client rectangle and its frame (left, right, top, bottom)."""
    (x, y, w, h), (left, right, top, bottom) = client, frame
    return (x - left, y - top, w + left + right, h + top + bottom)


class UserValuesCase(HostTestCase):
    window_manager = True

    @classmethod
    def setUpClass(cls):
        for tool in ("xwininfo", "xprop"):
            if shutil.which(tool) is None:
                raise unittest.SkipTest(f"{tool} is not installed")
        super().setUpClass()

    def setUp(self):
        super().setUp()
        self.hive = Hive(self.sandbox.home)
        self.new_identity()

    def new_identity(self):
        """A new application identity, so each case starts with its own values."""
        self.guid = "{" + str(uuid.uuid4()).upper() + "}"
        self.settings_key = "Software\\Quillacre\\MordavineBuilder\\" + self.guid + "\\Settings"
        self.position_key = self.settings_key + "\\FormPosition"

    def app(self, name, settings=None, host=None, page=PAGE):
        all_settings = {"guid": self.guid, "window.title": name, "window.width": "400",
                        "window.height": "300", "ui.appMargin": "30"}
        all_settings.update(settings or {})
        return self.build(name, {"index.html": page % name}, all_settings, host=host)

    def seed(self, values):
        for (key, name), value in values.items():
            self.hive.write(key, name, value)

    def seed_rect(self, rect):
        self.seed({(self.position_key, n): v for n, v in zip(RECT_NAMES, rect)})

    def run_and_close(self, exe, title, during=None, before_load=None):
        """Starts the host, waits for its page, runs `during(window)`, closes
        the window through its caption and waits for the end."""
        host = self.start(exe)
        if before_load:
            before_load(host)
        host.wait_console("T: loaded " + re.escape(title), timeout=90)
        window = self.display.wait_window("^" + re.escape(title) + "$", timeout=30, only_visible=False)[0]
        time.sleep(1.5)  # the window settles and fades in
        result = during(window) if during else None
        self.display.request_close(window)
        self.assertEqual(host.wait_exit(30), 0)
        return host, result

    def x_query(self, *command):
        return subprocess.run(command, env={**os.environ, "DISPLAY": self.display.name},
                              capture_output=True, text=True, timeout=20).stdout

    def client_rect(self, window):
        """The window's client area in screen coordinates, and the window
        manager's frame around it (left, right, top, bottom)."""
        out = self.x_query("xwininfo", "-id", window)
        field = lambda label: int(re.search(label + r":\s*(-?\d+)", out).group(1))
        rect = (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))
        m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", self.x_query("xprop", "-id", window,
                                                                       "_NET_FRAME_EXTENTS"))
        return rect, tuple(int(v) for v in m.groups()) if m else (0, 0, 0, 0)

    def outer_rect(self, window):
        return outer_of(*self.client_rect(window))

    def net_wm_state(self, window):
        return self.x_query("xprop", "-id", window, "_NET_WM_STATE")

    def saved_rect(self):
        return tuple(self.hive.read(self.position_key, n) for n in RECT_NAMES)

    def assertSavedRect(self, rect):
        self.assertEqual(self.saved_rect(), tuple((INTEGER, v) for v in rect))


class PlacementTest(UserValuesCase):

    def test_rectangle_saved_on_close_and_restored(self):
        exe = self.app("Placed")
        seeded = SEEDED_RECT
        self.seed_rect(seeded)

        # The saved outer rectangle is where the window opens, frame included,
        # and closing without a change writes back the very same values.
        _, outer = self.run_and_close(exe, "Placed", during=self.outer_rect)
        self.assertEqual(outer, seeded)
        self.assertSavedRect(seeded)

        # A window moved and resized by the user opens there the next time.
        def move(window):
            self.display.xdotool("windowsize", window, "610", "430", check=True)
            self.display.xdotool("windowmove", window, "260", "210", check=True)
            time.sleep(1)
            return self.outer_rect(window)
        _, moved = self.run_and_close(exe, "Placed", during=move)
        self.assertNotEqual(moved, seeded)
        self.assertSavedRect(moved)
        _, again = self.run_and_close(exe, "Placed", during=self.outer_rect)
        self.assertEqual(again, moved)
        self.assertSavedRect(moved)

    def test_saved_values_by_settings(self):
        seeded = SEEDED_RECT
        configured = (460, 360)  # width and height plus twice the margin
        # name, settings, expected client size, whether the saved position is used
        cases = [
            ("PosOff", {"advanced.saveUserWinPos": "False"}, configured, False),
            ("FixedSize", {"window.resizable": "False"}, configured, True),
            ("Centred", {"advanced.centerWin": "True"}, None, False),
        ]
        for name, settings, size, saved_position in cases:
            with self.subTest(name):
                self.new_identity()
                self.seed_rect(seeded)
                exe = self.app(name, settings)
                _, (client, frame) = self.run_and_close(exe, name, during=self.client_rect)
                outer = outer_of(client, frame)
                if size:
                    self.assertEqual(client[2:], size)
                else:
                    self.assertEqual(outer[2:], seeded[2:])
                self.assertEqual(outer[:2] == seeded[:2], saved_position, outer)
                # The rectangle on close is written whatever the settings say.
                self.assertSavedRect(outer)

    def test_closing_from_the_tray_saves_the_outer_rectangle(self):
        # The caption's close hides the window; the page then ends the
        # program while the window is hidden. What is saved is still the
        # rectangle the window had on screen, frame included.
        for seeded in [SEEDED_RECT, None]:
            with self.subTest(seeded=seeded):
                self.new_identity()
                if seeded:
                    self.seed_rect(seeded)
                name = "Hidden" + ("Saved" if seeded else "New")
                exe = self.app(name, {"advanced.minToTrayOnClose": "True"}, page=CLOSING_PAGE)
                host = self.start(exe)
                host.wait_console("T: loaded " + name, timeout=90)
                window = self.display.wait_window("^" + name + "$", timeout=30)[0]
                time.sleep(1.5)
                on_screen = self.outer_rect(window)
                if seeded:
                    self.assertEqual(on_screen, seeded)
                self.display.request_close(window)
                deadline = time.time() + 10
                while self.display.find_windows("^" + name + "$") and time.time() < deadline:
                    time.sleep(0.2)
                self.assertEqual(self.display.find_windows("^" + name + "$"), [], "the window did not hide")
                self.assertTrue(host.running())
                self.assertEqual(host.wait_exit(30), 0)
                self.assertSavedRect(on_screen)

    def test_position_off_every_screen_opens_centred(self):
        exe = self.app("Lost")
        self.seed({(self.position_key, "Left"): 5000, (self.position_key, "Top"): -4000})
        _, (x, y, w, h) = self.run_and_close(exe, "Lost", during=self.outer_rect)
        self.assertTrue(0 <= x and x + w <= 1280 and 0 <= y and y + h <= 1024, (x, y, w, h))

    def test_start_maximized(self):
        exe = self.app("Big")
        self.seed_rect(SEEDED_RECT)
        self.seed({(self.settings_key, "StartMax"): 1})

        # Closing while maximized leaves the saved rectangle as it was.
        _, (client, _) = self.run_and_close(exe, "Big", during=self.client_rect)
        self.assertGreater(client[2], 1000)  # maximized on the 1280-pixel screen
        self.assertSavedRect(SEEDED_RECT)
        self.assertEqual(self.hive.read(self.settings_key, "StartMax"), (INTEGER, 1))

        # Restored, the window has the saved rectangle, frame included.
        def restore(window):
            unmaximize(self.display, window)
            time.sleep(1.5)
            return self.outer_rect(window)
        _, restored = self.run_and_close(exe, "Big", during=restore)
        self.assertEqual(restored, SEEDED_RECT)
        self.assertSavedRect(SEEDED_RECT)


class ChoicesTest(UserValuesCase):

    def test_first_start_writes_every_value_with_its_type(self):
        exe = self.app("Fresh")
        self.run_and_close(exe, "Fresh")
        expected = {"UsePopOut": (INTEGER, 0), "popPos": (STRING, "epTop"), "AutoRunAtStartup": (INTEGER, 0),
                    "MinToTray": (INTEGER, 0), "StartMin": (INTEGER, 0), "StartMax": (INTEGER, 0)}
        for name, value in expected.items():
            self.assertEqual(self.hive.read(self.settings_key, name), value, name)
        for name in ("Left", "Top", "Width", "Height"):
            kind, _ = self.hive.read(self.position_key, name)
            self.assertEqual(kind, INTEGER, name)

    def test_stored_choices_come_back_on_close(self):
        # name, settings, seeded values, values expected after the close,
        # whether the window starts minimized
        cases = [
            ("Edges", {}, {"popPos": "EPRIGHT", "UsePopOut": 1},
             {"popPos": (STRING, "epRight"), "UsePopOut": (INTEGER, 1)}, False),
            ("OtherWord", {}, {"popPos": "sideways"}, {"popPos": (STRING, "epLeft")}, False),
            ("WrongType", {}, {"UsePopOut": "1", "StartMax": "yes"},
             {"UsePopOut": (INTEGER, 0), "StartMax": (INTEGER, 0)}, False),
            # Without the tray icon the tray choices are not read, so they end up off.
            ("NoTray", {}, {"MinToTray": 1, "StartMin": 1},
             {"MinToTray": (INTEGER, 0), "StartMin": (INTEGER, 0)}, False),
            # With it they are kept; a desktop without a tray starts the window
            # minimized rather than hidden out of reach.
            ("Tray", {"ui.useTrayIcon": "true"}, {"MinToTray": 1, "StartMin": 1},
             {"MinToTray": (INTEGER, 1), "StartMin": (INTEGER, 1)}, True),
        ]
        for name, settings, seeded, expected, minimized in cases:
            with self.subTest(name):
                self.new_identity()
                self.seed({(self.settings_key, n): v for n, v in seeded.items()})
                exe = self.app(name, settings)
                _, state = self.run_and_close(exe, name, during=self.net_wm_state)
                self.assertEqual("_NET_WM_STATE_HIDDEN" in state, minimized, state)
                for value_name, value in expected.items():
                    self.assertEqual(self.hive.read(self.settings_key, value_name), value, value_name)

    def test_start_with_session_by_startup_behavior(self):
        # StartupBehavior, stored AutoRunAtStartup, entry present before,
        # entry expected after, AutoRunAtStartup written on close
        cases = [
            ("0", None, True, False, 0),
            ("1", None, False, False, 0),
            ("1", 1, False, True, 1),
            ("2", None, False, True, 1),
            ("2", 0, True, False, 0),
            ("3", 0, False, True, 1),
            ("7", None, True, True, 0),
        ]
        autostart = os.path.join(self.sandbox.home, ".config", "autostart")
        for behavior, stored, before, after, written in cases:
            with self.subTest(behavior=behavior, stored=stored):
                self.new_identity()
                name = "Run" + behavior + str(stored)
                exe = self.app(name, {"advanced.startupBehavior": behavior})
                real_exe = os.path.realpath(exe)
                entry = os.path.join(autostart, self.guid + ".desktop")
                if stored is not None:
                    self.seed({(self.settings_key, "AutoRunAtStartup"): stored})
                if before:
                    self.seed({(RUN_KEY, self.guid): real_exe})
                    os.makedirs(autostart, exist_ok=True)
                    with open(entry, "w") as f:
                        f.write("[Desktop Entry]\nType=Application\nExec=" + real_exe + "\n")
                self.run_and_close(exe, name)
                if after:
                    self.assertEqual(self.hive.read(RUN_KEY, self.guid), (STRING, real_exe))
                    with open(entry) as f:
                        self.assertIn(real_exe, f.read())
                else:
                    self.assertIsNone(self.hive.read(RUN_KEY, self.guid))
                    self.assertFalse(os.path.exists(entry))
                self.assertEqual(self.hive.read(self.settings_key, "AutoRunAtStartup"), (INTEGER, written))


PIRATE = '{"0001": "Aboot ye", "0807": "Tongue..."}'


class LanguageTest(UserValuesCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folder = os.path.join(os.environ.get("TMPDIR", "/tmp"), "brn-lang-host-" + uuid.uuid4().hex)
        os.makedirs(cls.folder)
        cls.host = os.path.join(cls.folder, "brennimar-host")
        add_resources(HOST, cls.host, {"Language_pirate": PIRATE.encode(),
                                       "Language_index": b"English, Pirate"})

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)
        super().tearDownClass()

    def test_stored_language_selects_the_table(self):
        # AllLanguages, TargetLanguage, stored UserLanguage, text of "0001"
        cases = [
            ("True", "English", "Pirate", "Aboot ye"),
            ("true", "English", "PIRATE", "Aboot ye"),
            ("True", "English", "Klingon", "About"),   # no such table: the configured one
            ("True", "Pirate", "Klingon", "Aboot ye"),
            ("False", "English", "Pirate", "About"),   # the stored choice only counts with every language offered
            ("False", "Pirate", None, "Aboot ye"),
        ]
        for all_languages, target, stored, text in cases:
            with self.subTest(all_languages=all_languages, target=target, stored=stored):
                self.new_identity()
                if stored is not None:
                    self.seed({(self.settings_key, "UserLanguage"): stored})
                name = "Lang" + all_languages + target + str(stored)
                exe = self.app(name, {"advanced.allLanguages": all_languages,
                                      "advanced.targetLanguage": target}, host=self.host)
                host, _ = self.run_and_close(exe, name)
                host.wait_line("^Language table loaded: 0001=" + re.escape(text) + "$", timeout=1)
                expected = (STRING, stored) if stored is not None else None
                self.assertEqual(self.hive.read(self.settings_key, "UserLanguage"), expected)

    def test_first_start_asks_and_stores_the_choice(self):
        # TargetLanguage, keys pressed in the dialog, how it ends (a key or
        # its close box), the stored choice, text of "0001"
        cases = [
            ("English", ["Down"], "Return", "Pirate", "Aboot ye"),  # the second offered language
            ("Pirate", [], "Return", "Pirate", "Aboot ye"),         # the configured language preselected
            ("Pirate", [], "close box", "Pirate", "Aboot ye"),      # closed: the configured language
            ("English", ["Down"], "Escape", "English", "About"),    # a change then closed: not taken
        ]
        title = "^Select Language / Seleccionar Idioma$"
        for target, moves, end, chosen, text in cases:
            with self.subTest(target=target, moves=moves, end=end):
                self.new_identity()
                name = "Ask" + target + "".join(moves) + end.replace(" ", "")
                exe = self.app(name, {"advanced.allLanguages": "True", "advanced.targetLanguage": target},
                               host=self.host)

                def answer(host):
                    dialog = self.display.wait_window(title, timeout=30)[0]
                    time.sleep(0.5)
                    for key in moves:
                        self.display.xdotool("key", "--window", dialog, key, check=True)
                        time.sleep(0.3)
                    if end == "close box":
                        self.display.request_close(dialog)
                        return
                    self.display.press_until_gone(title, end)
                    # The dialog can go between the key's press and release;
                    # a key left down would answer the next dialog at once.
                    self.display.xdotool("keyup", end)
                host, _ = self.run_and_close(exe, name, before_load=answer)
                host.wait_line("^Language table loaded: 0001=" + re.escape(text) + "$", timeout=1)
                self.assertEqual(self.hive.read(self.settings_key, "UserLanguage"), (STRING, chosen))

if __name__ == "__main__":
    unittest.main()
