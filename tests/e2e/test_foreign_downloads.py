"""Downloads started by a page that is not the application's own: each asks
where to save it, a page that starts many without a click is asked about
once, a close request closes the window while a save dialog is open, and a
partial file does not outlive a program that was killed.

A local server stands in for the internet: its page runs in a frame of the
application's page and starts the downloads itself (no click); /endless
sends a body that never ends."""
import http.server
import os
import signal
import socketserver
import threading
import time
import unittest

from harness import CONSOLE, HostTestCase

APP_PAGE = r"""<!DOCTYPE html><html><head><title>ForeignMain</title></head><body><script>
window.addEventListener("load", function () {
  var own = %(own)s;
  if (own) {
    var a = document.createElement("a");
    a.href = own;
    document.body.appendChild(a);
    a.click();
  } else {
    var f = document.createElement("iframe");
    f.src = %(frame)s;
    document.body.appendChild(f);
  }
  console.log("T: main ready");
});
</script></body></html>
"""

# The remote page: `count` downloads of `path`, `gap` ms apart, each by a
# link with a download attribute clicked from script.
REMOTE_PAGE = r"""<!DOCTYPE html><html><body><script>
var q = new URLSearchParams(location.search), n = +q.get("count"), i = 0;
function next() {
  if (i >= n) return;
  var a = document.createElement("a");
  a.href = q.get("path") + (q.get("path").indexOf("?") < 0 ? "?" : "&") + "i=" + i++;
  a.download = "";
  document.body.appendChild(a);
  a.click();
  setTimeout(next, +q.get("gap"));
}
next();
</script></body></html>
"""


class Remote(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        try:
            self.answer()
        except OSError:
            pass  # the host cancelled the download

    def answer(self):
        path = self.path.split("?", 1)[0]
        if path == "/page.html":
            body = REMOTE_PAGE.encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        with self.server.lock:
            self.server.hits[path] = self.server.hits.get(path, 0) + 1
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if path == "/endless":
            self.send_header("Content-Disposition", 'attachment; filename="endless.bin"')
            self.end_headers()
            chunk = b"e" * 65536
            while not self.server.finished.is_set():
                self.wfile.write(chunk)
            return
        body = b"payload\n"
        self.send_header("Content-Disposition", 'attachment; filename="file.bin"')
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class ForeignDownloadsTest(HostTestCase):
    window_manager = True

    def setUp(self):
        super().setUp()
        self.downloads = os.path.join(self.sandbox.home, "Downloads")
        self.chosen = os.path.join(self.sandbox.root, "chosen")
        for folder in (self.downloads, self.chosen):
            os.makedirs(folder, exist_ok=True)
        self.httpd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Remote)
        self.httpd.daemon_threads = True
        self.httpd.hits = {}
        self.httpd.lock = threading.Lock()
        self.httpd.finished = threading.Event()
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.addCleanup(self.stop_server)

    def stop_server(self):
        self.httpd.finished.set()
        self.httpd.shutdown()
        self.httpd.server_close()

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.httpd.server_address[1], path)

    def hits(self, path):
        with self.httpd.lock:
            return self.httpd.hits.get(path, 0)

    def app(self, name, own=None, path="/file.bin", count=1, gap=150):
        import json
        frame = self.url("/page.html?path=%s&count=%d&gap=%d" % (path, count, gap))
        return self.build(name, {"index.html": APP_PAGE % {"own": json.dumps(own and self.url(own)),
                                                           "frame": json.dumps(frame)}},
                          {"window.title": "ForeignMain", "browser.useSaveAsDownloader": "false"})

    def saved_files(self):
        """Every file of the sandbox a download wrote, partial ones included."""
        found = []
        for folder, _, files in os.walk(self.sandbox.root):
            for f in files:
                # The saved names, the temporary ones beside a chosen file
                # (".kept.bin.<hex>.tmp") and the engine's nameless ones.
                if f.startswith(("file", "endless", ".kept.", ".endless.", ".org.chromium.")):
                    found.append(os.path.join(folder, f))
        return found

    def wait_for(self, check, what, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if check():
                return
            time.sleep(0.2)
        self.fail(what)

    def partials(self):
        return [p for p in self.saved_files() if not p.endswith(("file.bin", "endless.bin")) or
                p.endswith(".download")]

    # Each case: the application, then what is done and checked.
    def case_remote_asks_where(self, host):
        target = os.path.join(self.chosen, "kept.bin")
        self.assertTrue(self.display.drive_dialog("^Save File As$", text=target), "\n".join(host.lines[-20:]))
        self.wait_for(lambda: os.path.exists(target), "not saved where chosen")
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"payload\n")
        self.assertEqual(os.listdir(self.downloads), [])

    def case_own_unchanged(self, host):
        target = os.path.join(self.downloads, "file.bin")
        self.wait_for(lambda: os.path.exists(target), "the application's own download was not saved")
        self.assertEqual(self.display.find_windows("^Save File As$"), [])

    def case_many_blocked(self, host):
        # The first download asks where: cancelled. The next ones without a
        # click ask once about multiple files: blocked.
        self.display.press_until_gone("^Save File As$", "Escape", timeout=60)
        self.display.press_until_gone("^Download multiple files$", "Escape", timeout=60)
        # The page goes on to its 60th download: no further question.
        questions = 0
        deadline = time.time() + 60
        while self.hits("/file.bin") < 60 and time.time() < deadline:
            if self.display.find_windows("^(Save File As|Download multiple files)$"):
                questions += 1
            time.sleep(0.2)
        self.assertEqual(self.hits("/file.bin"), 60)
        time.sleep(1)
        self.assertEqual(questions, 0)
        self.assertEqual(self.display.find_windows("^(Save File As|Download multiple files)$"), [])
        self.assertEqual(self.saved_files(), [])

    def case_close_with_dialog_open(self, host):
        self.display.wait_window("^Save File As$", timeout=60)
        main = self.display.wait_window("^ForeignMain$")[0]
        self.display.request_close(main)
        host.wait_exit(30)
        self.assertFalse(host.running())

    def kill_and_restart(self, exe, host, partial_check):
        self.wait_for(partial_check, "no partial file grew", timeout=60)
        left = self.partials()
        self.assertTrue(left)
        os.kill(host.proc.pid, signal.SIGKILL)
        host.wait_exit(30)
        self.assertTrue(all(os.path.exists(p) for p in left), "the kill removed them already")
        again = self.start(exe)
        again.wait_console("T: main ready", timeout=90)
        self.wait_for(lambda: not any(os.path.exists(p) for p in left), "partial files outlived the kill: %s" % left)

    def big_partial(self):
        return any(os.path.getsize(p) > 1_000_000 for p in self.partials() if os.path.exists(p))

    def case_kill_remote_endless(self, host):
        target = os.path.join(self.chosen, "endless.bin")
        self.assertTrue(self.display.drive_dialog("^Save File As$", text=target))
        self.kill_and_restart(host.exe, host, self.big_partial)
        self.assertFalse(os.path.exists(target))

    def case_kill_dialog_open(self, host):
        # The body is being written to the engine's nameless file meanwhile.
        self.display.wait_window("^Save File As$", timeout=60)
        self.kill_and_restart(host.exe, host, self.big_partial)

    def case_kill_own_endless(self, host):
        self.kill_and_restart(host.exe, host, self.big_partial)

    def test_foreign_downloads(self):
        cases = [
            ("remote download asks where", dict(), self.case_remote_asks_where),
            ("own download unchanged", dict(own="/file.bin"), self.case_own_unchanged),
            ("60 downloads without a click, Block", dict(count=60, gap=150), self.case_many_blocked),
            ("close with the save dialog open", dict(), self.case_close_with_dialog_open),
            ("kill during a remote endless download", dict(path="/endless"), self.case_kill_remote_endless),
            ("kill with the dialog of an endless one open", dict(path="/endless"), self.case_kill_dialog_open),
            ("kill during an own endless download", dict(own="/endless"), self.case_kill_own_endless),
        ]
        for index, (name, options, run) in enumerate(cases):
            with self.subTest(name):
                self.httpd.hits = {}
                exe = self.app("foreign-%d" % index, **options)
                host = self.start(exe)
                host.exe = exe
                try:
                    host.wait_console("T: main ready", timeout=90)
                    run(host)
                finally:
                    for h in self.hosts:
                        h.stop()
                    self.hosts = []
                    for path in self.saved_files():
                        os.remove(path)


if __name__ == "__main__":
    unittest.main()
