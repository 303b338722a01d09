"""The window's chrome as a person meets it, under a window manager: the
built-in context menu and its About box, a screenshot written to a file,
the keys the host takes before the page (F1, Alt+W, Esc, the developer
keys), closing and minimizing to the tray and coming back, the popout edge
and dragging a frameless window."""
import os
import re
import shutil
import struct
import subprocess
import time
import unittest
import uuid

from harness import HostTestCase, TrayHost
from test_user_values import INTEGER, STRING, Hive, outer_of

PAGE = """<!DOCTYPE html><html><head><title>%s</title></head>
<body style="margin:0;height:100vh;background:#eee"><script>
window.onload = function () { console.log("T: loaded " + document.title); };
document.addEventListener("keydown", function (e) {
  if (["Control", "Alt", "Shift", "Meta"].indexOf(e.key) < 0) console.log("T: key " + e.key);
});
</script></body></html>
"""


def tiny_png(width=8, height=8):
    """A small red picture in PNG form."""
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    rows = b"".join(b"\0" + b"\xff\0\0" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def wait_for(check, timeout=20, what="the condition"):
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            value = check()
        except (AttributeError, ValueError):
            # A window being mapped again reads as no geometry for a moment.
            value = None
        if value:
            return value
        time.sleep(0.2)
    raise AssertionError(f"{what} did not happen within {timeout}s")


class WindowCase(HostTestCase):
    window_manager = True

    @classmethod
    def setUpClass(cls):
        for tool in ("xwininfo", "xprop", "xclip"):
            if shutil.which(tool) is None:
                raise unittest.SkipTest(f"{tool} is not installed")
        super().setUpClass()

    def setUp(self):
        super().setUp()
        self.hive = Hive(self.sandbox.home)
        self.guid = "{" + str(uuid.uuid4()).upper() + "}"
        self.settings_key = "Software\\Quillacre\\MordavineBuilder\\" + self.guid + "\\Settings"

    def app(self, name, settings=None, files=None):
        all_settings = {"guid": self.guid, "appTitle": name, "window.title": name, "window.width": "400",
                        "window.height": "300", "ui.appMargin": "0", "browser.contextmenu": "2"}
        all_settings.update(settings or {})
        all_files = {"index.html": PAGE % name}
        all_files.update(files or {})
        return self.build(name.replace(" ", "_"), all_files, all_settings)

    def open(self, exe, name, visible=True):
        host = self.start(exe)
        host.wait_console("T: loaded " + re.escape(name), timeout=90)
        window = None
        if visible:
            window = self.display.wait_window("^" + re.escape(name) + "$", timeout=30)[0]
            time.sleep(1.5)  # the fade-in
        return host, window

    def x_query(self, *args):
        return subprocess.run(list(args), env=dict(os.environ, DISPLAY=self.display.name), capture_output=True,
                              text=True, timeout=20).stdout

    def outer_rect(self, window):
        out = self.x_query("xwininfo", "-id", window)
        field = lambda label: int(re.search(label + r":\s*(-?\d+)", out).group(1))
        client = (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))
        m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", self.x_query("xprop", "-id", window,
                                                                       "_NET_FRAME_EXTENTS"))
        return outer_of(client, tuple(int(v) for v in m.groups()) if m else (0, 0, 0, 0))

    def wait_outer_corner(self, name, corner, what):
        """The window named `name` once its outer top-left is at `corner`. It
        is looked up by name each time: bringing a window up may give it a
        new native window after the first one was mapped."""
        def placed():
            found = self.display.find_windows("^" + re.escape(name) + "$")
            return found[0] if found and self.outer_rect(found[0])[:2] == corner else None
        return wait_for(placed, what=what)

    def popped_out_at_the_left_edge_then_back(self, host, name, away):
        """The window popped out at the left edge, with its page loaded; the
        pointer goes into the page, as a person goes on to use it, then to
        `away`, off the edge and the window: the window goes back to the tray."""
        self.display.wait_window("^" + name + "$", timeout=10)
        window = self.wait_outer_corner(name, (0, 0), what="the window at the left edge")
        host.wait_console("T: loaded " + name, timeout=90)
        x, y, width, height = self.outer_rect(window)
        self.display.xdotool("mousemove", str(x + width // 2), str(y + height // 2))
        time.sleep(0.5)
        self.display.xdotool("mousemove", str(away[0]), str(away[1]))
        wait_for(lambda: not self.visible(name), timeout=10, what="hiding again")

    def click_page(self, window, button="1"):
        self.display.xdotool("mousemove", "--window", window, "200", "150", "click", button, check=True)

    def context_menu(self, window, keys):
        """Opens the built-in context menu over the page and presses the keys in it."""
        self.click_page(window, "3")
        time.sleep(0.8)
        for key in keys:
            self.display.xdotool("key", key)
            time.sleep(0.15)

    def wait_dialog(self, title):
        """The dialog's window once it has the keyboard focus (keys typed
        before that would be lost)."""
        dialog = self.display.wait_window("^" + re.escape(title) + "$", timeout=20)[0]
        wait_for(lambda: self.display.xdotool("getwindowfocus") == dialog, what=title + " taking the focus")
        time.sleep(0.3)
        return dialog

    def enter_in_dialog(self, dialog, text, done, what):
        """Puts `text` into the focused dialog as a keyboard would, checks
        that the field holds it, presses Return and waits until `done()`."""
        self.display.xdotool("windowactivate", "--sync", dialog)
        wait_for(lambda: self.display.xdotool("getwindowfocus") == dialog, what="the dialog taking the focus")
        self.assertTrue(self.display.type_into_focus(text), f"the dialog never held {text!r}")
        self.display.xdotool("key", "Return")
        return wait_for(done, timeout=30, what=what)

    def visible(self, name):
        return bool(self.display.find_windows("^" + re.escape(name) + "$"))

    def clipboard(self):
        return self.x_query("xclip", "-o", "-selection", "clipboard")


class AboutAndMenuTest(WindowCase):

    def test_about_box_shows_the_application(self):
        # name, settings, credit line shown, compile text (None: the executable's time stamp)
        cases = [
            ("About One", {"version": "1.2.3", "builder": "7", "copyright": "(c) Tester 2026",
                           "website": "https://example.org/", "appCompileTime": "2026-12-01 10:00"},
             True, "2026-12-01 10:00"),
            ("About Two", {"version": "4.5", "advanced.noBranding": "True"}, False, None),
        ]
        for name, settings, credit, compiled in cases:
            with self.subTest(name):
                exe = self.app(name, settings)
                host, window = self.open(exe, name)
                # "About" is the menu's first entry.
                self.context_menu(window, ["Down", "Return"])
                caption = name + " " + settings["version"]
                box = self.display.wait_window("^" + re.escape(caption) + "$", timeout=20)[0]
                time.sleep(0.5)
                self.display.xdotool("key", "--window", box, "ctrl+c")
                lines = wait_for(lambda: self.clipboard().splitlines(), what="the About texts on the clipboard")
                self.assertEqual(lines[:3], [caption, name, settings["version"]])
                self.assertTrue(lines[3].startswith("Compiled "), lines)
                if compiled:
                    self.assertEqual(lines[3], "Compiled " + compiled)
                else:
                    # The executable's own time stamp, in local time.
                    stamp = time.localtime(os.path.getmtime(exe))
                    self.assertRegex(lines[3], r"\b%d:%02d\b" % (stamp.tm_hour % 12 or 12, stamp.tm_min)
                                     if re.search(r"[AP]M", lines[3]) else r"\b%02d:%02d\b"
                                     % (stamp.tm_hour, stamp.tm_min))
                # The engine the program runs on, then the rights and the site.
                self.assertRegex(lines[4], r"^Engine: Qt WebEngine \d+\.\d+\.\d+, Chrome \d+")
                credit_lines = [l for l in lines if l.startswith("Created with ")]
                if credit:
                    self.assertEqual(lines[5:7], [settings["copyright"], settings["website"]])
                    # The packer's name and version, and the host's own version.
                    self.assertEqual(len(credit_lines), 1, lines)
                    self.assertRegex(credit_lines[0], r"^Created with Brennimar\S* .*- Core: 2026\.04\.01\.1140 $")
                else:
                    self.assertEqual(credit_lines, [])
                # "Continue" closes the box; the window stays.
                self.display.press_until_gone("^" + re.escape(caption) + "$", "Return")
                self.assertTrue(host.running())
                self.display.request_close(window)
                self.assertEqual(host.wait_exit(30), 0)

    def test_about_pictures_come_from_the_store_by_prefix(self):
        name = "Pictures"
        # The logo is packed under its prefix and found by the file-name part
        # of a Windows path; the background is missing and says so.
        exe = self.app(name, {"version": "1", "window.title": "Pictures Window",
                              "ui.aboutBrandImage": "C:\\art\\logo.png", "ui.aboutBackImg": "back.png"},
                       files={"abtbrand-logo.png": tiny_png()})
        host = self.start(exe)
        host.wait_console("T: loaded Pictures", timeout=90)
        window = self.display.wait_window("^Pictures Window$", timeout=30)[0]
        time.sleep(1.5)
        self.context_menu(window, ["Down", "Return"])
        message = self.wait_dialog(name)
        self.display.xdotool("key", "--window", message, "ctrl+c")
        text = wait_for(lambda: self.clipboard(), what="the message on the clipboard")
        self.assertIn("Failed to load image from VFS. Check if abtbackimg-back.png exists in the zip archive.", text)
        self.assertNotIn("abtbrand", text)
        self.display.press_until_gone("^" + name + "$", "Return")
        # The box opens after the message.
        self.display.wait_window("^Pictures 1$", timeout=20)
        self.display.press_until_gone("^Pictures 1$", "Return")
        self.display.request_close(window)
        self.assertEqual(host.wait_exit(30), 0)

    def test_screenshot_replaces_the_chosen_file_with_a_png(self):
        name = "Shot App"
        exe = self.app(name)
        target = os.path.join(self.sandbox.root, "shot.png")
        with open(target, "wb") as f:
            f.write(b"an older file")
        host, window = self.open(exe, name)
        # From the bottom: Exit Application, Minimize to Tray, Print, Take Screenshot.
        self.context_menu(window, ["Up", "Up", "Up", "Up", "Return"])
        dialog = self.wait_dialog("Save As")
        self.display.xdotool("type", "--window", dialog, target)
        self.display.xdotool("key", "--window", dialog, "Return")

        def written():
            with open(target, "rb") as f:
                data = f.read(24)
            return data if data.startswith(b"\x89PNG\r\n\x1a\n") else None
        header = wait_for(written, what="the PNG file")
        width, height = struct.unpack(">II", header[16:24])
        # The browser's visible area: the client area of the window (no margin).
        self.assertEqual((width, height), (400, 300))
        self.display.request_close(window)
        self.assertEqual(host.wait_exit(30), 0)


    def test_without_about_help_comes_first_and_print_asks_for_a_printer(self):
        name = "Help App"
        help_page = "<html><head><title>Help page</title></head><body><script>" \
                    "console.log('T: loaded ' + document.title)</script></body></html>"
        exe = self.app(name, {"advanced.disableAboutFrm": "true", "website": "file:///help.html",
                              "advanced.popupAction": "2"}, files={"help.html": help_page})
        host, window = self.open(exe, name)
        # About is hidden, so the first entry is Help, which shows the web
        # site in the window (PopupAction 2).
        self.context_menu(window, ["Down", "Return"])
        host.wait_console("T: loaded Help page", timeout=20)
        self.assertEqual(self.display.find_windows("^" + re.escape(name) + " "), [])
        # "&Home (Alt + Home)": its caption's H goes back to the start page.
        before = host.console().count("T: loaded " + name)
        self.context_menu(window, ["h"])
        wait_for(lambda: host.console().count("T: loaded " + name) > before, what="Home")
        # Print, third from the bottom, opens the print dialog.
        self.context_menu(window, ["Up", "Up", "Up", "Return"])
        self.wait_dialog("Print")
        self.display.press_until_gone("^Print$", "Escape")
        self.assertTrue(host.running())
        self.display.request_close(window)
        self.assertEqual(host.wait_exit(30), 0)


class KeysTest(WindowCase):

    def test_developer_keys_and_alt_w_never_reach_the_page(self):
        name = "Keys App"
        exe = self.app(name)
        host, window = self.open(exe, name)
        self.click_page(window)
        for key in ["F12", "ctrl+shift+i", "ctrl+shift+j", "ctrl+u", "alt+w", "ctrl+shift+n", "x"]:
            self.display.xdotool("key", "--window", window, key)
            time.sleep(0.2)
        host.wait_console("T: key x", timeout=20)
        keys = re.findall(r"T: key (\S+)", "\n".join(host.console()))
        self.assertEqual(keys, ["x"])
        self.assertEqual(self.display.find_windows("Developer Tools"), [])

    def test_f1_and_alt_w_navigate_the_main_window(self):
        help_page = "<html><head><title>Help page</title></head><body><script>" \
                    "console.log('T: loaded ' + document.title)</script></body></html>"
        second = help_page.replace("Help page", "Second page")
        name = "Nav App"
        exe = self.app(name, {"website": "file:///help.html", "advanced.popupAction": "2",
                              "browser.useUrlInput": "true"},
                       files={"help.html": help_page, "second.html": second})
        host, window = self.open(exe, name)
        self.click_page(window)
        self.display.xdotool("key", "--window", window, "F1")
        host.wait_console("T: loaded Help page", timeout=20)

        self.click_page(window)
        self.display.xdotool("key", "--window", window, "alt+w")
        dialog = self.wait_dialog("Enter Website Address")
        self.enter_in_dialog(dialog, "file:///second.html",
                             lambda: any("T: loaded Second page" in l for l in host.console()), "the second page loading")

    def test_esc_exits_even_when_closing_hides_to_the_tray(self):
        name = "Esc App"
        exe = self.app(name, {"advanced.escExit": "True", "advanced.minToTrayOnClose": "True"})
        host, window = self.open(exe, name)
        self.click_page(window)
        self.display.xdotool("key", "--window", window, "Escape")
        self.assertEqual(host.wait_exit(30), 0)


class TrayTest(WindowCase):
    """With a tray host (trayer) on the display."""

    def setUp(self):
        super().setUp()
        self.tray = TrayHost(self, self.display)

    def tearDown(self):
        super().tearDown()
        self.tray.close()

    def tray_icon(self, host, name):
        """The host's icon in the tray: its small window at the bottom of the screen."""
        def find():
            for wid in self.display.xdotool("search", "--onlyvisible", "--pid", str(host.proc.pid)).split():
                out = self.display.xdotool("getwindowgeometry", "--shell", wid)
                g = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
                if "WIDTH" in g and int(g["WIDTH"]) <= 64 and int(g["Y"]) > 900:
                    return int(g["X"]) + int(g["WIDTH"]) // 2, int(g["Y"]) + int(g["HEIGHT"]) // 2
            return None
        return wait_for(find, what="the tray icon")

    def double_click(self, point):
        self.display.xdotool("mousemove", str(point[0]), str(point[1]), "click", "--repeat", "2",
                             "--delay", "80", "1")

    def test_close_and_minimize_to_the_tray_and_back(self):
        name = "Tray App"
        exe = self.app(name, {"ui.useTrayIcon": "true", "advanced.minToTrayOnClose": "True"})
        host, window = self.open(exe, name)
        # The caption's close hides the window in the tray.
        self.display.request_close(window)
        wait_for(lambda: not self.visible(name), what="hiding to the tray")
        self.assertTrue(host.running())
        self.double_click(self.tray_icon(host, name))
        wait_for(lambda: self.visible(name), what="coming back from the tray")
        # "Minimize to Tray" of the context menu, second from the bottom.
        time.sleep(1)
        window = self.display.wait_window("^" + name + "$")[0]
        self.context_menu(window, ["Up", "Up", "Return"])
        wait_for(lambda: not self.visible(name), what="minimizing to the tray")
        self.double_click(self.tray_icon(host, name))
        wait_for(lambda: self.visible(name), what="coming back again")
        # The choice was stored on close.
        window = self.display.wait_window("^" + name + "$")[0]
        self.display.xdotool("key", "--window", window, "Escape")  # no exit without EscExit
        self.assertTrue(host.running())
        host.stop()

    def test_back_from_the_tray_maximized_as_it_was_and_never_on_top(self):
        # name, settings, stored choices, a _NET_WM_STATE word of the window
        # before it goes to the tray, the words expected and refused after
        cases = [
            ("Max Tray", {}, {"StartMax": 1}, "_NET_WM_STATE_MAXIMIZED_VERT", ["_NET_WM_STATE_MAXIMIZED_VERT"],
             ["_NET_WM_STATE_ABOVE"]),
            ("Top Tray", {"window.stayOnTop": "True"}, {}, "_NET_WM_STATE_ABOVE", [], ["_NET_WM_STATE_ABOVE"]),
        ]
        for name, settings, choices, before, present, absent in cases:
            with self.subTest(name):
                self.guid = "{" + str(uuid.uuid4()).upper() + "}"
                self.settings_key = "Software\\Quillacre\\MordavineBuilder\\" + self.guid + "\\Settings"
                for value_name, value in choices.items():
                    self.hive.write(self.settings_key, value_name, value)
                exe = self.app(name, dict(settings, **{"ui.useTrayIcon": "true",
                                                       "advanced.minToTrayOnClose": "True"}))
                host, window = self.open(exe, name)
                self.assertIn(before, self.x_query("xprop", "-id", window, "_NET_WM_STATE"))
                self.display.request_close(window)
                wait_for(lambda: not self.visible(name), what="hiding to the tray")
                self.double_click(self.tray_icon(host, name))
                window = self.display.wait_window("^" + re.escape(name) + "$", timeout=20)[0]

                def state_settled():
                    state = self.x_query("xprop", "-id", window, "_NET_WM_STATE")
                    return state if all(w in state for w in present) and not any(w in state for w in absent) \
                        else None
                wait_for(state_settled, what="the window state after coming back")
                host.stop()

    def test_tray_menu_choices_are_stored_and_exit_ends_the_program(self):
        name = "Menu Tray"
        exe = self.app(name, {"ui.useTrayIcon": "true", "advanced.minToTrayOnClose": "True"})
        host, window = self.open(exe, name)
        icon = self.tray_icon(host, name)

        def tray_menu(keys):
            self.display.xdotool("mousemove", str(icon[0]), str(icon[1]), "click", "3")
            time.sleep(0.8)
            for key in keys:
                self.display.xdotool("key", key)
                time.sleep(0.15)
        # The second entry, after Show Window, is Use Popout; the last is Exit.
        tray_menu(["Down", "Down", "Return"])
        time.sleep(0.5)
        tray_menu(["Up", "Return"])  # Exit
        self.assertEqual(host.wait_exit(30), 0)
        self.assertEqual(self.hive.read(self.settings_key, "UsePopOut"), (INTEGER, 1))
        self.assertEqual(self.hive.read(self.settings_key, "MinToTray"), (INTEGER, 0))

    def test_popout_at_the_left_edge(self):
        name = "Pop App"
        for value_name, value in [("UsePopOut", 1), ("popPos", "epLeft"), ("MinToTray", 1), ("StartMin", 1)]:
            self.hive.write(self.settings_key, value_name, value)
        exe = self.app(name, {"ui.useTrayIcon": "true"})
        self.display.xdotool("mousemove", "600", "500")
        host = self.start(exe)
        # In the tray, never shown (its page loads when it first shows).
        self.tray_icon(host, name)
        self.assertFalse(self.visible(name), "the window should start in the tray")
        # The pointer touches the left edge: the window pops up there.
        self.display.xdotool("mousemove", "0", "500")
        self.popped_out_at_the_left_edge_then_back(host, name, away=(900, 900))
        host.stop()


class DragPanelTest(WindowCase):
    # No window manager: openbox keeps Ctrl+Alt with the arrow keys for
    # switching desktops, and a frameless window needs none.
    window_manager = False

    def test_dragging_and_nudging_a_frameless_window(self):
        name = "Drag App"
        exe = self.app(name, {"window.frameless": "True", "window.resizable": "False",
                              "advanced.centerWin": "True"})
        host, window = self.open(exe, name)
        self.click_page(window)
        start = self.outer_rect(window)
        # Ctrl and Alt held: the drag panel is up and the left button drags.
        self.display.xdotool("keydown", "ctrl")
        self.display.xdotool("keydown", "alt")
        time.sleep(0.5)
        x, y = start[0] + 200, start[1] + 150
        self.display.xdotool("mousemove", str(x), str(y), "mousedown", "1")
        for step in range(1, 7):
            self.display.xdotool("mousemove", str(x + 5 * step), str(y))
            time.sleep(0.15)
        self.display.xdotool("mouseup", "1")
        time.sleep(0.5)
        moved = wait_for(lambda: (lambda r: r if r[0] != start[0] else None)(self.outer_rect(window)),
                         what="the window following the drag")
        self.assertEqual((moved[0] - start[0], moved[1] - start[1]), (30, 0))
        # The arrow keys nudge by 5 pixels.
        for key in ["Down", "Down", "Right", "Up", "Right", "Right", "Left"]:
            self.display.xdotool("key", key)
        wait_for(lambda: self.outer_rect(window)[:2] == (moved[0] + 10, moved[1] + 5), what="the window nudged")
        self.display.xdotool("keyup", "alt")
        self.display.xdotool("keyup", "ctrl")
        time.sleep(0.3)
        # With the keys let go the panel is gone and the page gets keys again.
        self.click_page(window)
        self.display.xdotool("key", "--window", window, "x")
        host.wait_console("T: key x", timeout=20)


if __name__ == "__main__":
    unittest.main()
