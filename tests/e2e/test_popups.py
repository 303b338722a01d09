"""Pop-up windows by PopupAction, files dropped from another X client, and
downloads the browser starts itself.

A pop-up's page logs through the host's debug channel as "popup console:",
so a line tells which window's page wrote it; the main page logs as
"console:" (harness.CONSOLE, POPUP_CONSOLE)."""
import http.server
import json
import os
import re
import socketserver
import subprocess
import threading
import time
import unittest

from harness import CONSOLE, POPUP_CONSOLE, HostTestCase

# The whole page is one link with a new-window target, so a click anywhere
# in the window follows it as a person's click would.
MAIN_PAGE = r"""<!DOCTYPE html><html><head><title>Main Page</title>
<style>html, body { margin: 0; height: 100%%; } a { display: block; position: fixed; inset: 0; }</style>
</head><body><a id="go" href="%(href)s" target="_blank">open</a><script>
window.addEventListener("load", function () { console.log("T: main ready"); });
</script></body></html>
"""

# What the pop-up's page can see and reach, reported line by line.
POPUP_PAGE = r"""<!DOCTYPE html><html><head><title>Popup Page</title></head><body><script>
function report(label, value) { console.log("P: " + label + " " + value); }
report("location", location.href);
report("api", typeof window.web + "," + typeof (window.chrome && window.chrome.webview) + "," +
              typeof window.qt);
report("opener", window.opener === null ? "null" : "a window");
function probe(label, url) {
  return new Promise(function (resolve) {
    var x = new XMLHttpRequest();
    x.open("GET", url);
    x.onload = function () { report(label, x.status + ":" + x.responseText.trim()); resolve(); };
    x.onerror = function () { report(label, "failed"); resolve(); };
    try { x.send(); } catch (e) { report(label, "failed"); resolve(); }
  });
}
window.addEventListener("load", function () {
  var img = document.createElement("img");
  img.onload = function () { report("image", img.naturalWidth + "x" + img.naturalHeight); next(); };
  img.onerror = function () { report("image", "failed"); next(); };
  img.src = "img/logo.png?v=2";
  function next() {
    probe("stored", "data/stored.txt")
      .then(function () { return probe("disk", %(disk_url)s); })
      .then(function () { return probe("main-origin", "app://content/data/stored.txt"); })
      .then(function () { report("done", "yes"); });
  }
});
</script></body></html>
"""

CLOSING_PAGE = r"""<!DOCTYPE html><html><head><title>Closing Page</title></head><body><script>
console.log("P: closing soon, history " + history.length);
setTimeout(function () { console.log("P: closing now, history " + history.length); window.close(); }, 1500);
</script></body></html>
"""

# A 1 x 1 PNG.
PNG = bytes.fromhex(
    "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
    "1f15c4890000000d49444154789c6360f8ffff3f0005fe02fea7d6a4"
    "830000000049454e44ae426082")


def geometry(display, window):
    out = display.xdotool("getwindowgeometry", "--shell", window)
    g = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])


def stable_geometry(display, window, timeout=10):
    """The window's geometry once it has stayed the same for a second."""
    last, since = None, time.time()
    deadline = time.time() + timeout
    while time.time() < deadline:
        now = geometry(display, window)
        if now != last:
            last, since = now, time.time()
        elif time.time() - since >= 1.0:
            break
        time.sleep(0.2)
    return last


class PopupTest(HostTestCase):
    window_manager = True

    def disk_file(self, name):
        """A file beside the program that the store lacks, and its packaged
        address's path: the main window's pages may read it from disk, a
        pop-up's may not."""
        out = os.path.join(self.workdir, name + "-out")
        return os.path.join(out, "disk.txt"), json.dumps(out + "/disk.txt")

    def app(self, name, popup_action, title_type="0", href="popup.html", extra=None):
        disk, disk_url = self.disk_file(name)
        files = {
            "index.html": MAIN_PAGE % {"href": href},
            "popup.html": POPUP_PAGE % {"disk_url": disk_url},
            "closing.html": CLOSING_PAGE,
            "img/logo.png": PNG,
            "data/stored.txt": "from the store",
        }
        settings = {"advanced.popupAction": popup_action, "titleType": title_type,
                    "appTitle": "PopChild", "window.title": "PopMain",
                    "window.width": "800", "window.height": "600"}
        settings.update(extra or {})
        exe = self.build(name, files, settings)
        with open(disk, "w") as f:
            f.write("from the disk")
        return exe

    def open_link(self, host, main_name="^PopMain$"):
        host.wait_console("T: main ready", timeout=60)
        main = self.display.wait_window(main_name)[0]
        self.display.xdotool("windowactivate", "--sync", main)
        x, y, w, h = geometry(self.display, main)
        self.display.xdotool("mousemove", str(x + w // 2), str(y + h // 2))
        time.sleep(0.3)
        self.display.xdotool("click", "1")
        return main

    def popup_reports(self, host):
        host.wait_line(POPUP_CONSOLE + "P: done", timeout=60)
        got = {}
        for line in host.lines:
            m = re.match(POPUP_CONSOLE + r"P: (\S+) (.*)$", line)
            if m:
                got[m.group(1)] = m.group(2)
        return got

    def test_child_window_serves_the_store_without_page_api(self):
        exe = self.app("child", "5")
        host = self.start(exe)
        main = self.open_link(host)
        got = self.popup_reports(host)
        self.assertEqual(got["location"], "app://popup/popup.html")
        self.assertEqual(got["api"], "undefined,undefined,undefined")
        self.assertEqual(got["opener"], "null")
        self.assertEqual(got["image"], "1x1", "img/logo.png?v=2 is the stored img/logo.png")
        self.assertEqual(got["stored"], "200:from the store")
        self.assertEqual(got["disk"], "failed", "pop-ups are served from the store only")
        self.assertEqual(got["main-origin"], "failed", "the main window's origin is out of reach")
        # The main page never loaded the pop-up's page itself.
        self.assertFalse([l for l in host.console() if l.startswith("P: ")])

        # Caption AppTitle (TitleType "0"), while the main window keeps its own.
        popup = self.display.wait_window("^PopChild$")[0]
        self.assertEqual(self.display.xdotool("getwindowname", main), "PopMain")
        # 80 % of the main window, centred on it.
        mx, my, mw, mh = geometry(self.display, main)
        px, py, pw, ph = geometry(self.display, popup)
        self.assertLessEqual(abs(pw - round(mw * 0.8)), 2, (mw, pw))
        self.assertLessEqual(abs(ph - round(mh * 0.8)), 2, (mh, ph))
        self.assertLessEqual(abs((px + pw // 2) - (mx + mw // 2)), 40, ((px, pw), (mx, mw)))
        self.assertLessEqual(abs((py + ph // 2) - (my + mh // 2)), 40, ((py, ph), (my, mh)))
        self.assertEqual(self.sandbox.opened(), [])

        # Closing the program with the pop-up open ends it cleanly: the
        # pop-up's page goes before the profile it lives in.
        self.display.request_close(main)
        self.assertEqual(host.wait_exit(30), 0)
        self.assertFalse([l for l in host.lines if "still not deleted" in l])

    # Each caption style in a test of its own, with a sandbox of its own: the
    # second of two hosts run one after the other in one sandbox has had its
    # pop-up's page stall before its timer fired.
    def test_caption_of_title_type_1_and_closing_from_the_page(self):
        self.check_caption_and_closing_from_the_page("1", "Main Page", "Closing Page")

    def test_caption_of_title_type_2_and_closing_from_the_page(self):
        self.check_caption_and_closing_from_the_page("2", "PopMain : Main Page", "PopMain : Closing Page")

    def check_caption_and_closing_from_the_page(self, title_type, main_caption, caption):
        """TitleType, the main window's caption, the pop-up's caption."""
        exe = self.app("closing" + title_type, "5", title_type=title_type, href="closing.html")
        host = self.start(exe)
        self.open_link(host, "^" + re.escape(main_caption) + "$")
        popup = self.display.wait_window("^" + re.escape(caption) + "$")[0]
        self.assertEqual(self.display.xdotool("getwindowname", popup), caption)
        # The page closes its own window. On a loaded machine its 1.5 s
        # timer has been seen to fire some 20 s after its title was shown:
        # the close is given a minute.
        deadline = time.time() + 60
        while self.display.find_windows("^" + re.escape(caption) + "$") and time.time() < deadline:
            time.sleep(0.2)
        self.assertFalse(self.display.find_windows("^" + re.escape(caption) + "$"),
                         "pop-up still open; the host said:\n" + "\n".join(host.lines[-40:]))
        self.assertTrue(host.running())
        host.stop()

    def test_window_features_give_position_and_size(self):
        page = (r"""<!DOCTYPE html><html><head><title>Main Page</title></head><body><script>
window.addEventListener("load", function () {
  window.open("popup.html", "_blank", "left=120,top=90,width=420,height=310");
  console.log("T: main ready");
});
</script></body></html>""")
        exe = self.build("features", {"index.html": page, "popup.html": POPUP_PAGE % {"disk_url": '"disk.txt"'},
                                      "img/logo.png": PNG, "data/stored.txt": "x"},
                         {"advanced.popupAction": "5", "appTitle": "PopChild", "titleType": "0",
                          "window.title": "PopMain"})
        host = self.start(exe)
        popup = self.display.wait_window("^PopChild$", timeout=60)[0]
        self.popup_reports(host)
        # The window moves to the page's position once its frame is known.
        deadline = time.time() + 10
        while geometry(self.display, popup)[:2] != (120, 90) and time.time() < deadline:
            time.sleep(0.2)
        x, y, w, h = geometry(self.display, popup)
        self.assertEqual((w, h), (420, 310))
        self.assertEqual((x, y), (120, 90))

    def test_other_actions(self):
        cases = [
            # PopupAction, the link, what the system's handler is asked to
            # open (None: nothing). Only web and mail addresses leave the
            # program: a packaged page has no meaning to another program.
            ("1", "https://example.org/page", None),
            ("3", "https://example.org/page", "https://example.org/page"),
            ("4", "https://example.org/page", "https://example.org/page"),
            ("", "mailto:someone@example.org", "mailto:someone@example.org"),
            ("7", "https://example.org/page", "https://example.org/page"),
            ("3", "popup.html", None),
            ("4", "popup.html", None),
        ]
        for number, (action, href, opened) in enumerate(cases):
            with self.subTest(popup_action=action, href=href):
                exe = self.app(f"action{number}", action, href=href)
                host = self.start(exe)
                self.open_link(host)
                host.wait_line(r"New window requested: ", timeout=30)
                if opened:
                    got = self.sandbox.wait_opened(1)
                    self.assertEqual(len(got), 1, got)
                    self.assertIn(opened, got[0])
                else:
                    time.sleep(2)
                    self.assertEqual(self.sandbox.opened(), [])
                time.sleep(1)
                self.assertFalse(self.display.find_windows("^PopChild$"), "no pop-up window")
                self.assertFalse([l for l in host.lines if l.startswith("popup console:")])
                host.stop()
                try:
                    os.remove(self.sandbox.opened_log)
                except FileNotFoundError:
                    pass

    def test_same_browser(self):
        exe = self.app("same", "2")
        host = self.start(exe)
        self.open_link(host)
        # The main browser itself shows the page, with the page API and the
        # main window's serving (the disk file beside the program included).
        host.wait_console(r"P: done yes", timeout=60)
        got = {m.group(1): m.group(2) for m in
               (re.match(r"^P: (\S+) (.*)$", l) for l in host.console()) if m}
        self.assertEqual(got["location"], "app://content/popup.html")
        self.assertEqual(got["api"].split(",")[0], "object")
        self.assertEqual(got["disk"], "200:from the disk")
        self.assertFalse(self.display.find_windows("^PopChild$"))

    def test_popup_opens_a_further_popup(self):
        inner = MAIN_PAGE.replace("Main Page", "Popup One").replace("T: main ready", "P: one ready")
        files = {"index.html": MAIN_PAGE % {"href": "one.html"}, "one.html": inner % {"href": "closing.html"},
                 "closing.html": CLOSING_PAGE}
        exe = self.build("nested", files, {"advanced.popupAction": "5", "appTitle": "PopChild", "titleType": "2",
                                           "window.title": "PopMain"})
        host = self.start(exe)
        self.open_link(host, "^PopMain : Main Page$")
        host.wait_line(POPUP_CONSOLE + "P: one ready", timeout=60)
        one = self.display.wait_window("^PopMain : Popup One$")[0]
        self.display.xdotool("windowactivate", "--sync", one)
        x, y, w, h = geometry(self.display, one)
        self.display.xdotool("mousemove", str(x + w // 2), str(y + h // 2))
        time.sleep(0.3)
        self.display.xdotool("click", "1")
        host.wait_line(r"New window requested in a pop-up: file:///closing\.html", timeout=30)
        self.display.wait_window("^PopMain : Closing Page$", timeout=30)
        # 80 % of the pop-up that opened it.
        two = self.display.wait_window("^PopMain : Closing Page$")[0]
        self.assertLessEqual(abs(geometry(self.display, two)[2] - round(w * 0.8)), 2)


# --------------------------------------------------------------------- drops

DROP_PAGE = r"""<!DOCTYPE html><html><head><title>Drop Target</title>
<style>html, body { margin: 0; height: 100%; }</style></head><body><script>
window.web.events.onFileDrop = function (paths) { console.log("T: onFileDrop " + JSON.stringify(paths)); };
document.addEventListener("dragover", function (e) { e.preventDefault(); });
document.addEventListener("drop", function (e) {
  e.preventDefault();
  var names = [];
  for (var i = 0; i < e.dataTransfer.files.length; i++) names.push(e.dataTransfer.files[i].name);
  console.log("T: page drop " + JSON.stringify(names));
});
window.addEventListener("load", function () { console.log("T: ready"); });
</script></body></html>
"""


class DropTest(HostTestCase):
    window_manager = True

    def drag_source(self):
        path = os.environ.get("BRENNIMAR_DRAG_SOURCE", "")
        if not (path and os.path.exists(path)):
            self.skipTest("BRENNIMAR_DRAG_SOURCE not set")
        return path

    def drop(self, host, files, target_name="^DropApp$", ready="T: ready"):
        source = subprocess.Popen([self.drag_source(), *files], env=self.sandbox.env(self.display),
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            host.wait_line("^" + ready, timeout=60)
            target = self.display.wait_window(target_name)[0]
            src = self.display.wait_window("^E2E Drag Source$")[0]
            self.display.xdotool("windowmove", "--sync", src, "0", "0")
            # The host window settles its placement during its first second.
            tx, ty, tw, th = stable_geometry(self.display, target)
            sx, sy, sw, sh = stable_geometry(self.display, src)
            self.assertFalse(sx + sw > tx and sy + sh > ty, "the windows overlap")
            self.display.xdotool("mousemove", "--sync", str(sx + sw // 2), str(sy + sh // 2))
            self.display.xdotool("mousedown", "1")
            # Small steps, so both clients see the pointer travel.
            steps = 20
            for i in range(1, steps + 1):
                x = sx + sw // 2 + (tx + tw // 2 - sx - sw // 2) * i // steps
                y = sy + sh // 2 + (ty + th // 2 - sy - sh // 2) * i // steps
                self.display.xdotool("mousemove", str(x), str(y))
                time.sleep(0.1)
            # A few moves over the target, so that the page has answered
            # the browser's drag-over before the drop.
            for dx in (6, -6, 6, -6, 0):
                self.display.xdotool("mousemove", str(x + dx), str(y))
                time.sleep(0.3)
            time.sleep(0.5)
            self.display.xdotool("mouseup", "1")
            line = source.stdout.readline()
            self.assertIn("drag finished", line)
        finally:
            source.terminate()
            source.wait(10)
            source.stdout.close()

    def drop_until(self, host, files, pattern=None, ready=CONSOLE[1:] + "T: ready", attempts=3,
                   target_name="^DropApp$", effect=None):
        """Drags the files onto the host until a debug line matches `pattern`
        (or `effect()` answers without raising) and returns the match: a drag
        driven through XTEST now and then loses its drop on a busy machine
        (the source sees it accepted, the target never gets it), and another
        drag tells that apart from a host fault."""
        if effect is None:
            def effect():
                return host.wait_line(pattern, timeout=20)
        for attempt in range(attempts):
            self.drop(host, files, target_name=target_name, ready=ready)
            try:
                return effect()
            except AssertionError:
                if attempt == attempts - 1:
                    raise

    def files(self):
        folder = os.path.join(self.sandbox.root, "to drop")
        os.makedirs(folder)
        paths = [os.path.join(folder, "first file.txt"), os.path.join(folder, 'it\'s "second".txt')]
        for p in paths:
            with open(p, "w") as f:
                f.write("x")
        return paths

    def test_host_takes_the_drop_and_tells_the_page_the_paths(self):
        paths = self.files()
        exe = self.build("drops", {"index.html": DROP_PAGE},
                         {"window.title": "DropApp", "browser.allowExternalDrop": "false"})
        host = self.start(exe)
        m = self.drop_until(host, paths, CONSOLE + r"T: onFileDrop (.*)$")
        self.assertEqual(json.loads(m.group(1)), paths)
        time.sleep(1)
        self.assertFalse([l for l in host.console() if l.startswith("T: page drop")])

    def test_allowed_external_drop_reaches_the_page(self):
        paths = self.files()
        exe = self.build("pagedrops", {"index.html": DROP_PAGE},
                         {"window.title": "DropApp", "browser.allowExternalDrop": "true"})
        host = self.start(exe)
        m = self.drop_until(host, paths, CONSOLE + r"T: page drop (.*)$")
        self.assertEqual(json.loads(m.group(1)), [os.path.basename(p) for p in paths])
        time.sleep(1)
        self.assertFalse([l for l in host.console() if l.startswith("T: onFileDrop")])


    def test_file_dropped_on_a_popup_stays_off_the_disk(self):
        # The browser opens a file dropped on a page that does not take it
        # (here as a further pop-up); nobody's click asked for that window, so
        # it is not opened: the page on disk never runs.
        folder = os.path.join(self.sandbox.root, "disk pages")
        os.makedirs(folder)
        evil = os.path.join(folder, "evil.html")
        with open(evil, "w") as f:
            f.write('<!DOCTYPE html><title>Evil</title><script>console.log("P: evil ran at " + location.href);'
                    '</script>')
        main = (r"""<!DOCTYPE html><html><head><title>DropMain</title></head><body><script>
window.addEventListener("load", function () {
  window.open("target.html", "_blank", "left=500,top=300,width=500,height=400");
});
</script></body></html>""")
        target = ('<!DOCTYPE html><html><head><title>Drop Popup</title></head><body><script>'
                  'console.log("P: target " + location.href);</script></body></html>')
        exe = self.build("popupdrop", {"index.html": main, "target.html": target},
                         {"window.title": "DropMain", "advanced.popupAction": "5", "titleType": "1",
                          "browser.allowExternalDrop": "true"})
        host = self.start(exe)
        opened = re.escape("app://popup" + folder.replace(" ", "%20") + "/evil.html")
        refused = self.drop_until(host, [evil], target_name="^Drop Popup$",
                                  ready=POPUP_CONSOLE[1:] + "P: target app://popup/target.html",
                                  effect=lambda: host.wait_line(r"New window refused", timeout=20))
        self.assertTrue(refused)
        time.sleep(1)
        self.assertFalse(self.display.find_windows(opened))
        self.assertFalse([l for l in host.lines if "evil ran" in l], "\n".join(host.lines[-30:]))


# ----------------------------------------------------------------- downloads

DOWNLOAD_PAGE = r"""<!DOCTYPE html><html><head><title>DownloadApp</title>
<style>html, body { margin: 0; height: 100%%; } a { display: block; position: fixed; inset: 0; }</style>
</head><body><a href="%(href)s" %(attr)s>get it</a><script>
window.addEventListener("load", function () { console.log("T: ready"); });
</script></body></html>
"""


class BrokenDownloadHandler(http.server.BaseHTTPRequestHandler):
    """Promises a large attachment, sends a little of it and hangs up."""

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Disposition", 'attachment; filename="broken.bin"')
        self.send_header("Content-Length", "10000000")
        self.end_headers()
        self.wfile.write(b"x" * 70000)
        self.wfile.flush()
        time.sleep(1.5)
        self.connection.shutdown(2)

    def log_message(self, *args):
        pass


class DownloadTest(HostTestCase):
    window_manager = True
    PAYLOAD = bytes(range(256)) * 64

    def app(self, name, save_as, href="report.pdf", attr='download="report.pdf"'):
        return self.build(name, {"index.html": DOWNLOAD_PAGE % {"href": href, "attr": attr},
                                 "report.pdf": self.PAYLOAD},
                          {"window.title": "DownloadApp", "browser.useSaveAsDownloader": save_as})

    def click(self, host):
        host.wait_console("T: ready", timeout=60)
        main = self.display.wait_window("^DownloadApp$")[0]
        self.display.xdotool("windowactivate", "--sync", main)
        x, y, w, h = geometry(self.display, main)
        self.display.xdotool("mousemove", str(x + w // 2), str(y + h // 2))
        time.sleep(0.3)
        self.display.xdotool("click", "1")

    def answer_dialog(self, text=None, keys=("Return",)):
        self.assertTrue(self.display.drive_dialog("^Save File As$", text, keys), "the dialog is still open")

    def wait_file(self, path, timeout=30):
        deadline = time.time() + timeout
        while not os.path.exists(path) and time.time() < deadline:
            time.sleep(0.2)
        self.assertTrue(os.path.exists(path), path)
        with open(path, "rb") as f:
            return f.read()

    def leftovers(self, folder):
        return [n for n in os.listdir(folder) if n.startswith(".") or n.endswith((".download", ".crdownload"))]

    def test_saved_where_the_dialog_says(self):
        exe = self.app("saveas", "True")
        out = os.path.join(self.sandbox.root, "chosen")
        os.makedirs(out)
        host = self.start(exe)
        self.click(host)
        self.answer_dialog(os.path.join(out, "x.pdf"))
        self.assertEqual(self.wait_file(os.path.join(out, "x.pdf")), self.PAYLOAD)
        host.wait_line(r"Download saved: ", timeout=30)
        self.assertEqual(sorted(os.listdir(out)), ["x.pdf"])

        # The proposed name is the download's: confirming it as it stands
        # saves report.pdf in the dialog's folder (the program's, where it runs).
        self.click(host)
        self.answer_dialog()
        exe_dir = os.path.dirname(exe)
        self.assertEqual(self.wait_file(os.path.join(exe_dir, "report.pdf")), self.PAYLOAD)
        self.assertFalse(os.path.exists(os.path.join(self.sandbox.home, "Downloads", "report.pdf")))

    def test_cancelled_dialog_cancels_the_download(self):
        exe = self.app("cancel", "true")
        host = self.start(exe)
        self.click(host)
        self.answer_dialog(keys=("Escape",))
        host.wait_line(r"Download cancelled: report\.pdf", timeout=30)
        time.sleep(1)
        exe_dir = os.path.dirname(exe)
        self.assertFalse(os.path.exists(os.path.join(exe_dir, "report.pdf")))
        self.assertEqual(self.leftovers(exe_dir), [])
        downloads = os.path.join(self.sandbox.home, "Downloads")
        self.assertFalse(os.path.exists(downloads) and os.listdir(downloads))

    def test_failed_download_leaves_an_existing_file_and_nothing_else(self):
        server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), BrokenDownloadHandler)
        server.daemon_threads = True
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            url = "http://127.0.0.1:%d/broken.bin" % server.server_address[1]
            exe = self.app("broken", "TRUE", href=url, attr="")
            out = os.path.join(self.sandbox.root, "chosen")
            os.makedirs(out)
            target = os.path.join(out, "kept.bin")
            with open(target, "wb") as f:
                f.write(b"old contents")
            host = self.start(exe)
            self.click(host)
            # Replacing the existing file is confirmed in a second question
            # (its "Yes" answers to the letter y).
            self.answer_dialog(target, keys=("Return", "y"))
            host.wait_line(r"Download not completed", timeout=60)
            time.sleep(1)
            with open(target, "rb") as f:
                self.assertEqual(f.read(), b"old contents")
            self.assertEqual(sorted(os.listdir(out)), ["kept.bin"])
        finally:
            server.shutdown()
            server.server_close()

    def test_without_save_as_the_browser_saves_to_its_download_folder(self):
        exe = self.app("plain", "false")
        host = self.start(exe)
        self.click(host)
        downloads = os.path.join(self.sandbox.home, "Downloads")
        self.assertEqual(self.wait_file(os.path.join(downloads, "report.pdf")), self.PAYLOAD)
        self.assertFalse(self.display.find_windows("^Save File As$"))


if __name__ == "__main__":
    unittest.main()
