"""A high-density screen (two device pixels to a device-independent one,
Xft.dpi 192 and QT_SCALE_FACTOR 2, as a desktop sets it up): the page sets and reads the window in device-independent pixels while the X
server sees twice as many, and the chrome that works in screen
coordinates (full screen, the popout edge, the drag panel, screenshots)
keeps working."""
import os
import re
import struct
import time
import unittest

from harness import TrayHost
from test_window_chrome import WindowCase, wait_for
from test_window_commands import page, results

SCALE = 2
SCREEN = (1280, 1024)  # device pixels

BODY = r"""
  var W = function (t, m) { m = m || {}; m.type = "web.window." + t; return m; };
  var A = function (t) { return { type: "web.app." + t }; };
  await ask("setSize", W("setSize", { left: 40, top: 30, width: 400, height: 300 }));
  await settle("getSize", W("getSize"), [{ top: 30, left: 40, width: 400, height: 300 }]);
  var viewport = function () { log("viewport", [window.innerWidth, window.innerHeight, window.devicePixelRatio]); };
  viewport();
  window.addEventListener("resize", viewport);
  log("sized", "yes");
  await untilFile(GO + ".full");
  await ask("enterFull", A("enterFullScreen"), 10000);
  await settle("fullSize", W("getSize"), [{ top: 0, left: 0, width: 640, height: 512 }]);
  log("full", "yes");
  await untilFile(GO + ".exit");
  await ask("exitFull", A("exitFullScreen"), 10000);
  await settle("afterSize", W("getSize"), [{ top: 30, left: 40, width: 400, height: 300 }]);
  log("done", "yes");
"""


class DensityCase(WindowCase):
    window_manager = True
    scale = SCALE

    def client_rect(self, window):
        out = self.x_query("xwininfo", "-id", window)
        field = lambda label: int(re.search(label + r":\s*(-?\d+)", out).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))



class GeometryChecks:
    def test_window_geometry_is_in_device_independent_pixels(self):
        name = "Dense size"
        go = os.path.join(self.sandbox.root, "go")
        body = ('var GO = "%s";\nasync function untilFile(p) { while (!(await w.files.fileExists({ filePath: p })))'
                ' await sleep(100); }\n%s') % (go, BODY)
        exe = self.build("dense", {"index.html": page(name, body)},
                         settings={"window.title": name, "ui.appMargin": "0"})
        host = self.start(exe)
        host.wait_console(r"T: sized\b", timeout=90)
        got = results(host)
        self.assertEqual((got["setSize"], got["getSize"]),
                         ([True], [{"top": 30, "left": 40, "width": 400, "height": 300}]))
        self.assertEqual(got["viewport"][2], SCALE)
        window = self.display.wait_window("^" + name + "$")[0]

        # The page's client area, seen by the X server in device pixels; the
        # page hears of the last resize a moment after the X server has it.
        seen = {}

        def client_twice_the_page():
            seen["page"] = results(host)["viewport"]
            seen["client"] = rect = self.client_rect(window)
            return rect if rect[2:] == (seen["page"][0] * SCALE, seen["page"][1] * SCALE) else None
        try:
            client = wait_for(client_twice_the_page, what="the client area at twice the page's size")
        except AssertionError as error:
            raise AssertionError(f"{error}; last seen {seen}") from None
        # The outer rectangle asked for, in device pixels, holds the client
        # area; beside a frame an odd number of device pixels wide an edge
        # lands within one of its place.
        outer = self.outer_rect(window)
        edges = lambda r: (r[0], r[1], r[0] + r[2], r[1] + r[3])
        for got_edge, want_edge in zip(edges(outer), edges((40 * SCALE, 30 * SCALE, 400 * SCALE, 300 * SCALE))):
            self.assertLessEqual(abs(got_edge - want_edge), SCALE - 1, outer)
        self.assertTrue(outer[0] <= client[0] and client[0] + client[2] <= outer[0] + outer[2], (outer, client))

        open(go + ".full", "w").close()
        host.wait_console(r"T: full\b", timeout=60)
        self.assertEqual(results(host)["fullSize"], [{"top": 0, "left": 0, "width": 640, "height": 512}])
        wait_for(lambda: self.client_rect(window) == (0, 0) + SCREEN, what="full screen over the whole screen")
        open(go + ".exit", "w").close()
        host.wait_console(r"T: done\b", timeout=60)
        self.assertEqual(results(host)["afterSize"], [{"top": 30, "left": 40, "width": 400, "height": 300}])
        wait_for(lambda: self.outer_rect(window) == outer, what="the window back where it was")


class ChromeChecks:
    def test_screenshot_holds_device_pixels(self):
        name = "Dense shot"
        exe = self.app(name)
        target = os.path.join(self.sandbox.root, "shot.png")
        host, window = self.open(exe, name)
        # From the bottom: Exit Application, Minimize to Tray, Print, Take Screenshot.
        self.context_menu(window, ["Up", "Up", "Up", "Up", "Return"])
        dialog = self.wait_dialog("Save As")
        self.display.xdotool("type", "--window", dialog, target)
        self.display.xdotool("key", "--window", dialog, "Return")

        def written():
            try:
                with open(target, "rb") as f:
                    data = f.read(24)
            except FileNotFoundError:
                return None
            return data if data.startswith(b"\x89PNG\r\n\x1a\n") else None
        header = wait_for(written, what="the PNG file")
        # The page's 400 x 300 area, every device pixel of it.
        self.assertEqual(struct.unpack(">II", header[16:24]), (400 * SCALE, 300 * SCALE))
        self.display.request_close(window)
        self.assertEqual(host.wait_exit(30), 0)

    def test_popout_at_the_left_edge(self):
        name = "Dense pop"
        for value_name, value in [("UsePopOut", 1), ("popPos", "epLeft"), ("MinToTray", 1), ("StartMin", 1)]:
            self.hive.write(self.settings_key, value_name, value)
        exe = self.app(name, {"ui.useTrayIcon": "true"})
        self.display.xdotool("mousemove", "600", "500")
        with TrayHost(self, self.display):
            host = self.start(exe)
            # The edge zone is at the screen's edge in whatever pixels: touching it pops the window up.
            deadline = time.time() + 30
            while not self.visible(name) and time.time() < deadline:
                self.display.xdotool("mousemove", "0", "500")
                time.sleep(0.3)
                if not self.visible(name):
                    self.display.xdotool("mousemove", "600", "500")
                    time.sleep(0.3)
            # Away on the far side of the screen, clear of the window twice the size.
            self.popped_out_at_the_left_edge_then_back(host, name, away=(1200, 900))
            host.stop()


class DragPanelTest(DensityCase):
    # No window manager: openbox keeps Ctrl+Alt with the arrow keys for
    # switching desktops, and a frameless window needs none.
    window_manager = False

    def test_dragging_and_nudging_a_frameless_window(self):
        name = "Dense drag"
        exe = self.app(name, {"window.frameless": "True", "window.resizable": "False",
                              "advanced.centerWin": "True"})
        host, window = self.open(exe, name)
        self.click_page(window)
        start = self.outer_rect(window)
        self.display.xdotool("keydown", "ctrl")
        self.display.xdotool("keydown", "alt")
        time.sleep(0.5)
        x, y = start[0] + 200, start[1] + 150
        self.display.xdotool("mousemove", str(x), str(y), "mousedown", "1")
        for step in range(1, 7):
            self.display.xdotool("mousemove", str(x + 10 * step), str(y))
            time.sleep(0.15)
        self.display.xdotool("mouseup", "1")
        # The window follows the pointer, device pixel for device pixel.
        moved = wait_for(lambda: (lambda r: r if r[0] == start[0] + 60 else None)(self.outer_rect(window)),
                         what="the window following the drag")
        self.assertEqual(moved[1], start[1])
        # A nudge is 5 device-independent pixels.
        for key in ["Down", "Right", "Right"]:
            self.display.xdotool("key", key)
        wait_for(lambda: self.outer_rect(window)[:2] == (moved[0] + 10 * SCALE, moved[1] + 5 * SCALE),
                 what="the window nudged")
        self.display.xdotool("keyup", "alt")
        self.display.xdotool("keyup", "ctrl")
        host.stop()


class HighDensityTest(GeometryChecks, ChromeChecks, DensityCase):
    pass


if __name__ == "__main__":
    unittest.main()
