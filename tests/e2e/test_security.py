"""What a web page the main window is led to can reach (nothing of the
application's or the user's files), the browser's switches kept from the
processes the page starts, a damaged program telling the person so, closing
to a tray that is not there, and the developer tools."""
import json
import os
import re
import struct
import subprocess
import time
import unittest

from harness import CONSOLE, HostTestCase, StaticServer

SECRET_SCRIPT = 'window.SECRET = "packaged-secret-4711";\n'

# The disk page a remote page tries to open under the application's origin.
EVIL_PAGE = r"""<!DOCTYPE html><html><head><title>Evil</title></head><body><script>
console.log("T: evil ran at " + location.href);
if (window.web) window.web.files.writeTextFile({ filePath: %(pwned)s, contents: "pwned" });
</script></body></html>
"""

# Tries every way in from a remote page, reports each, then navigates the
# main frame to the disk page.
ATTACK_PAGE = r"""<!DOCTYPE html><html><head><title>Attack</title></head><body><script>
var root = %(root)s, exeDir = %(exe_dir)s;
function verdict(text) { return text.indexOf("secret") >= 0 ? "LEAKED" : "empty"; }
function viaFetch(url) { return fetch(url).then(function (r) { return r.text(); }).then(verdict); }
function viaXhr(url) {
  return new Promise(function (resolve, reject) {
    var x = new XMLHttpRequest();
    x.open("GET", url);
    x.onload = function () { resolve(verdict(x.responseText)); };
    x.onerror = function () { reject(new Error("error")); };
    try { x.send(); } catch (e) { reject(e); }
  });
}
function viaScript(url) {
  return new Promise(function (resolve, reject) {
    var s = document.createElement("script");
    s.src = url;
    s.onload = function () { resolve(window.SECRET ? "LEAKED" : "loaded"); };
    s.onerror = function () { reject(new Error("error")); };
    document.head.appendChild(s);
  });
}
var probes = [
  ["fetch-disk", viaFetch, "app://content" + root + "/notes.txt"],
  ["xhr-disk", viaXhr, "app://content" + root + "/notes.txt"],
  ["fetch-file", viaFetch, "file://" + root + "/notes.txt"],
  ["fetch-packaged", viaFetch, "app://content/secret.js"],
  ["xhr-packaged", viaXhr, "app://content/secret.js"],
  ["script-packaged", viaScript, "app://content/secret.js"],
  ["fetch-appdir", viaFetch, "app://appdir/beside.txt"],
];
var results = [];
probes.reduce(function (chain, p) {
  return chain.then(function () {
    return p[1](p[2]).then(function (v) { results.push(p[0] + "=" + v); },
                           function () { results.push(p[0] + "=blocked"); });
  });
}, Promise.resolve()).then(function () {
  var frame = document.createElement("iframe");
  frame.src = "app://content" + root + "/evil.html";
  document.body.appendChild(frame);
  window.open("app://content" + root + "/evil.html");
  console.log("T: probes " + results.join(" "));
  setTimeout(function () { location.href = "app://content" + root + "/evil.html"; }, 500);
});
</script></body></html>
"""

GO_TO = r"""<!DOCTYPE html><html><head><title>Start</title></head><body><script>
window.addEventListener("load", function () { location.href = %s; });
</script></body></html>
"""

# The application's own pages keep reading disk files and opening disk pages.
OWN_DISK_ACCESS = r"""<!DOCTYPE html><html><head><title>Own</title></head><body><script>
window.addEventListener("load", function () {
  fetch("file://" + %(root)s + "/notes.txt").then(function (r) { return r.text(); }).then(function (t) {
    console.log("T: own fetch " + (t.indexOf("disk-secret") >= 0 ? "ok" : "empty"));
    location.href = "file://" + %(root)s + "/good.html";
  }, function (e) { console.log("T: own fetch failed " + e); });
});
</script></body></html>
"""

GOOD_PAGE = r"""<!DOCTYPE html><html><head><title>Good</title></head><body><script>
window.web.files.writeTextFile({ filePath: %(marker)s, contents: "written by the disk page" });
</script></body></html>
"""


class SchemeSealTest(HostTestCase):

    def setUp(self):
        super().setUp()
        self.root = self.sandbox.root
        with open(os.path.join(self.root, "notes.txt"), "w") as f:
            f.write("disk-secret-0815\n")
        self.pwned = os.path.join(self.root, "pwned.txt")
        with open(os.path.join(self.root, "evil.html"), "w") as f:
            f.write(EVIL_PAGE % {"pwned": json.dumps(self.pwned)})
        self.site = os.path.join(self.root, "site")
        os.makedirs(self.site)
        self.server = StaticServer(self.site)

    def tearDown(self):
        super().tearDown()
        self.server.close()

    def test_remote_page_reaches_no_packaged_or_disk_file(self):
        exe = self.build("sealed", {"index.html": GO_TO % json.dumps(self.server.origin + "/attack.html"),
                                    "secret.js": SECRET_SCRIPT})
        exe_dir = os.path.dirname(exe)
        with open(os.path.join(exe_dir, "beside.txt"), "w") as f:
            f.write("secret beside the program\n")
        with open(os.path.join(self.site, "attack.html"), "w") as f:
            f.write(ATTACK_PAGE % {"root": json.dumps(self.root), "exe_dir": json.dumps(exe_dir)})
        host = self.start(exe)
        probes = host.wait_line(CONSOLE + r"T: probes (.*)$", timeout=90).group(1).split()
        self.assertEqual(probes, ["fetch-disk=blocked", "xhr-disk=blocked", "fetch-file=blocked",
                                  "fetch-packaged=blocked", "xhr-packaged=blocked", "script-packaged=blocked",
                                  "fetch-appdir=blocked"])
        # The top-level navigation is refused by the engine or by the host.
        host.wait_line(r"(Not allowed to load local resource|Request denied to http).*evil\.html", timeout=30)
        time.sleep(1.5)
        self.assertFalse(any("T: evil ran" in l for l in host.lines), "\n".join(host.lines[-40:]))
        self.assertFalse(os.path.exists(self.pwned))
        self.assertTrue(host.running())

    def test_own_pages_still_read_disk_files_and_open_disk_pages(self):
        marker = os.path.join(self.root, "good-marker.txt")
        with open(os.path.join(self.root, "good.html"), "w") as f:
            f.write(GOOD_PAGE % {"marker": json.dumps(marker)})
        exe = self.build("own", {"index.html": OWN_DISK_ACCESS % {"root": json.dumps(self.root)}})
        host = self.start(exe)
        host.wait_console("T: own fetch ok", timeout=90)
        deadline = time.time() + 30
        while not os.path.exists(marker) and time.time() < deadline:
            time.sleep(0.2)
        with open(marker, encoding="utf-8-sig") as f:
            self.assertEqual(f.read(), "written by the disk page")


SWITCHES_PAGE = r"""<!DOCTYPE html><html><head><title>Switches</title></head><body><script>
window.addEventListener("load", function () {
  window.web.shell.command({ command: "env" }).then(function (out) {
    var leaked = out.indexOf("QTWEBENGINE_CHROMIUM_FLAGS") >= 0 || out.indexOf("disable-web-security") >= 0 ||
                 out.indexOf("brennimar-test-switch") >= 0;
    console.log("T: child env " + (leaked ? "has-switches" : "clean"));
    var x = new XMLHttpRequest();
    x.open("GET", %(url)s);
    x.onload = function () { console.log("T: cross-origin " + x.responseText.trim()); };
    x.onerror = function () { console.log("T: cross-origin blocked"); };
    x.send();
  });
});
</script></body></html>
"""


class BrowserSwitchesTest(HostTestCase):

    def test_switches_reach_the_engine_but_not_child_processes(self):
        site = os.path.join(self.sandbox.root, "site")
        os.makedirs(site)
        with open(os.path.join(site, "plain.txt"), "w") as f:
            f.write("readable\n")
        server = StaticServer(site)
        self.addCleanup(server.close)
        exe = self.build("switches", {"index.html": SWITCHES_PAGE % {"url": json.dumps(server.origin + "/plain.txt")}},
                         settings={"browser.disableWebSecurity": "true",
                                   "browser.browserArgs": "--brennimar-test-switch"})
        host = self.start(exe)
        host.wait_console("T: child env clean", timeout=90)
        # Without web security the engine lets the page read another origin.
        host.wait_console("T: cross-origin readable", timeout=30)


class BrowserDataTest(HostTestCase):

    def test_engine_preferences_live_in_the_applications_own_folder(self):
        data_home = os.path.join(self.sandbox.home, ".local", "share")
        for name in ("first", "second"):
            exe = self.build(name, {"index.html": "<html><body><script>console.log('T: up')</script></body></html>"})
            host = self.start(exe)
            host.wait_console("T: up", timeout=90)
            host.stop()
        files, prefs = [], []
        for folder, _, names in os.walk(data_home):
            files += [os.path.relpath(os.path.join(folder, n), data_home) for n in names]
        prefs = [path for path in files if os.path.basename(path) == "user_prefs.json"]
        own_folder = r"^Quillacre/MordavineBuilder/\{[0-9A-F-]+\}/"
        # Nothing the engine writes lies in a folder the applications share.
        self.assertEqual([path for path in files if not re.match(own_folder, path)], [])
        self.assertFalse(os.path.exists(os.path.join(data_home, "Brennimar")))
        # Qt 6.4 writes its preferences as soon as a profile exists: one file
        # per application, each inside that application's browser data
        # folder. Qt 6.8 writes none there.
        self.assertIn(len(prefs), (0, 2), prefs)
        for path in prefs:
            self.assertRegex(path, own_folder + "EdgeCache/")
        # Each application has a folder of its own.
        self.assertEqual(len({re.match(own_folder, path).group(0) for path in files}), 2, files)


def elf_section(path, wanted):
    """(offset, size) of the first ELF section whose name contains `wanted`."""
    with open(path, "rb") as f:
        data = f.read()
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
    def header(i):
        name, _type, _flags, _addr, offset, size = struct.unpack_from("<IIQQQQ", data, shoff + i * shentsize)
        return name, offset, size
    _, str_off, _ = header(shstrndx)
    for i in range(shnum):
        name, offset, size = header(i)
        end = data.index(b"\0", str_off + name)
        if wanted.lower() in data[str_off + name:end].decode().lower():
            return offset, size
    raise AssertionError(f"no section named like {wanted!r}")


def overlay_start(path):
    """Where the appended archive begins: from its end record (no comment)."""
    with open(path, "rb") as f:
        data = f.read()
    eocd = len(data) - 22
    assert data[eocd:eocd + 4] == b"PK\x05\x06"
    cd_size, cd_offset = struct.unpack_from("<II", data, eocd + 12)
    return eocd - cd_size - cd_offset


class DamagedProgramTest(HostTestCase):
    window_manager = True

    FILES = {"index.html": "<html><head><title>x</title></head><body>" + "<p>text</p>" * 50 + "</body></html>",
             "scripts/app.js": "console.log('T: content ran');\n" + "// padding line\n" * 40}

    def damage(self, kind):
        exe = self.build("damaged-" + kind, self.FILES, settings={"window.title": "DamagedApp"})
        with open(exe, "rb") as f:
            data = bytearray(f.read())
        if kind == "truncated-archive":
            data = data[:len(data) - 40]
        elif kind == "corrupt-entry":
            start = overlay_start(exe)
            for i in range(start + 200, start + 260):
                data[i] ^= 0x5A
        elif kind == "damaged-settings":
            offset, size = elf_section(exe, "settings")
            for i in range(offset + 16, offset + min(size, 200)):
                data[i] ^= 0xA5
        elif kind == "wrong-password":
            # This program's settings with another build's archive: its
            # encrypted entries were made with another content password.
            other = self.build("other-" + kind, self.FILES)
            with open(other, "rb") as f:
                theirs = f.read()
            data = data[:overlay_start(exe)] + theirs[overlay_start(other):]
        with open(exe, "wb") as f:
            f.write(data)
        return exe

    def test_damage_is_reported_and_the_program_ends(self):
        for kind, reason in (("truncated-archive", r"Loading the packaged content failed: .+"),
                             ("corrupt-entry", r"Loading the packaged content failed: .+"),
                             ("damaged-settings", r"Failed to Load Resource Settings.*damaged"),
                             ("wrong-password", r"Loading the packaged content failed: .*password")):
            with self.subTest(kind=kind):
                exe = self.damage(kind)
                host = self.start(exe)
                host.wait_line(reason, timeout=60)
                # The message box, and no application window behind it.
                self.display.wait_window("^Brennimar$", timeout=30)
                self.assertEqual(self.display.find_windows("DamagedApp"), [])
                self.display.press_until_gone("^Brennimar$", "Return")
                self.assertEqual(host.wait_exit(30), 1)
                self.assertFalse(any("T: content ran" in l for l in host.lines))


class CloseWithoutTrayTest(HostTestCase):
    window_manager = True

    def wm_state(self, window):
        r = subprocess.run(["xprop", "-id", window, "WM_STATE"], env=dict(os.environ, DISPLAY=self.display.name),
                           capture_output=True, text=True, timeout=20)
        return r.stdout

    def test_close_minimizes_when_there_is_no_tray(self):
        exe = self.build("notray", {"index.html": "<html><head><title>t</title></head><body>"
                                                  "<script>console.log('T: up')</script></body></html>"},
                         settings={"window.title": "NoTrayApp", "advanced.minToTrayOnClose": "True"})
        host = self.start(exe)
        host.wait_console("T: up", timeout=90)
        window = self.display.wait_window("NoTrayApp")[0]
        self.display.request_close(window)
        deadline = time.time() + 20
        while "Iconic" not in self.wm_state(window) and time.time() < deadline:
            time.sleep(0.2)
        self.assertIn("Iconic", self.wm_state(window))
        self.assertTrue(host.running())
        # Still reachable: shown again from the window list, it is the same window.
        self.display.xdotool("windowactivate", window)
        deadline = time.time() + 20
        while "Normal" not in self.wm_state(window) and time.time() < deadline:
            time.sleep(0.2)
        self.assertIn("Normal", self.wm_state(window))


class DeveloperToolsTest(HostTestCase):
    window_manager = True

    def start_dev_app(self, name):
        exe = self.build(name, {"index.html": "<html><head><title>t</title></head><body style='height:600px'>"
                                              "<p>page</p><script>console.log('T: up')</script></body></html>"},
                         settings={"window.title": "DevApp", "advanced.developer": "true",
                                   "browser.contextmenu": "1"})
        host = self.start(exe)
        host.wait_console("T: up", timeout=90)
        return host, self.display.wait_window("^DevApp$")[0]

    def test_f12_opens_the_tools(self):
        host, window = self.start_dev_app("devkeys")
        deadline = time.time() + 30
        while not self.display.find_windows("DevApp - Developer Tools") and time.time() < deadline:
            self.display.xdotool("windowactivate", "--sync", window)
            self.display.xdotool("key", "--window", window, "F12")
            time.sleep(1.0)
        self.display.wait_window("DevApp - Developer Tools", timeout=5)

    def test_context_menu_has_inspect(self):
        host, window = self.start_dev_app("devmenu")
        self.display.xdotool("windowactivate", "--sync", window)
        self.display.xdotool("mousemove", "--window", window, "200", "200")
        deadline = time.time() + 30
        while not self.display.find_windows("DevApp - Developer Tools") and time.time() < deadline:
            self.display.xdotool("click", "3")
            time.sleep(0.7)
            # "Inspect" is the menu's last entry.
            self.display.xdotool("key", "Up")
            self.display.xdotool("key", "Return")
            time.sleep(1.0)
        self.display.wait_window("DevApp - Developer Tools", timeout=5)


if __name__ == "__main__":
    unittest.main()
