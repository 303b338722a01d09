"""The page's window, application and browser commands in a packaged program
under a window manager: the page posts the raw messages and logs the exact
arguments each reply gave its callback (or "none" when no reply came), and
the test checks them with what a person sees of the window from outside."""
import json
import os
import re
import shutil
import subprocess
import time
import unittest
import uuid

from harness import HostTestCase, TrayHost
from test_user_values import Hive

HELPERS = r"""
function log(label, value) { console.log("T: " + label + " " + JSON.stringify(value)); }
function sleep(ms) { return new Promise(function (r) { setTimeout(r, ms); }); }
var seq = 0;
// Posts the message as it is; resolves with the arguments the callback was
// called with, or "none" when no reply came within `wait` milliseconds.
function raw(msg, wait) {
  return new Promise(function (resolve) {
    var id = "rawcb" + (++seq);
    if (!("callbackId" in msg)) msg.callbackId = id;
    var timer = setTimeout(function () { delete window[id]; resolve("none"); }, wait || 1500);
    window[id] = function () { clearTimeout(timer); delete window[id]; resolve(Array.from(arguments)); };
    window.chrome.webview.postMessage(JSON.stringify(msg));
  });
}
async function ask(label, msg, wait) { log(label, await raw(msg, wait)); }
// Asks again until the reply is `want` (the window manager acts in its own
// time) or some seconds have passed; logs the last reply.
async function settle(label, msg, want) {
  var deadline = Date.now() + 10000, got;
  for (;;) {
    got = await raw(Object.assign({}, msg));
    if (JSON.stringify(got) === JSON.stringify(want) || Date.now() > deadline) break;
    await sleep(200);
  }
  log(label, got);
}
async function step(label, promise) {
  try { log(label, await promise); } catch (e) { log(label, "rejected: " + (e && e.message || e)); }
}
"""


def page(title, body):
    return ("<!DOCTYPE html><html><head><title>" + title + "</title></head><body><script>" + HELPERS +
            'window.addEventListener("load", async function () { var w = window.web;\n' + body +
            "\n}, { once: true });</script></body></html>")


def results(host):
    got = {}
    for line in host.console():
        if line.startswith("T: "):
            label, _, value = line[3:].partition(" ")
            got[label] = json.loads(value) if value else None
    return got


def geometry(display, window_id):
    """The window's client position and size as the X server has it."""
    out = display.xdotool("getwindowgeometry", window_id)
    pos = re.search(r"Position: (-?\d+),(-?\d+)", out)
    size = re.search(r"Geometry: (\d+)x(\d+)", out)
    return (int(pos.group(1)), int(pos.group(2)), int(size.group(1)), int(size.group(2)))


class CommandsTestCase(HostTestCase):
    window_manager = True

    def wait_results(self, host, label, timeout=90):
        host.wait_console("T: " + re.escape(label) + r"\b", timeout=timeout)
        return results(host)


class WindowCommandsTest(CommandsTestCase):

    def test_title_size_state_border_corners_and_full_screen(self):
        body = r"""
  var W = function (t, m) { m = m || {}; m.type = "web.window." + t; return m; };
  var A = function (t, m) { m = m || {}; m.type = "web.app." + t; return m; };
  await ask("setTitle", W("setTitle", { title: 'Say "hi" \\ now\nLine two' }));
  await ask("getTitle", W("getTitle"));
  await ask("setTitleBad", W("setTitle", { title: [1] }));
  await ask("setSize", W("setSize", { left: 100, top: 80, width: 640, height: 480 }));
  await settle("getSize", W("getSize"), [{ top: 80, left: 100, width: 640, height: 480 }]);
  log("sized", "yes");
  await raw({ type: "web.app.windowMaximize", callbackId: "" });   // no callback: nothing happens
  await ask("getState0", W("getState"));
  await ask("setSizeBad", W("setSize", { top: 5, width: "wide" }));
  await ask("setSizeWidth", W("setSize", { width: 700 }));
  await settle("getSize2", W("getSize"), [{ top: 80, left: 100, width: 700, height: 480 }]);
  await ask("setStateCaps", W("setState", { state: "Maximized" }));
  await sleep(500);
  await ask("getState1", W("getState"));
  await ask("setStateMax", W("setState", { state: "maximized" }));
  await settle("getState2", W("getState"), ["maximized"]);
  await ask("isFull1", A("isFullScreen"));
  await ask("setBorderNone", W("setBorder", { border: "none" }));
  await settle("getBorder1", W("getBorder"), ["none"]);
  await settle("isFull2", A("isFullScreen"), [true]);
  await ask("exitFull0", A("exitFullScreen"), 10000);
  await settle("getBorder2", W("getBorder"), ["sizeable"]);
  await settle("getState3", W("getState"), ["normal"]);
  await ask("setBorderBogus", W("setBorder", { border: "sizable" }));
  await ask("getBorder3", W("getBorder"));
  await ask("setBorderDialog", W("setBorder", { border: "dialog" }));
  await settle("getBorder4", W("getBorder"), ["dialog"]);
  await ask("setBorderSizeable", W("setBorder", { border: "sizeable" }));
  await sleep(500);
  await ask("setCorners", W("setRoundedCorners", { corners: "small" }));
  await ask("getCorners", W("getRoundedCorners"));
  await ask("setCornersBad", W("setRoundedCorners", { corners: "Small" }));
  await ask("getCorners2", W("getRoundedCorners"));
  await ask("setSize3", W("setSize", { left: 50, top: 60, width: 600, height: 400 }));
  await settle("before", W("getSize"), [{ top: 60, left: 50, width: 600, height: 400 }]);
  await ask("enterFull", A("enterFullScreen"), 10000);
  await settle("fullSize", W("getSize"), [{ top: 0, left: 0, width: 1280, height: 1024 }]);
  await settle("isFull3", A("isFullScreen"), [true]);
  log("full", "yes");
  await sleep(1500);
  await ask("exitFull", A("exitFullScreen"), 10000);
  await settle("afterSize", W("getSize"), [{ top: 60, left: 50, width: 600, height: 400 }]);
  await settle("afterBorder", W("getBorder"), ["sizeable"]);
  await settle("afterState", W("getState"), ["normal"]);
  await ask("isFull4", A("isFullScreen"));
  await ask("enterTwice1", A("enterFullScreen"), 10000);
  await sleep(800);
  await ask("enterTwice2", A("enterFullScreen"), 10000);
  await sleep(800);
  await ask("exitTwice", A("exitFullScreen"), 10000);
  await settle("twiceBorder", W("getBorder"), ["none"]);
  await settle("twiceFull", A("isFullScreen"), [true]);
  await ask("exitAgain", A("exitFullScreen"), 10000);
  await settle("againBorder", W("getBorder"), ["sizeable"]);
  await settle("againState", W("getState"), ["normal"]);
  await step("apiMax", w.app.windowMaximize());
  await settle("apiMaxState", W("getState"), ["maximized"]);
  await step("apiRestore", w.app.windowRestore());
  await settle("apiRestoreState", W("getState"), ["normal"]);
  await ask("noCallbackMember", { type: "web.app.windowMaximize", callbackId: undefined });
  await ask("noCallbackState", W("getState"));
  await ask("emptyCallback", { type: "web.window.getTitle", callbackId: "" });
  await step("apiTitle", w.window.getTitle());
  await step("apiSize", w.window.getSize());
  await step("apiCorners", w.window.getRoundedCorners());
  // The most extreme numbers the page can send are taken, and the window lives on.
  await ask("setSizeExtreme", W("setSize", { top: -2147483648, left: 2147483647, width: 2147483647, height: -5 }));
  await sleep(500);
  await ask("aliveTitle", W("getTitle"));
  log("done", "yes");
"""
        exe = self.build("wincmd", {"index.html": page("Window commands", body)},
                         settings={"window.title": "Start title"})
        host = self.start(exe)
        got = self.wait_results(host, "sized")
        self.assertEqual(got["setTitle"], [True])
        self.assertEqual(got["getTitle"], ['Say "hi" \\ now\nLine two'])
        self.assertEqual(got["setTitleBad"], [False])
        self.assertEqual(got["setSize"], [True])
        self.assertEqual(got["getSize"], [{"top": 80, "left": 100, "width": 640, "height": 480}])
        self.assertEqual(list(got["getSize"][0].keys()), ["top", "left", "width", "height"])
        # From outside: the caption and the client area inside the asked outer rectangle.
        wid = self.display.wait_window("Say \"hi\"")[0]
        x, y, width, height = geometry(self.display, wid)
        self.assertTrue(100 <= x < 100 + 40 and 80 <= y < 80 + 60, (x, y))
        self.assertTrue(600 <= width <= 640 and 420 <= height <= 480, (width, height))

        got = self.wait_results(host, "done", timeout=120)
        self.assertEqual(got["getState0"], ["normal"])
        self.assertEqual(got["setSizeBad"], [False])
        self.assertEqual(got["setSizeWidth"], [True])
        self.assertEqual(got["getSize2"], [{"top": 80, "left": 100, "width": 700, "height": 480}])
        self.assertEqual(got["setStateCaps"], [True])
        self.assertEqual(got["getState1"], ["normal"])
        self.assertEqual(got["setStateMax"], [True])
        self.assertEqual(got["getState2"], ["maximized"])
        self.assertEqual(got["isFull1"], [False])
        self.assertEqual(got["setBorderNone"], [True])
        self.assertEqual(got["getBorder1"], ["none"])
        self.assertEqual(got["isFull2"], [True])
        self.assertEqual(got["exitFull0"], [True])
        self.assertEqual(got["getBorder2"], ["sizeable"])
        self.assertEqual(got["getState3"], ["normal"])
        self.assertEqual(got["setBorderBogus"], [True])
        self.assertEqual(got["getBorder3"], ["sizeable"])
        self.assertEqual(got["setBorderDialog"], [True])
        self.assertEqual(got["getBorder4"], ["dialog"])
        self.assertEqual(got["setCorners"], [True])
        self.assertEqual(got["getCorners"], ["small"])
        self.assertEqual(got["setCornersBad"], [True])
        self.assertEqual(got["getCorners2"], ["small"])
        self.assertEqual(got["before"], [{"top": 60, "left": 50, "width": 600, "height": 400}])
        self.assertEqual(got["enterFull"], [True])
        self.assertEqual(got["fullSize"], [{"top": 0, "left": 0, "width": 1280, "height": 1024}])
        self.assertEqual(got["isFull3"], [True])
        self.assertEqual(got["exitFull"], [True])
        self.assertEqual(got["afterSize"], got["before"])
        self.assertEqual(got["afterBorder"], ["sizeable"])
        self.assertEqual(got["afterState"], ["normal"])
        self.assertEqual(got["isFull4"], [False])
        self.assertEqual((got["enterTwice1"], got["enterTwice2"], got["exitTwice"]), ([True], [True], [True]))
        # The second enter saved the full-screen look itself.
        self.assertEqual(got["twiceBorder"], ["none"])
        self.assertEqual(got["twiceFull"], [True])
        # The record was reset by the restore: sizeable and normal again.
        self.assertEqual(got["exitAgain"], [True])
        self.assertEqual((got["againBorder"], got["againState"]), (["sizeable"], ["normal"]))
        self.assertEqual((got["apiMax"], got["apiMaxState"]), (True, ["maximized"]))
        self.assertEqual((got["apiRestore"], got["apiRestoreState"]), (True, ["normal"]))
        self.assertEqual(got["noCallbackMember"], "none")
        self.assertEqual(got["noCallbackState"], ["normal"])
        self.assertEqual(got["emptyCallback"], "none")
        self.assertEqual(got["apiTitle"], 'Say "hi" \\ now\nLine two')
        self.assertEqual(set(got["apiSize"].keys()), {"top", "left", "width", "height"})
        self.assertEqual(got["apiCorners"], "small")
        self.assertEqual(got["setSizeExtreme"], [True])
        self.assertEqual(got["aliveTitle"], ['Say "hi" \\ now\nLine two'])

    def test_full_screen_covers_the_screen_and_comes_back(self):
        body = r"""
  log("ready", "yes");
  await sleep(2000);
  await step("enter", w.app.enterFullScreen());
  log("entered", "yes");
  await sleep(2000);
  await step("exit", w.app.exitFullScreen());
  log("left", "yes");
"""
        exe = self.build("fullscr", {"index.html": page("Full screen", body)},
                         settings={"window.width": "640", "window.height": "480", "window.title": "Full screen"})
        host = self.start(exe)
        self.wait_results(host, "ready")
        wid = self.display.wait_window("Full screen")[0]
        before = geometry(self.display, wid)
        self.assertLess(before[2], 1280)

        def settles_at(want):
            deadline = time.time() + 10
            while time.time() < deadline and geometry(self.display, wid) != want:
                time.sleep(0.2)
            return geometry(self.display, wid)

        got = self.wait_results(host, "entered")
        self.assertEqual(got["enter"], True)
        self.assertEqual(settles_at((0, 0, 1280, 1024)), (0, 0, 1280, 1024))
        got = self.wait_results(host, "left")
        self.assertEqual(got["exit"], True)
        self.assertEqual(settles_at(before), before)

    def test_a_frame_just_changed_is_counted_at_once(self):
        """The outer rectangle the page sets right after a change of frame
        counts the frame the window manager draws now, not the one before:
        the frames differ (a fixed one has no resize handle), and the
        window manager frames the new native window in its own time."""
        cases = [("none", "dialog"), ("dialog", "sizeable"), ("none", "sizeable"),
                 ("sizeable", "dialog"), ("sizeable", "none")]
        go = os.path.join(self.sandbox.root, "go")
        body = ('var CASES = %s, GO = "%s";\n' % (json.dumps(cases), go)) + r"""
  var W = function (t, m) { m = m || {}; m.type = "web.window." + t; return m; };
  for (var i = 0; i < CASES.length; ++i) {
    while (!(await w.files.fileExists({ filePath: GO + i }))) await sleep(100);
    await ask("from" + i, W("setBorder", { border: CASES[i][0] }));
    await settle("fromBorder" + i, W("getBorder"), [CASES[i][0]]);
    await sleep(1500);
    await ask("to" + i, W("setBorder", { border: CASES[i][1] }));
    await ask("setSize" + i, W("setSize", { left: 50 + 20 * i, top: 60, width: 600, height: 400 }));
    await settle("getSize" + i, W("getSize"), [{ top: 60, left: 50 + 20 * i, width: 600, height: 400 }]);
    log("case" + i, "yes");
  }
"""
        exe = self.build("framechange", {"index.html": page("Frame change", body)},
                         settings={"window.width": "640", "window.height": "480", "window.title": "Frame change"})
        host = self.start(exe)
        self.display.wait_window("^Frame change$")

        def outer():
            """The frame's rectangle on screen: the client's, widened by the
            frame the window manager announces for it."""
            found = self.display.find_windows("^Frame change$")
            if len(found) != 1:
                return None
            env = dict(os.environ, DISPLAY=self.display.name)
            info = subprocess.run(["xwininfo", "-id", found[0]], env=env, capture_output=True, text=True).stdout
            extents = subprocess.run(["xprop", "-id", found[0], "_NET_FRAME_EXTENTS"], env=env, capture_output=True,
                                     text=True).stdout
            numbers = re.findall(r"\d+", extents.partition("=")[2])
            if len(numbers) != 4 or "Absolute upper-left X" not in info:
                return None
            left, right, top, bottom = map(int, numbers)
            field = lambda label: int(re.search(label + r":\s*(-?\d+)", info).group(1))
            return (field("Absolute upper-left X") - left, field("Absolute upper-left Y") - top,
                    field("Width") + left + right, field("Height") + top + bottom)

        for i, (before, after) in enumerate(cases):
            with self.subTest(before=before, after=after):
                open(go + str(i), "w").close()
                got = self.wait_results(host, "case%d" % i, timeout=60)
                want = {"top": 60, "left": 50 + 20 * i, "width": 600, "height": 400}
                self.assertEqual((got["from%d" % i], got["to%d" % i], got["setSize%d" % i]), ([True],) * 3)
                self.assertEqual(got["getSize%d" % i], [want])
                deadline, seen = time.time() + 10, None
                while time.time() < deadline:
                    seen = outer()
                    if seen == (want["left"], want["top"], want["width"], want["height"]):
                        break
                    time.sleep(0.2)
                self.assertEqual(seen, (want["left"], want["top"], want["width"], want["height"]))

    def test_command_line_minimize_and_about(self):
        body = r"""
  await step("args", w.app.getCmdArgs());
  await step("minimize", w.app.windowMinimize());
  await settle("minState", { type: "web.window.getState" }, ["minimized"]);
  log("minimized", "yes");
  await sleep(1500);
  await step("restore", w.app.windowRestore());
  await settle("restState", { type: "web.window.getState" }, ["normal"]);
  await step("about", w.app.showAbout());
  log("done", "yes");
"""
        exe = self.build("cmdargs", {"index.html": page("Args and box", body)},
                         settings={"window.title": "Args and box", "appTitle": "Boxapp", "version": "9.8"})
        host = self.start(exe, args=["one", "a|b", 'q"uo\\te'])
        got = self.wait_results(host, "minimized")
        self.assertEqual(got["args"][0], os.path.realpath(exe))
        self.assertEqual(got["args"][1:], ["one", "a", "b", 'q"uo\\te'])
        self.assertEqual(got["minimize"], True)
        self.assertEqual(got["minState"], ["minimized"])
        # Minimized: no longer shown on the screen.
        self.assertEqual(self.display.find_windows("Args and box"), [])
        # The reply to showAbout comes once the box is closed.
        deadline = time.time() + 60
        boxes = set()
        while time.time() < deadline and "done" not in results(host):
            for wid in self.display.find_windows("^Boxapp 9.8"):
                self.assertNotIn("about", results(host), "the reply came while the box was open")
                boxes.add(wid)
                self.display.request_close(wid)
            time.sleep(0.5)
        self.assertTrue(boxes, "no About box was seen")
        got = results(host)
        self.assertEqual(got["restore"], True)
        self.assertEqual(got["restState"], ["normal"])
        self.assertEqual(got["about"], True)


class TrayMinimizeTest(CommandsTestCase):
    """windowMinimize goes through the application's minimize handling: with
    the tray icon and the user's "Minimize to System Tray" on, the window
    hides in the tray."""

    def setUp(self):
        super().setUp()
        self.tray = TrayHost(self, self.display)

    def tearDown(self):
        super().tearDown()
        self.tray.close()

    def tray_icon_shown(self, host):
        """The host's small window at the bottom of the screen, in the tray."""
        for wid in self.display.xdotool("search", "--onlyvisible", "--pid", str(host.proc.pid)).split():
            out = self.display.xdotool("getwindowgeometry", "--shell", wid)
            g = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
            if "WIDTH" in g and int(g["WIDTH"]) <= 64 and int(g["Y"]) > 900:
                return True
        return False

    def test_minimize_hides_to_the_tray(self):
        guid = "{" + str(uuid.uuid4()).upper() + "}"
        Hive(self.sandbox.home).write("Software\\Quillacre\\MordavineBuilder\\" + guid + "\\Settings",
                                      "MinToTray", 1)
        body = r"""
  await sleep(1500);
  await step("minimize", w.app.windowMinimize());
  await sleep(1000);
  await ask("state", { type: "web.window.getState" });
  log("hidden", "yes");
  await sleep(3000);
  await step("restore", w.app.windowRestore());
  await sleep(1000);
  await ask("stillHidden", { type: "web.window.getState" });
  log("done", "yes");
"""
        exe = self.build("traymin", {"index.html": page("Tray min", body)},
                         settings={"guid": guid, "window.title": "Tray min", "ui.useTrayIcon": "true"})
        host = self.start(exe)
        self.display.wait_window("^Tray min$")
        got = self.wait_results(host, "hidden")
        self.assertEqual(got["minimize"], True)
        self.assertEqual(got["state"], ["minimized"])
        # Hidden in the tray: the window is not on the screen, and the icon is.
        self.assertEqual(self.display.find_windows("^Tray min$"), [])
        self.assertTrue(self.tray_icon_shown(host))
        got = self.wait_results(host, "done")
        # Restoring the state does not take the window out of the tray.
        self.assertEqual(got["restore"], True)
        self.assertEqual(got["stillHidden"], ["minimized"])
        self.assertEqual(self.display.find_windows("^Tray min$"), [])


PAGES_SCRIPT = r"""
var B = function (t, m) { m = m || {}; m.type = "web.browser." + t; return m; };
var stage = window.name || "A";
log("stage", stage + " " + location.pathname);
"""


class BrowserCommandsTest(CommandsTestCase):

    def app_files(self):
        index = PAGES_SCRIPT + r"""
  if (stage === "A") {
    await ask("canGoBack0", B("canGoBack"));
    await ask("canGoForward0", B("canGoForward"));
    await ask("url0", B("getCurrentUrl"));
    await ask("title0", B("getPageTitle"));
    await ask("ua0", B("getUserAgent"));
    await ask("setUa", B("setUserAgent", { userAgent: "BrnAgent/1 \"q\"" }));
    await ask("ua1", B("getUserAgent"));
    await ask("setUaMissing", B("setUserAgent"));
    await ask("zoom0", B("getZoom"));
    await ask("setZoom", B("setZoom", { zoomFactor: 1.5 }));
    await ask("zoom1", B("getZoom"));
    await ask("setZoomText", B("setZoom", { zoomFactor: "abc" }));
    await ask("setZoomFar", B("setZoom", { zoomFactor: 50 }));
    await ask("zoom2", B("getZoom"));
    await ask("setZoomMissing", B("setZoom"));
    await ask("setZoomBack", B("setZoom", { zoomFactor: 1 }));
    await step("apiZoom", w.browser.getZoom());
    await ask("navigateMissing", B("navigate"));
    await ask("emptyCallback", B("reload", { callbackId: "" }));
    window.name = "B";
    await ask("navigate", B("navigate", { url: "file:///second.html" }));
  } else if (stage === "C") {
    await ask("canGoForward1", B("canGoForward"));
    window.name = "D";
    await ask("forward", B("forward"));
  } else if (stage === "E") {
    window.name = "F";
    await ask("reload", B("reload"));
  } else if (stage === "F") {
    window.name = "G";
    await ask("reloadNoCache", B("reloadNoCache"));
  } else if (stage === "G") {
    await ask("stop", B("stop"));
    await step("apiBack", w.browser.canGoBack());
    log("done", "yes");
  }
"""
        second = PAGES_SCRIPT + r"""
  if (stage === "B") {
    await ask("canGoBack1", B("canGoBack"));
    await ask("url1", B("getCurrentUrl"));
    log("agent", navigator.userAgent);
    window.name = "C";
    await ask("back", B("back"));
  } else if (stage === "D") {
    window.name = "E";
    await ask("home", B("home"));
  } else if (stage === "H") {
    window.name = "I";
    await ask("home", B("home"));
  }
"""
        third = PAGES_SCRIPT + r"""
  await ask("url", B("getCurrentUrl"));
  if (stage === "A") {
    window.name = "H";
    await ask("navigate", B("navigate", { url: "file:///second.html" }));
  } else if (stage === "I") {
    log("homed", location.pathname);
  }
"""
        return {"index.html": page('Page "one" \\ here', index),
                "second.html": page("Second", second),
                "third.html": page("Third", third)}

    def test_navigation_history_agent_and_zoom(self):
        exe = self.build("browse", self.app_files())
        # A decimal point in the user's number format.
        host = self.start(exe, extra_env={"LC_ALL": "C.UTF-8", "LANG": "C.UTF-8"})
        got = self.wait_results(host, "done", timeout=120)
        self.assertEqual(got["canGoBack0"], [False])
        self.assertEqual(got["canGoForward0"], [False])
        self.assertEqual(got["url0"], ["file:///index.html"])
        self.assertEqual(got["title0"], ['Page "one" \\ here'])
        self.assertIsInstance(got["ua0"][0], str)
        self.assertIn("Mozilla", got["ua0"][0])
        self.assertEqual(got["setUa"], [True])
        self.assertEqual(got["ua1"], ['BrnAgent/1 "q"'])
        self.assertEqual(got["setUaMissing"], [False])
        self.assertEqual(got["zoom0"], ["1"])
        self.assertEqual(got["setZoom"], [True])
        self.assertEqual(got["zoom1"], ["1.5"])
        self.assertEqual(got["setZoomText"], [False])
        self.assertEqual(got["setZoomFar"], [False])
        self.assertEqual(got["zoom2"], ["1.5"])
        self.assertEqual(got["setZoomMissing"], [False])
        self.assertEqual(got["setZoomBack"], [True])
        self.assertEqual(got["apiZoom"], "1")
        self.assertEqual(got["navigateMissing"], [False])
        self.assertEqual(got["emptyCallback"], "none")
        # The later requests carry the new user agent.
        self.assertEqual(got["agent"], 'BrnAgent/1 "q"')
        self.assertEqual(got["canGoBack1"], [True])
        self.assertEqual(got["url1"], ["file:///second.html"])
        self.assertEqual(got["canGoForward1"], [True])
        stages = [line.split(" ", 2)[2] for line in host.console() if line.startswith("T: stage ")]
        self.assertEqual([json.loads(s).split(" ")[0] for s in stages], ["A", "B", "C", "D", "E", "F", "G"])
        self.assertEqual(got["stop"], [True])
        self.assertEqual(got["apiBack"], True)

    def test_zoom_under_a_decimal_comma(self):
        body = r"""
  var B = function (t, m) { m = m || {}; m.type = "web.browser." + t; return m; };
  await ask("point", B("setZoom", { zoomFactor: 1.5 }));
  await ask("zoom0", B("getZoom"));
  await ask("comma", B("setZoom", { zoomFactor: "1,25" }));
  await ask("zoom1", B("getZoom"));
  await step("api", w.browser.getZoom());
  log("done", "yes");
"""
        exe = self.build("comma", {"index.html": page("Comma", body)})
        host = self.start(exe, extra_env={"LC_ALL": "de_DE.UTF-8", "LANG": "de_DE.UTF-8"})
        got = self.wait_results(host, "done")
        self.assertEqual(got["point"], [False])
        self.assertEqual(got["zoom0"], ["1"])
        self.assertEqual(got["comma"], [True])
        self.assertEqual(got["zoom1"], ["1,25"])
        self.assertEqual(got["api"], "1,25")

    def test_home_is_the_address_of_a_style_restart(self):
        exe = self.build("homeurl", self.app_files())
        host = self.start(exe, args=["--STYLE", "", "--URL", "file:///third.html"])
        got = self.wait_results(host, "homed", timeout=120)
        self.assertEqual(got["url"], ["file:///third.html"])
        self.assertEqual(got["navigate"], [True])
        self.assertEqual(got["home"], [True])
        self.assertEqual(got["homed"], "/third.html")


if __name__ == "__main__":
    unittest.main()
