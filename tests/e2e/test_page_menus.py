"""Menus and styles a packaged page sets up: the menu bar and the tray
icon's menu built from the page's items, clicked from outside (the click
events arriving in the page), an update applied in place; a style switch that
starts the program again at the same address with the new style."""
import json
import os
import shutil
import signal
import struct
import subprocess
import time
import unittest
import zlib

from harness import HOST, PACK, HostTestCase, console_results, init_project

LOGGING = r"""
function log(label, value) { console.log("T: " + label + " " + JSON.stringify(value)); }
async function step(label, promise) {
  try { log(label, await promise); } catch (e) { log(label, "rejected: " + (e && e.message || e)); }
}
"""

MENU_PAGE = """<!DOCTYPE html><html><head><title>Menus</title></head><body><script>""" + LOGGING + r"""
var w = window.web;
w.events.onAppMenuItemClick = async function (id) {
  log("bar", id);
  if (id === 10) {
    // Open goes grey, so the keys that chose it now reach Quit; Extra is appended.
    await step("update", w.appMenu.updateMenu({ items: JSON.stringify([
      { id: 10, enabled: false }, { id: 12, caption: "Extra" }]) }));
  }
};
w.events.onTrayMenuItemClick = function (id) { log("tray", id); };
window.addEventListener("load", async function () {
  await step("createBad", w.appMenu.createMenu({ items: JSON.stringify([
    { id: 1, caption: "A" }, { id: 1, caption: "B" }]) }));
  await step("create", w.appMenu.createMenu({ items: JSON.stringify([
    { id: 1, caption: "File", items: [
      { id: 10, caption: "Open", image: "/img/open.png" }, { separator: true }, { id: 11, caption: "Quit" }] },
    { caption: "skipped, no id" }]) }));
  await step("again", w.appMenu.createMenu({ items: JSON.stringify([{ id: 2, caption: "Other" }]) }));
  await step("trayCreate", w.trayMenu.createMenu({ items: JSON.stringify([
    { id: 21, caption: "Show" }, { id: 22, caption: "Hide", enabled: false }, { id: 23, caption: "Ping" }]) }));
  console.log("T: ready");
});
</script></body></html>"""


def png(width, height, rgba=(40, 120, 220, 255)):
    """A small PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + bytes(rgba) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def results(host):
    return console_results(host, every=True)


class PageMenusTest(HostTestCase):
    window_manager = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.trayer = None
        if shutil.which("trayer"):
            # A tray host at the top left corner of the screen.
            cls.trayer = subprocess.Popen(
                ["trayer", "--edge", "bottom", "--align", "left", "--widthtype", "request", "--height", "32",
                 "--SetDockType", "true", "--expand", "false"],
                env=dict(os.environ, DISPLAY=cls.display.name), stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
            time.sleep(1)

    @classmethod
    def tearDownClass(cls):
        if cls.trayer:
            cls.trayer.terminate()
            cls.trayer.wait(10)
        super().tearDownClass()

    def wait_result(self, host, label, count=1, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            got = results(host).get(label, [])
            if len(got) >= count:
                return got
            if not host.running():
                break
            time.sleep(0.1)
        self.fail(f"no {label!r} result #{count}; console:\n" + "\n".join(host.console()[-40:]))

    def open_file_menu_and_choose_first(self, window):
        # The bar's first entry, "File", sits at the top left of the client area.
        self.display.xdotool("mousemove", "--window", window, "20", "10", check=True)
        self.display.xdotool("click", "1", check=True)
        time.sleep(0.5)
        self.display.xdotool("key", "Down", check=True)
        self.display.xdotool("key", "Return", check=True)

    def test_menu_bar_and_tray_menu(self):
        exe = self.build("menus", {"index.html": MENU_PAGE, "img/open.png": png(16, 16)},
                         settings={"window.title": "Menu Test"})
        host = self.start(exe)
        self.wait_result(host, "ready")
        got = results(host)
        self.assertEqual(got["createBad"], ["rejected: Duplicate menu item id 1"])
        self.assertEqual(got["create"], ["Menu created successfully"])
        self.assertEqual(got["again"], ["Menu already exists"])
        self.assertEqual(got["trayCreate"], ["Tray menu created successfully"])

        window = self.display.wait_window("^Menu Test$")[0]
        self.display.xdotool("windowactivate", "--sync", window)
        # The bad create built nothing: the first entry is File, whose first item is Open.
        self.open_file_menu_and_choose_first(window)
        self.assertEqual(self.wait_result(host, "bar"), [10])
        self.assertEqual(self.wait_result(host, "update"), [True])
        # Open is disabled now: the same keys reach Quit.
        self.open_file_menu_and_choose_first(window)
        self.assertEqual(self.wait_result(host, "bar", 2), [10, 11])

        if not self.trayer:
            self.skipTest("trayer is not installed")
        # The tray icon is the first (only) icon of the tray host.
        tray = self.display.wait_window("panel", timeout=10, only_visible=True)
        tray_geometry = self.display.xdotool("getwindowgeometry", "--shell", tray[0])
        geo = dict(line.split("=") for line in tray_geometry.splitlines() if "=" in line)
        x, y = int(geo["X"]) + 8, int(geo["Y"]) + int(geo["HEIGHT"]) // 2
        deadline = time.time() + 20
        while time.time() < deadline:
            self.display.xdotool("mousemove", str(x), str(y))
            self.display.xdotool("click", "3")
            time.sleep(0.7)
            # Show, Hide (disabled, skipped), Ping.
            self.display.xdotool("key", "Down")
            self.display.xdotool("key", "Down")
            self.display.xdotool("key", "Return")
            time.sleep(0.7)
            if results(host).get("tray"):
                break
            self.display.xdotool("key", "Escape")
        self.assertEqual(self.wait_result(host, "tray"), [23])


STYLE_PAGE = """<!DOCTYPE html><html><head><title>Styles</title></head><body><script>""" + LOGGING + r"""
var w = window.web;
window.addEventListener("load", async function () {
  var style = await w.styles.getStyle();
  var list = await w.styles.listStyles();
  var folder = await w.directory.getAppExeDir();
  var stage = (location.search.match(/stage=(\d)/) || [0, "1"])[1];
  if (stage === "1") {
    log("first", { style: style, list: list });
    await step("missing", w.styles.setStyle("NoSuchStyle"));
    await step("noFile", w.styles.loadStyleFromFile("/nonexistent/style.qss"));
    history.replaceState(null, "", location.pathname + "?stage=2");
    await w.styles.setStyle("glow");
  } else if (stage === "2") {
    await w.files.writeTextFile({ filePath: folder + "second.json",
      contents: JSON.stringify({ style: style, href: location.href }) });
    await w.files.writeTextFile({ filePath: folder + "Paper.qss", contents: "QWidget { background: white; }" });
    history.replaceState(null, "", location.pathname + "?stage=3");
    await w.styles.loadStyleFromFile(folder + "Paper.qss");
  } else {
    await w.files.writeTextFile({ filePath: folder + "third.json",
      contents: JSON.stringify({ style: style, href: location.href }) });
    w.app.close();
  }
});
</script></body></html>"""


class StyleSwitchTest(HostTestCase):

    def test_switch_restarts_at_the_same_address_with_the_style(self):
        # With one instance only: the new instance must not give way to the ending one.
        exe = self.build("styles", {"index.html": STYLE_PAGE},
                         settings={"window.title": "Style Test", "compiler.oneInstance": "True"})
        folder = os.path.dirname(exe)
        host = self.start(exe)
        try:
            # First GLOW, then the style file: each switch starts the program again.
            second = self.wait_json(host, os.path.join(folder, "second.json"))
            third = self.wait_json(host, os.path.join(folder, "third.json"))
            # The first instance ended once the second was started.
            host.wait_exit(30)
        finally:
            self.stop_others(exe)
        got = results(host)
        first = got["first"][0]
        self.assertIn("GLOW", first["list"])
        self.assertNotEqual(first["style"], "GLOW")
        self.assertEqual(got["missing"], [""])
        self.assertEqual(got["noFile"], [False])
        # The reply to a switch may never show: the instance ends right after sending it.
        self.assertEqual(second["style"], "GLOW")
        self.assertTrue(second["href"].endswith("/index.html?stage=2"), second["href"])
        self.assertEqual(third["style"], "Paper")
        self.assertTrue(third["href"].endswith("/index.html?stage=3"), third["href"])

    def test_development_run_switches_in_place(self):
        # The packer's development run: the same styles, and the switch keeps
        # the run going (it cannot be started again without the packer).
        page = ("<!DOCTYPE html><html><head><title>Dev Styles</title></head><body><script>" + LOGGING + r"""
var w = window.web;
window.addEventListener("load", async function () {
  var list = await w.styles.listStyles();
  var reply = await w.styles.setStyle("Glow");
  log("report", { list: list, reply: reply, style: await w.styles.getStyle(), href: location.href });
});
</script></body></html>""")
        folder = os.path.join(self.workdir, "devstyles")
        project = init_project(folder, {"index.html": page})
        dev = self.start(PACK, ["--run", project, "--host", HOST, "--", "--debug"], debug=False)
        report = self.wait_result(dev, "report")[0]
        self.assertEqual(report["list"], ["GLOW"])
        self.assertEqual(report["reply"], "Glow")
        self.assertEqual(report["style"], "GLOW")
        self.assertTrue(dev.running())

    def wait_result(self, host, label, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            got = results(host).get(label)
            if got:
                return got
            time.sleep(0.2)
        self.fail(f"no {label!r} result; console:\n" + "\n".join(host.console()[-40:]))

    def wait_json(self, host, path, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                with open(path, encoding="utf-8-sig") as f:
                    return json.load(f)
            except (FileNotFoundError, ValueError):
                time.sleep(0.2)
        self.fail(f"{os.path.basename(path)} was not written; console:\n" + "\n".join(host.console()[-40:]))

    def stop_others(self, exe):
        """Ends any instance of the test's program still running (by process id)."""
        real = os.path.realpath(exe)
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                if os.path.realpath(f"/proc/{pid}/exe") == real:
                    os.kill(int(pid), signal.SIGTERM)
            except OSError:
                pass


if __name__ == "__main__":
    unittest.main()
