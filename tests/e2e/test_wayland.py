"""The packaged program on a Wayland session (weston's headless compositor):
with XWayland it runs through it on its own, and its window commands work
there; on Wayland alone it starts and answers the page, and a position the
compositor does not let a client take is reported as not done."""
import os
import re
import subprocess
import time
import types
import unittest

from harness import HostProcess, HostTestCase, WestonSession, require_tools
from test_window_commands import page, results

BODY = r"""
  var W = function (t, m) { m = m || {}; m.type = "web.window." + t; return m; };
  await ask("setTitle", W("setTitle", { title: TITLE + " ready" }));
  await ask("getTitle", W("getTitle"));
  await ask("resize", W("setSize", { width: 900, height: 700 }));
  // The compositor sizes the window in its own time.
  var deadline = Date.now() + 10000, size;
  do {
    size = await raw(W("getSize"));
    if (size[0] && size[0].width === 900 && size[0].height === 700) break;
    await sleep(200);
  } while (Date.now() < deadline && EXACT);
  log("resized", size);
  await ask("place", W("setSize", { left: 120, top: 90 }));
  await ask("placed", W("getSize"));
  log("done", "yes");
"""


class WaylandCase(HostTestCase):
    xwayland = False

    @classmethod
    def setUpClass(cls):
        require_tools(cls)
        cls.session = WestonSession(xwayland=cls.xwayland)
        cls.display = types.SimpleNamespace(name=cls.session.x_display or "")

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def run_page(self, title, platform=None):
        # A client of Wayland alone knows its size at once; an X client's
        # outer size depends on when the frame arrives.
        exact = "true" if platform == "wayland" or not self.session.x_display else "false"
        body = 'var TITLE = "%s", EXACT = %s;\n%s' % (title, exact, BODY)
        exe = self.build(title.replace(" ", "_"), {"index.html": page(title, body)},
                         settings={"window.title": title, "window.width": "600", "window.height": "400"})
        env = self.session.client_env(self.sandbox.env(self.display), platform)
        host = HostProcess(exe, env)
        self.hosts.append(host)
        host.wait_console(r"T: done\b", timeout=120)
        return host, results(host)


class ThroughXWaylandTest(WaylandCase):
    xwayland = True

    def x_query(self, *args):
        return subprocess.run(list(args), env=dict(os.environ, DISPLAY=self.session.x_display),
                              capture_output=True, text=True, timeout=20).stdout

    def test_chooses_xwayland_and_its_window_commands_work(self):
        title = "Through XWayland"
        host, got = self.run_page(title)
        self.assertEqual((got["setTitle"], got["getTitle"]), ([True], [title + " ready"]))
        self.assertEqual(got["resize"], [True])
        # An X client: its window, with the new title and size, is on XWayland's display.
        windows = self.x_query("xdotool", "search", "--name", "^" + title + " ready$").split()
        self.assertTrue(windows, "no window on XWayland's display")

        def client_size():
            out = self.x_query("xwininfo", "-id", windows[0])
            return tuple(int(re.search(label + r":\s*(\d+)", out).group(1)) for label in ("Width", "Height"))
        deadline = time.time() + 15
        while time.time() < deadline and not (800 <= client_size()[0] <= 900 and 580 <= client_size()[1] <= 700):
            time.sleep(0.2)
        # The outer size asked for, less the compositor's frame.
        self.assertTrue(800 <= client_size()[0] <= 900 and 580 <= client_size()[1] <= 700, client_size())
        self.assertEqual(got["place"], [True])

    def test_the_persons_choice_of_platform_wins(self):
        title = "Chosen Wayland"
        host, got = self.run_page(title, platform="wayland")
        self.assertEqual(got["setTitle"], [True])
        self.assertEqual(got["place"], [False])
        self.assertEqual(self.x_query("xdotool", "search", "--name", "^" + title).split(), [])


class NativeWaylandTest(WaylandCase):

    def test_answers_the_page_and_reports_a_refused_position(self):
        title = "Native Wayland"
        host, got = self.run_page(title, platform="wayland")
        self.assertEqual((got["setTitle"], got["getTitle"]), ([True], [title + " ready"]))
        # The size is the client's to choose.
        self.assertEqual(got["resize"], [True])
        self.assertEqual(got["resized"], [{"top": 0, "left": 0, "width": 900, "height": 700}])
        # A position is the compositor's: not done, and not reported as taken.
        self.assertEqual(got["place"], [False])
        self.assertEqual(got["placed"], [{"top": 0, "left": 0, "width": 900, "height": 700}])


if __name__ == "__main__":
    unittest.main()
