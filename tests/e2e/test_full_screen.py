"""Full screen under a window manager with a desktop panel that reserves the
top of the screen: the window covers the whole screen, panel included, in
the window manager's full-screen state, and leaving puts back the state and
the rectangle it had."""
import os
import re
import shutil
import subprocess
import time
import unittest

from harness import HostTestCase, StrutPanel
from test_window_commands import page, results

SCREEN = (0, 0, 1280, 1024)
PANEL = 40

BODY = r"""
  var W = function (t) { return { type: "web.window." + t }; };
  var A = function (t) { return { type: "web.app." + t }; };
  async function untilFile(path) {
    while (!(await w.files.fileExists({ filePath: path }))) await sleep(100);
  }
  if (START === "maximized") {
    await ask("startState", { type: "web.window.setState", state: "maximized" });
    await settle("startMax", W("getState"), ["maximized"]);
  }
  await ask("before", W("getSize"));
  await ask("beforeState", W("getState"));
  log("ready", "yes");
  await untilFile(GO + ".enter");
  await step("enter", w.app.enterFullScreen());
  await settle("isFull", A("isFullScreen"), [true]);
  await ask("fullState", W("getState"));
  log("entered", "yes");
  await untilFile(GO + ".exit");
  await step("exit", w.app.exitFullScreen());
  await settle("afterFull", A("isFullScreen"), [false]);
  await ask("afterState", W("getState"));
  await ask("afterBorder", W("getBorder"));
  log("left", "yes");
"""


class FullScreenOverPanelTest(HostTestCase):
    window_manager = True

    @classmethod
    def setUpClass(cls):
        for tool in ("xwininfo", "xprop"):
            if shutil.which(tool) is None:
                raise unittest.SkipTest(f"{tool} is not installed")
        super().setUpClass()

    def setUp(self):
        super().setUp()
        self.panel = StrutPanel(self.display, PANEL)

    def tearDown(self):
        super().tearDown()
        self.panel.close()

    def x_query(self, *args):
        return subprocess.run(list(args), env=dict(os.environ, DISPLAY=self.display.name), capture_output=True,
                              text=True, timeout=20).stdout

    def client_rect(self, window):
        out = self.x_query("xwininfo", "-id", window)
        field = lambda label: int(re.search(label + r":\s*(-?\d+)", out).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))

    def full_screen_state(self, window):
        return "_NET_WM_STATE_FULLSCREEN" in self.x_query("xprop", "-id", window, "_NET_WM_STATE")

    def settles(self, window, check, what):
        deadline = time.time() + 15
        while time.time() < deadline:
            rect = self.client_rect(window)
            if check(rect):
                return rect
            time.sleep(0.2)
        raise AssertionError(f"{what}: the window stayed at {self.client_rect(window)}")

    def test_enter_covers_the_panel_and_exit_gives_the_window_back(self):
        for start in ("normal", "maximized"):
            with self.subTest(start=start):
                self.run_case(start)

    def run_case(self, start):
        go = os.path.join(self.sandbox.root, "go-" + start)
        body = 'var START = "%s", GO = "%s";\n%s' % (start, go, BODY)
        title = "Full " + start
        exe = self.build("full" + start, {"index.html": page(title, body)},
                         settings={"window.width": "640", "window.height": "480", "window.title": title})
        host = self.start(exe)
        host.wait_console(r"T: ready\b", timeout=90)
        window = self.display.wait_window("^" + title + "$")[0]
        # The panel's strip is kept free, maximized or not.
        if start == "maximized":
            before = self.settles(window, lambda r: r[1] >= PANEL and r[3] > 900, "maximized")
        else:
            before = self.settles(window, lambda r: r[1] >= PANEL, "placed below the panel")
        self.assertFalse(self.full_screen_state(window))
        if start == "maximized":
            self.assertEqual(results(host)["startMax"], ["maximized"])

        open(go + ".enter", "w").close()
        host.wait_console(r"T: entered\b", timeout=60)
        got = results(host)
        self.assertEqual(got["enter"], True)
        self.assertEqual(got["isFull"], [True])
        self.assertEqual(got["fullState"], ["maximized"])
        self.settles(window, lambda r: r == SCREEN, "covering the screen")
        self.assertTrue(self.full_screen_state(window))

        open(go + ".exit", "w").close()
        host.wait_console(r"T: left\b", timeout=60)
        got = results(host)
        self.assertEqual(got["exit"], True)
        self.assertEqual(got["afterFull"], [False])
        self.assertEqual(got["afterState"], got["beforeState"])
        self.assertEqual(got["afterBorder"], ["sizeable"])
        self.settles(window, lambda r: r == before, "back where it was")
        self.assertFalse(self.full_screen_state(window))
        host.stop()


if __name__ == "__main__":
    unittest.main()
