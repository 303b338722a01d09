"""Downloads run away from the window: against a server that sends one byte
every half second, the page's other calls are answered while
downloadFromUrl, fetchToBase64 and downloadBatch run, and each still ends
with the right bytes and its progress calls; closing the window during a
download ends the program at once and leaves nothing at the target."""
import base64
import http.server
import os
import socketserver
import threading
import time

from harness import LOGGING, HostTestCase, console_results

PAUSE = 0.5  # seconds between two bytes

def page(body):
    return ("<!DOCTYPE html><html><head><title>Worker</title></head><body><script>" + LOGGING +
            'window.addEventListener("load", async function () { var w = window.web;\n' + body +
            '\nconsole.log("T: done"); });</script></body></html>')


def results(host):
    return console_results(host)


def payload(tag, size):
    return bytes((i * 37 + ord(tag[0])) % 256 for i in range(size))


class TrickleServer:
    """An HTTP server on 127.0.0.1: /<size>/<tag> answers `size` bytes, one
    every PAUSE seconds, and counts what it has sent for each tag. Every
    answer ends by itself, or when the client goes."""

    def __init__(self):
        self.sent = {}
        self.lock = threading.Lock()
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                _, size, tag = self.path.split("/")
                body = payload(tag, int(size))
                self.send_response(200)
                self.send_header("Content-Type", "application/x-trickle")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                try:
                    for i in range(len(body)):
                        self.wfile.write(body[i:i + 1])
                        self.wfile.flush()
                        with outer.lock:
                            outer.sent[tag] = i + 1
                        time.sleep(PAUSE)
                except (BrokenPipeError, ConnectionResetError):
                    pass

        self.httpd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.origin = f"http://127.0.0.1:{self.httpd.server_address[1]}"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def sent_of(self, tag):
        with self.lock:
            return self.sent.get(tag, 0)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class DownloadWorkerTest(HostTestCase):

    def setUp(self):
        super().setUp()
        self.server = TrickleServer()

    def tearDown(self):
        self.server.close()
        super().tearDown()

    def test_window_answers_while_transfers_run(self):
        body = r"""
  var app = await w.directory.getAppExeDir();
  // Starts the transfer, then asks for something quick: its answer must
  // come before the transfer's.
  async function whileRunning(label, start) {
    var order = [];
    var started = Date.now();
    var transfer = start().then(function (r) { order.push(label); return r; },
                                function (e) { order.push(label); throw e; });
    var quick = await w.directory.getAppExeDir();
    order.push("quick");
    log(label + "QuickMs", Date.now() - started);
    log(label + "Quick", quick === app);
    await step(label, transfer);
    log(label + "Ms", Date.now() - started);
    log(label + "Order", order);
  }
  await whileRunning("dl", function () {
    return w.files.downloadFromUrl({ url: "ORIGIN/8/a", filePath: app + "dl/a.bin" }); });
  await whileRunning("fetch", function () { return w.files.fetchToBase64({ url: "ORIGIN/6/b" }); });
  var progress = [];
  await whileRunning("batch", function () {
    return w.files.downloadBatch({
      downloads: [{ url: "ORIGIN/4/c", filePath: app + "batch/c.bin" }, { url: "ORIGIN/404" },
                  { url: "ORIGIN/4/d", filePath: app + "batch/d.bin" }],
      onProgress: function (done, total, current) { progress.push([done, total, current.filename, current.success]); } });
  });
  log("progress", progress);
""".replace("ORIGIN", self.server.origin)
        exe = self.build("worker", {"index.html": page(body)})
        app = os.path.dirname(exe) + "/"
        host = self.start(exe)
        host.wait_console("T: done", timeout=120)
        got = results(host)

        # The pauses each transfer spent waiting for its bytes.
        for label, pauses in (("dl", 7), ("fetch", 5), ("batch", 6)):
            with self.subTest(label):
                self.assertEqual(got[label + "Order"], ["quick", label])
                self.assertTrue(got[label + "Quick"])
                self.assertGreaterEqual(got[label + "Ms"], pauses * PAUSE * 1000 * 0.9)
                # The quick answer did not wait for the bytes still to come.
                self.assertLess(got[label + "QuickMs"], got[label + "Ms"] - 2 * PAUSE * 1000)

        self.assertEqual(got["dl"], {"success": True, "filePath": app + "dl/a.bin", "size": 8,
                                     "contentType": "application/x-trickle"})
        with open(app + "dl/a.bin", "rb") as f:
            self.assertEqual(f.read(), payload("a", 8))
        self.assertEqual(got["fetch"], base64.b64encode(payload("b", 6)).decode())
        self.assertEqual(got["batch"], [
            {"success": True, "filePath": app + "batch/c.bin", "size": 4, "contentType": "application/x-trickle"},
            {"success": False, "filePath": "", "error": "Missing url or filePath"},
            {"success": True, "filePath": app + "batch/d.bin", "size": 4, "contentType": "application/x-trickle"},
        ])
        self.assertEqual(got["progress"], [[1, 3, "c.bin", True], [2, 3, "d.bin", True]])
        for name in ("c", "d"):
            with open(app + f"batch/{name}.bin", "rb") as f:
                self.assertEqual(f.read(), payload(name, 4))
        self.assertEqual(sorted(os.listdir(app + "batch")), ["c.bin", "d.bin"])

    def test_closing_the_window_stops_a_download(self):
        # 400 bytes would take 200 s; the server stops by itself after that.
        body = r"""
  var app = await w.directory.getAppExeDir();
  await step("dl", w.files.downloadFromUrl({ url: "ORIGIN/400/close", filePath: app + "dl/big.bin", timeout: 300000 }));
""".replace("ORIGIN", self.server.origin)
        exe = self.build("closing", {"index.html": page(body)}, {"window.title": "Worker"})
        folder = os.path.join(os.path.dirname(exe), "dl")
        host = self.start(exe)
        deadline = time.time() + 60
        while not (self.server.sent_of("close") >= 2 and os.path.isdir(folder) and os.listdir(folder)):
            self.assertLess(time.time(), deadline, "the download did not start")
            time.sleep(0.1)
        # Only its hidden temporary file is there while it runs.
        self.assertTrue(all(name.startswith(".") for name in os.listdir(folder)), os.listdir(folder))

        window = self.display.wait_window("^Worker$", timeout=30, only_visible=False)[0]
        started = time.time()
        self.display.request_close(window)
        self.assertEqual(host.wait_exit(30), 0)
        self.assertLess(time.time() - started, 15, "closing waited for the download")
        self.assertLess(self.server.sent_of("close"), 60)
        self.assertEqual(os.listdir(folder), [], "the stopped download left a file")
        self.assertNotIn("T: dl", "\n".join(host.console()))
