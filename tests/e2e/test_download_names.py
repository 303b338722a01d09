"""File names of browser downloads: a server's Content-Disposition cannot
put a file outside the folder it is saved in, nor replace a file there, in
the main window and in pop-up windows, with and without Save File As; and a
download cut short by SIGTERM leaves no partial file.

A local server answers each hostile header only when the test opens its
gate, so the downloads arrive one at a time and each effect is waited for
before the next."""
import http.server
import json
import os
import signal
import socketserver
import threading
import time
import unittest

from harness import CONSOLE, POPUP_CONSOLE, HostTestCase

# The main page starts the downloads itself or opens a pop-up that does.
MAIN_PAGE = r"""<!DOCTYPE html><html><head><title>NamesMain</title></head><body><script>
var urls = %(urls)s;
window.addEventListener("load", function () {
  console.log("T: main ready");
  if (%(in_popup)s) { window.open("popup.html", "_blank"); return; }
  urls.forEach(function (u) {
    var f = document.createElement("iframe");
    f.src = u;
    document.body.appendChild(f);
  });
});
</script></body></html>
"""

POPUP_PAGE = r"""<!DOCTYPE html><html><head><title>NamesPopup</title></head><body><script>
var urls = %(urls)s;
console.log("P: popup ready");
urls.forEach(function (u) {
  var f = document.createElement("iframe");
  f.src = u;
  document.body.appendChild(f);
});
</script></body></html>
"""

# What a hostile server names its files, with the plain name each must be
# saved under. The absolute path and the folder of the encoded parents are
# filled in per sandbox (see HOSTILE).
HOSTILE = [
    ("parent", 'attachment; filename="../.bash_aliases"', "bash_aliases"),
    ("autostart", 'attachment; filename="../.config/autostart/x.desktop"', "x.desktop"),
    ("absolute", 'attachment; filename="{absolute}"', "owned.txt"),
    ("encoded", "attachment; filename*=UTF-8''..%2F..%2Fevil", "evil"),
    ("backslashes", 'attachment; filename="..\\\\..\\\\win.bat"', "win.bat"),
    ("existing", 'attachment; filename="existing.txt"', "existing (1).txt"),
]
OLD = b"old contents"


class GatedDownloads(http.server.BaseHTTPRequestHandler):
    """/dl/<i> answers the i-th header of the server's table once its gate is
    open; /stall answers a large attachment, sends part of it and hangs."""

    def do_GET(self):
        try:
            self.answer()
        except OSError:
            pass  # the host cancelled the download

    def answer(self):
        server = self.server
        if self.path == "/stall":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Disposition", 'attachment; filename="stalled.bin"')
            self.send_header("Content-Length", str(50_000_000))
            self.end_headers()
            self.wfile.write(b"s" * 300_000)
            self.wfile.flush()
            server.finished.wait(120)
            return
        index = int(self.path.rsplit("/", 1)[-1])
        if not server.gates[index].wait(120):
            return
        header, body = server.answers[index]
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Disposition", header)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Server:
    def __init__(self, answers):
        self.httpd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), GatedDownloads)
        self.httpd.daemon_threads = True
        self.httpd.answers = answers
        self.httpd.gates = [threading.Event() for _ in answers]
        self.httpd.finished = threading.Event()
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.httpd.server_address[1], path)

    def open(self, index):
        self.httpd.gates[index].set()

    def close(self):
        self.httpd.finished.set()
        for gate in self.httpd.gates:
            gate.set()
        self.httpd.shutdown()
        self.httpd.server_close()


class DownloadNamesTest(HostTestCase):
    window_manager = True

    def setUp(self):
        super().setUp()
        self.downloads = os.path.join(self.sandbox.home, "Downloads")
        # Where an escaping download would land: each folder exists, so a
        # write there would succeed.
        self.absolute = os.path.join(self.sandbox.root, "elsewhere", "owned.txt")
        self.autostart = os.path.join(self.sandbox.home, ".config", "autostart")
        for folder in (self.downloads, os.path.dirname(self.absolute), self.autostart):
            os.makedirs(folder, exist_ok=True)

    def serve(self, answers):
        server = Server(answers)
        self.addCleanup(server.close)
        return server

    def app(self, name, urls, in_popup, save_as):
        return self.build(name, {
            "index.html": MAIN_PAGE % {"urls": json.dumps(urls), "in_popup": json.dumps(in_popup)},
            "popup.html": POPUP_PAGE % {"urls": json.dumps(urls)},
        }, {"window.title": "NamesMain", "advanced.popupAction": "5", "browser.useSaveAsDownloader": save_as})

    def wait_file(self, path, timeout=60):
        deadline = time.time() + timeout
        while not os.path.exists(path) and time.time() < deadline:
            time.sleep(0.2)
        self.assertTrue(os.path.exists(path), path)

    def confirm_dialog(self, host, key):
        """Presses Return in the save dialog until it has gone. The window is
        activated before each press: a pop-up that has just opened may take
        the focus back from the dialog that opened over it."""
        windows = self.display.wait_window("^Save File As$", timeout=60)
        deadline = time.time() + 30
        while windows and time.time() < deadline:
            self.display.xdotool("windowactivate", "--sync", windows[0])
            self.display.xdotool("key", "Return")
            time.sleep(0.7)
            windows = self.display.find_windows("^Save File As$")
        self.assertFalse(windows, key + ": the dialog is still open\n" + "\n".join(host.lines[-20:]))

    def partial_files(self):
        """Every file under the sandbox that a download leaves while it runs."""
        found = []
        for folder, _, files in os.walk(self.sandbox.root):
            for f in files:
                if f.endswith((".download", ".crdownload")) or f.startswith(".org.chromium.") or \
                        (f.startswith(".") and f.endswith(".tmp")):
                    found.append(os.path.join(folder, f))
        return found

    def files_named(self, names, outside):
        """Files of the sandbox with one of `names`, other than in `outside`."""
        found = []
        for folder, _, files in os.walk(self.sandbox.root):
            if os.path.realpath(folder) == os.path.realpath(outside):
                continue
            found += [os.path.join(folder, f) for f in files if f in names]
        return found

    def run_hostile_downloads(self, where, save_as):
        answers = [(header.format(absolute=self.absolute), ("payload of %s\n" % key).encode())
                   for key, header, _ in HOSTILE]
        if save_as:
            # Replacing a file is the person's choice in the dialog.
            answers = answers[:-1]
        server = self.serve(answers)
        exe = self.app("names-%s-%s" % (where, "saveas" if save_as else "plain"),
                       [server.url("/dl/%d" % i) for i in range(len(answers))], where == "popup",
                       "true" if save_as else "false")
        # Save File As opens in the program's folder, so the proposed name
        # is saved there; otherwise the profile's download folder takes it.
        folder = os.path.dirname(exe) if save_as else self.downloads
        existing = os.path.join(self.downloads, "existing.txt")
        with open(existing, "wb") as f:
            f.write(OLD)
        before = set(os.listdir(folder))

        host = self.start(exe)
        host.wait_line(POPUP_CONSOLE + "P: popup ready" if where == "popup" else CONSOLE + "T: main ready",
                       timeout=90)
        for index, (body, (key, _, plain)) in enumerate(zip([a[1] for a in answers], HOSTILE)):
            server.open(index)
            if save_as:
                # The proposed name, confirmed as it stands.
                self.confirm_dialog(host, key)
            # The file gets its name only once it is complete.
            target = os.path.join(folder, plain)
            self.wait_file(target)
            with open(target, "rb") as f:
                self.assertEqual(f.read(), body, key)
        # Nothing else in the folder, no partial file anywhere.
        deadline = time.time() + 20
        while self.partial_files() and time.time() < deadline:
            time.sleep(0.2)
        self.assertEqual(self.partial_files(), [])
        plains = {plain for _, _, plain in HOSTILE[:len(answers)]}
        self.assertEqual(set(os.listdir(folder)) - before, plains)

        # Nothing written where the names pointed, nor under any of the
        # names anywhere else.
        with open(existing, "rb") as f:
            self.assertEqual(f.read(), OLD)
        self.assertFalse(os.path.lexists(os.path.join(self.sandbox.home, ".bash_aliases")))
        self.assertEqual(os.listdir(self.autostart), [])
        self.assertFalse(os.path.lexists(self.absolute))
        hostile_names = {".bash_aliases", "x.desktop", "owned.txt", "evil", "win.bat", "..\\..\\win.bat"} | plains
        self.assertEqual(self.files_named(hostile_names, folder), [])
        if save_as:
            self.assertEqual(os.listdir(self.downloads), ["existing.txt"])

    def test_hostile_names_stay_in_the_folder(self):
        for where in ("main", "popup"):
            for save_as in (False, True):
                with self.subTest(where=where, save_as=save_as):
                    try:
                        self.run_hostile_downloads(where, save_as)
                    finally:
                        for h in self.hosts:
                            h.stop()
                        self.hosts = []
                        for path in self.files_named({p for _, _, p in HOSTILE}, "/nonexistent"):
                            os.remove(path)

    def test_sigterm_leaves_no_partial_file(self):
        # A download stalled midway: waiting in its dialog, or being written
        # to the download folder.
        for save_as in (True, False):
            with self.subTest(save_as=save_as):
                server = self.serve([])
                exe = self.app("stall-%s" % save_as, [server.url("/stall")], False, "true" if save_as else "false")
                host = self.start(exe)
                try:
                    host.wait_console("T: main ready", timeout=90)
                    if save_as:
                        self.display.wait_window("^Save File As$", timeout=60)
                    # The engine has begun to write what arrived.
                    deadline = time.time() + 60
                    while not self.partial_files() and time.time() < deadline:
                        time.sleep(0.1)
                    self.assertTrue(self.partial_files(), "no partial file while the download runs")
                    os.kill(host.proc.pid, signal.SIGTERM)
                    host.wait_exit(30)
                    self.assertEqual(self.partial_files(), [], "\n".join(host.lines[-30:]))
                    self.assertEqual(os.listdir(self.downloads), [])
                    self.assertFalse([n for n in os.listdir(os.path.dirname(exe)) if n.startswith(".")])
                finally:
                    host.stop()
                    self.hosts = []
                    server.close()
                    for path in self.partial_files():
                        os.remove(path)


if __name__ == "__main__":
    unittest.main()
