"""Shell, system, clipboard, notification, download and dialog commands from
a packaged page: the page calls window.web and logs what its promises gave;
the test checks the results, what landed on disk, what the desktop was asked
to open, and drives the clipboard, notifications and dialogs from outside."""
import base64
import json
import os
import re
import shutil
import subprocess
import time
import unittest

from harness import LOGGING, HostTestCase, StaticServer, TrayHost, console_results

def page(body):
    return ("<!DOCTYPE html><html><head><title>Services 2</title></head><body><script>" + LOGGING +
            'window.addEventListener("load", async function () { var w = window.web;\n' + body +
            '\nconsole.log("T: done"); });</script></body></html>')


def results(host):
    return console_results(host)


def script(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


class ShellSystemDownloadsTest(HostTestCase):

    def setUp(self):
        super().setUp()
        self.files = os.path.join(self.sandbox.root, "served")
        os.makedirs(self.files)
        with open(os.path.join(self.files, "a.txt"), "wb") as f:
            f.write(b"hello \xc3\xa9\r\n")
        self.payload = bytes(range(256)) * 4096  # 1 MB
        with open(os.path.join(self.files, "big.bin"), "wb") as f:
            f.write(self.payload)
        self.server = StaticServer(self.files)
        # Stand-ins that record how they were called.
        self.args_log = os.path.join(self.sandbox.root, "tool-args.txt")
        script(os.path.join(self.sandbox.bin, "e2e-tool"),
               "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > " + self.args_log + "\n")
        self.terminal_log = os.path.join(self.sandbox.root, "terminal-args.txt")
        script(os.path.join(self.sandbox.bin, "x-terminal-emulator"),
               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + self.terminal_log +
               "\nshift\nexec \"$@\"\n")

    def tearDown(self):
        self.server.close()
        super().tearDown()

    def test_commands_opening_system_info_and_downloads(self):
        origin = self.server.origin
        body = r"""
  var app = (await w.directory.getAppExeDir());
  var odd = app + "wd it's \"odd\" $(x)";
  await step("hidden", w.shell.command({ command: "pwd; echo to-stderr >&2", workingDir: odd }));
  await step("silent", w.shell.command({ command: "exit 3" }));
  await step("badDir", w.shell.command({ command: "true", workingDir: app + "missing-dir" }));
  await step("visible", w.shell.command({ command: "echo shown > visible.txt", workingDir: app, showWindow: true, windowBehavior: 0 }));
  await step("execDoc", w.shell.execute({ filePath: app + "doc.txt" }));
  await step("execTool", w.shell.execute({ filePath: "e2e-tool", arguments: "one 'two three' $HOME" }));
  await step("execMissing", w.shell.execute({ filePath: app + "nodir/x.txt" }));
  await step("showFile", w.shell.showInExplorer({ filePath: app + "doc.txt" }));
  await step("showMissing", w.shell.showInExplorer({ filePath: app + "none.txt" }));
  await step("sysinfo", w.system.getSysInfo());
  await step("dl", w.files.downloadFromUrl({ url: "ORIGIN/a.txt", filePath: app + "dl/sub/a.txt" }));
  await step("dlExists", w.files.downloadFromUrl({ url: "ORIGIN/a.txt", filePath: app + "dl/sub/a.txt" }));
  await step("dl404", w.files.downloadFromUrl({ url: "ORIGIN/none.txt", filePath: app + "dl/none.txt" }));
  await step("fetch", w.files.fetchToBase64("ORIGIN/a.txt"));
  await step("fetch404", w.files.fetchToBase64({ url: "ORIGIN/none" }));
  var progress = [];
  var batch = await w.files.downloadBatch({
    downloads: [{ url: "ORIGIN/big.bin", filePath: app + "batch/big.bin" }, { url: "ORIGIN/a.txt" },
                { url: "ORIGIN/none", filePath: app + "batch/none.bin" }, { url: "ORIGIN/a.txt", filePath: app + "batch/a.txt" }],
    onProgress: function (done, total, current) { progress.push([done, total, current.filename, current.success]); } });
  log("batch", batch);
  log("progress", progress);
  await step("save", w.files.download({ data: "AAEC/w==", filename: "s.bin", path: app + "saved" }));
""".replace("ORIGIN", origin)
        exe = self.build("svc2", {"index.html": page(body)})
        app = os.path.dirname(exe) + "/"
        odd = app + "wd it's \"odd\" $(x)"
        os.makedirs(odd)
        with open(app + "doc.txt", "w") as f:
            f.write("doc")
        # No session bus: showing in the file manager falls back to opening the folder.
        host = self.start(exe, extra_env={"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + self.sandbox.root + "/no-bus"})
        host.wait_console("T: done", timeout=120)
        got = results(host)

        self.assertEqual(got["hidden"], odd + "\nto-stderr\n")
        self.assertEqual(got["silent"], "Command executed successfully but produced no output. Exit code: 3")
        self.assertIsNone(got["badDir"])
        self.assertEqual(got["visible"], "Command window opened successfully")
        for _ in range(50):
            if os.path.exists(app + "visible.txt"):
                break
            time.sleep(0.1)
        with open(self.terminal_log) as f:
            self.assertEqual(f.read(), "-e\n/bin/sh\n-c\necho shown > visible.txt\n")
        with open(app + "visible.txt") as f:
            self.assertEqual(f.read(), "shown\n")

        self.assertEqual((got["execDoc"], got["execTool"], got["execMissing"]), (True, True, False))
        for _ in range(50):
            if os.path.exists(self.args_log):
                break
            time.sleep(0.1)
        with open(self.args_log) as f:
            self.assertEqual(f.read(), "[one][two three][$HOME]")
        self.assertEqual((got["showFile"], got["showMissing"]), (True, False))
        self.assertEqual(self.sandbox.wait_opened(2), [app + "doc.txt", app.rstrip("/")])

        info = got["sysinfo"]
        self.assertEqual(list(info), ["uniqueSystemId", "computerName", "userName", "osName", "osVersion",
                                      "processorName", "processorArchitecture", "baseBoardManufacturer",
                                      "biosVersion", "totalPhysicalMemory", "availablePhysicalMemory",
                                      "systemType", "systemDirectory", "windowsDirectory", "engine"])
        self.assertRegex(info["uniqueSystemId"], "^[0-9a-f]{32}$")
        engine = info.pop("engine")
        self.assertTrue(all(isinstance(v, str) and v for v in info.values()))
        # The engine the page runs in, as the loaded library tells it.
        self.assertEqual(list(engine), ["qtWebEngine", "chromium"])
        self.assertRegex(engine["qtWebEngine"], r"^6\.\d+\.\d+")
        self.assertRegex(engine["chromium"], r"^\d{2,}\.\d+\.\d+\.\d+$")
        # The same engine that the program names with --version.
        version = subprocess.run([exe, "--version"], capture_output=True, text=True, timeout=60)
        self.assertEqual(version.returncode, 0, version.stderr)
        self.assertIn("engine: Qt WebEngine %s, Chrome %s\n" % (engine["qtWebEngine"], engine["chromium"]),
                      version.stdout)

        self.assertEqual(got["dl"], {"success": True, "filePath": app + "dl/sub/a.txt", "size": 10,
                                     "contentType": "text/plain"})
        with open(app + "dl/sub/a.txt", "rb") as f:
            self.assertEqual(f.read(), b"hello \xc3\xa9\r\n")
        self.assertEqual(got["dlExists"], "rejected: File already exists")
        self.assertEqual(got["dl404"], "rejected: HTTP 404: File not found")
        self.assertFalse(os.path.exists(app + "dl/none.txt"))
        self.assertEqual(sorted(os.listdir(app + "dl/sub")), ["a.txt"])
        self.assertEqual(got["fetch"], base64.b64encode(b"hello \xc3\xa9\r\n").decode())
        self.assertEqual(got["fetch404"], "rejected: HTTP 404: File not found")

        batch = got["batch"]
        self.assertEqual([b["success"] for b in batch], [True, False, False, True])
        self.assertEqual(batch[0]["size"], len(self.payload))
        self.assertEqual(batch[1]["error"], "Missing url or filePath")
        self.assertEqual(batch[2]["error"], "HTTP 404: File not found")
        self.assertEqual(got["progress"], [[1, 4, "big.bin", True], [2, 4, "none.bin", False], [3, 4, "a.txt", True]])
        with open(app + "batch/big.bin", "rb") as f:
            self.assertEqual(f.read(), self.payload)
        self.assertEqual(sorted(os.listdir(app + "batch")), ["a.txt", "big.bin"])

        self.assertEqual(got["save"], {"success": True, "path": app + "saved/s.bin"})
        with open(app + "saved/s.bin", "rb") as f:
            self.assertEqual(f.read(), b"\x00\x01\x02\xff")


class HiddenCommandTest(HostTestCase):
    """A hidden command runs away from the window: other calls are answered
    while it runs, and a flood of output comes back cut to 16 MB."""

    def test_window_answers_while_a_command_runs(self):
        body = r"""
  var order = [];
  var started = Date.now();
  var slow = w.shell.command({ command: "sleep 4; echo slow" }).then(function (r) { order.push("command"); return r; });
  var app = await w.directory.getAppExeDir();
  order.push("other");
  log("otherMs", Date.now() - started);
  log("slow", await slow);
  log("order", order);

  started = Date.now();
  var flood = w.shell.command({ command: "head -c 200000000 /dev/zero | tr '\\0' x; echo never-kept" });
  var during = await w.directory.getAppExeDir();
  log("duringMs", Date.now() - started);
  var big = await flood;
  log("floodMs", Date.now() - started);
  log("bigLength", big.length);
  log("bigHead", big.slice(0, 8));
  log("bigTail", big.slice(-40));
"""
        exe = self.build("hidden", {"index.html": page(body)})
        host = self.start(exe)
        host.wait_console("T: done", timeout=120)
        got = results(host)
        self.assertEqual(got["slow"], "slow\n")
        self.assertEqual(got["order"], ["other", "command"])
        self.assertLess(got["otherMs"], 2000)
        self.assertLess(got["duringMs"], got["floodMs"])
        cut = "\r\n[Output truncated after 16 MB]"
        self.assertEqual(got["bigLength"], 16 * 1024 * 1024 + len(cut))
        self.assertEqual(got["bigHead"], "x" * 8)
        self.assertEqual(got["bigTail"], ("x" * 40 + cut)[-40:])
        self.assertLess(got["floodMs"], 30000, "the command ended well within its time limit")


class VisibleTerminalTest(HostTestCase):
    window_manager = True

    def test_window_waits_for_enter_when_behavior_is_minus_one(self):
        if shutil.which("x-terminal-emulator") is None:
            self.skipTest("no x-terminal-emulator")
        body = r"""
  var app = await w.directory.getAppExeDir();
  await step("visible", w.shell.command({ command: "echo ran > ran.txt", workingDir: app, showWindow: true, windowBehavior: -1 }));
"""
        exe = self.build("term", {"index.html": page(body)})
        app = os.path.dirname(exe) + "/"
        host = self.start(exe)
        host.wait_console("T: done", timeout=90)
        self.assertEqual(results(host)["visible"], "Command window opened successfully")
        # The terminal is the window of another process (its name depends on
        # which terminal the system has).
        def others():
            return [w for w in self.display.find_windows(".")
                    if self.display.xdotool("getwindowpid", w) not in ("", str(host.proc.pid))]
        deadline = time.time() + 30
        terminal = []
        while not terminal and time.time() < deadline:
            terminal = others()
            time.sleep(0.3)
        self.assertTrue(terminal, "no terminal window")
        time.sleep(1.5)
        with open(app + "ran.txt") as f:
            self.assertEqual(f.read(), "ran\n")
        self.assertIn(terminal[0], self.display.find_windows("."), "the window waits for a key")
        self.display.xdotool("windowactivate", "--sync", terminal[0])
        deadline = time.time() + 20
        while terminal[0] in self.display.find_windows(".") and time.time() < deadline:
            self.display.xdotool("key", "Return")
            time.sleep(0.5)
        self.assertNotIn(terminal[0], self.display.find_windows("."), "Enter closes the window")


class ClipboardTest(HostTestCase):

    def test_text_travels_both_ways_through_the_x_clipboard(self):
        if shutil.which("xclip") is None:
            self.skipTest("xclip is not installed")
        body = r"""
  await step("write", w.clipboard.writeText("line1\r\nline2 \u00fc \"q\" \\"));
  log("written", true);
  var seen = "";
  for (var i = 0; i < 150 && !seen.startsWith("outside"); i++) {
    seen = await w.clipboard.readText();
    await new Promise(function (r) { setTimeout(r, 200); });
  }
  log("read", seen);
  await step("empty", w.clipboard.writeText(""));
  await step("readEmpty", w.clipboard.readText());
"""
        exe = self.build("clip", {"index.html": page(body)})
        host = self.start(exe)
        host.wait_console("T: written", timeout=90)
        env = dict(os.environ, DISPLAY=self.display.name)
        out = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=env, capture_output=True, timeout=20)
        self.assertEqual(out.stdout.decode(), 'line1\r\nline2 \u00fc "q" \\')
        owner = subprocess.Popen(["xclip", "-i", "-quiet", "-selection", "clipboard"], env=env,
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            owner.stdin.write("outside\r\nsecond \u00e9".encode())
            owner.stdin.close()
            host.wait_console("T: done", timeout=60)
        finally:
            if owner.poll() is None:
                owner.terminate()
            owner.wait(10)
        got = results(host)
        self.assertEqual(got["write"], True)
        self.assertEqual(got["read"], "outside\nsecond \u00e9")
        self.assertEqual((got["empty"], got["readEmpty"]), (True, ""))


class NotificationTest(HostTestCase):
    """A private session bus with dunst as the notification service (no tray
    on this display, so the host sends the notification over D-Bus)."""

    def setUp(self):
        super().setUp()
        for tool in ("dbus-daemon", "dunst", "dunstctl"):
            if shutil.which(tool) is None:
                self.skipTest(tool + " is not installed")
        # A bus without service activation: only the dunst started here answers.
        config = os.path.join(self.sandbox.root, "bus.conf")
        with open(config, "w") as f:
            f.write('<busconfig><type>session</type><listen>unix:tmpdir=' + self.sandbox.tmp + '</listen>'
                    '<auth>EXTERNAL</auth><policy context="default"><allow send_destination="*" eavesdrop="true"/>'
                    '<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>')
        self.bus = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.bus.stdout.readline().strip()
        self.bus_env = dict(os.environ, DISPLAY=self.display.name, DBUS_SESSION_BUS_ADDRESS=self.address,
                            HOME=self.sandbox.home, XDG_CONFIG_HOME=os.path.join(self.sandbox.home, ".config"))
        self.dunst = subprocess.Popen(["dunst"], env=self.bus_env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        deadline = time.time() + 20
        while time.time() < deadline:
            if self.dunstctl("is-paused").returncode == 0:
                break
            time.sleep(0.2)

    def tearDown(self):
        for p in (self.dunst, self.bus):
            if p.poll() is None:
                p.terminate()
                p.wait(10)
        self.bus.stdout.close()
        super().tearDown()

    def dunstctl(self, *args):
        return subprocess.run(["dunstctl", *args], env=self.bus_env, capture_output=True, text=True, timeout=20)

    def test_click_reports_the_name_to_the_page(self):
        body = r"""
  web.events.onNotificationClick = function (name) { log("clicked", name); };
  await step("shown", w.system.notification({ name: "first", title: "T".repeat(100), message: "Body <b>x</b> & y" }));
  await step("noTitle", w.system.notification({ name: "second", title: "" }));
"""
        exe = self.build("notify", {"index.html": page(body)})
        host = self.start(exe, extra_env={"DBUS_SESSION_BUS_ADDRESS": self.address})
        host.wait_console("T: done", timeout=90)
        got = results(host)
        self.assertEqual((got["shown"], got["noTitle"]), (True, False))
        self.assertEqual(self.dunstctl("count", "displayed").stdout.strip(), "1")
        self.dunstctl("action", "0")
        host.wait_console('T: clicked "first"', timeout=20)
        self.dunstctl("close-all")
        time.sleep(0.5)
        history = json.loads(self.dunstctl("history").stdout)["data"][0]
        self.assertEqual(len(history), 1)
        self.assertEqual(history[0]["summary"]["data"], "T" * 63)


class TrayNotificationTest(HostTestCase):
    """With a system tray on the display the notification is a balloon of
    the host's own tray icon, shown beside that icon once the tray holds it;
    clicking it reports the name."""
    window_manager = True

    def test_balloon_click_reports_the_name(self):
        with TrayHost(self, self.display):
            body = r"""
  web.events.onNotificationClick = function (name) { log("clicked", name); };
  await new Promise(function (r) { setTimeout(r, 1500); });
  log("before", true);
  await new Promise(function (r) { setTimeout(r, 1500); });
  await step("shown", w.system.notification({ name: "tray \"one\"", title: "Tray title", message: "Tray body" }));
"""
            exe = self.build("tray", {"index.html": page(body)})
            host = self.start(exe, extra_env={"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + self.sandbox.root + "/no-bus"})
            host.wait_console("T: before", timeout=90)

            def host_windows():
                return self.display.xdotool("search", "--onlyvisible", "--pid", str(host.proc.pid)).split()
            before = set(host_windows())
            host.wait_console("T: done", timeout=30)
            self.assertEqual(results(host)["shown"], True)

            def new_windows():
                found = []
                for wid in host_windows():
                    if wid not in before:
                        out = self.display.xdotool("getwindowgeometry", "--shell", wid)
                        g = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
                        if "WIDTH" in g:
                            found.append((int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])))
                return found
            # The notification's own tray icon and its balloon.
            deadline = time.time() + 10
            shown = []
            while len(shown) < 2 and time.time() < deadline:
                time.sleep(0.2)
                shown = new_windows()
            self.assertGreaterEqual(len(shown), 2, "no balloon window beside the icon: %r" % shown)
            shown.sort(key=lambda r: r[2] * r[3])
            icon, balloon = shown[0], shown[-1]
            ix, iy = icon[0] + icon[2] // 2, icon[1] + icon[3] // 2
            x, y = balloon[0] + balloon[2] // 2, balloon[1] + balloon[3] // 2
            # Beside its icon in the tray (bottom right), not in a corner of
            # the screen where the icon was before the tray took it in.
            self.assertLess(abs(x - ix) + abs(y - iy), 300, "balloon %r, icon %r" % (balloon, icon))
            self.display.xdotool("mousemove", str(x), str(y), "click", "1")
            host.wait_console(re.escape('T: clicked "tray \\"one\\""'), timeout=20)


class DialogsTest(HostTestCase):
    window_manager = True

    def drive(self, title, text=None, key="Return"):
        self.assertTrue(self.display.drive_dialog(title, text, (key,)), title + " is still open")

    def test_chosen_paths_arrive_intact(self):
        body = r"""
  // A pause between dialogs, so that no key meant for one reaches the next.
  var pause = function () { return new Promise(function (r) { setTimeout(r, 1000); }); };
  await step("open", w.dialogs.openFile({ title: "E2E Open" }));
  await pause();
  await step("openMany", w.dialogs.openFile({ title: "E2E Many", multiSelect: true, fileTypes: "Text|*.txt|All Files|*.*" }));
  await pause();
  await step("cancelMany", w.dialogs.openFile({ title: "E2E Cancel", multiSelect: true }));
  await pause();
  await step("save", w.dialogs.saveFile({ title: "E2E Save", overwritePrompt: false }));
  await pause();
  await step("folder", w.dialogs.selectFolder({ title: "E2E Folder" }));
"""
        exe = self.build("dialogs", {"index.html": page(body)})
        app = os.path.dirname(exe) + "/"
        for name in ("it's \\x.txt", "it's.txt", "b\\c.txt", "exists.txt"):
            with open(app + name, "w") as f:
                f.write("x")
        os.makedirs(app + "pick it's dir")
        host = self.start(exe)
        self.drive("E2E Open", app + "it's \\x.txt")
        self.drive("E2E Many", '"it\'s.txt" "b\\c.txt"')
        self.drive("E2E Cancel", key="Escape")
        self.drive("E2E Save", app + "exists.txt")
        self.drive("E2E Folder", app + "pick it's dir")
        host.wait_console("T: done", timeout=60)
        got = results(host)
        self.assertEqual(got["open"], app + "it's \\x.txt")
        self.assertEqual(got["openMany"], [app + "it's.txt", app + "b\\c.txt"])
        self.assertEqual(got["cancelMany"], [])
        self.assertEqual(got["save"], app + "exists.txt")
        self.assertEqual(got["folder"], app + "pick it's dir")


if __name__ == "__main__":
    unittest.main()
