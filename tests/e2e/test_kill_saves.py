"""Saves cut short by SIGKILL: the packaged host killed while it writes the
variables file, the registry-style store, an extracted file, a download and
the per-user values on close, and brennimar-pack killed while it writes its
output. Each target must then hold either its old or its new content, never
a part of it, and what a killed save left behind must be gone after the
next save of the same target."""
import hashlib
import http.server
import json
import os
import re
import shutil
import signal
import socketserver
import sqlite3
import subprocess
import tempfile
import threading
import time
import unittest
import uuid
import zipfile

from harness import HOST, PACK, HostTestCase

UNIT = "0123456789abcdef"

PAGE = r"""<!DOCTYPE html><html><head><title>Kill</title></head><body><script>
var UNIT = "0123456789abcdef";
function payload(tag, units) { return tag + ":" + UNIT.repeat(units) + ":end"; }
window.addEventListener("load", async function () {
  var w = window.web;
  // mode.txt: KIND loop|once [ARGUMENT]
  var mode = (await w.files.readTextFile({ filePath: "mode.txt" })).trim().split(" ");
  var kind = mode[0], once = mode[1] === "once", arg = mode[2] || "";
  try {
    if (kind === "vars") {
      await w.variables.setVar("big", payload("V" + arg, VAR_UNITS));
      for (var i = 1; ; i++) {
        await w.variables.setVar("n", String(i));
        await w.variables.saveVariables("vars.txt");
        if (once) break;
      }
    } else if (kind === "registry") {
      for (var i = 1; ; i++) {
        await w.registry.writeValue({ keyPath: "Software\\KillTest", valueName: "big",
                                      value: payload("R" + arg + "-" + i, REG_UNITS) });
        if (once) break;
      }
    } else if (kind === "extract") {
      for (var i = 0; ; i++) {
        await w.files.extractFile({ sourceFile: i % 2 ? "assets/b.bin" : "assets/a.bin", targetFile: "out/big.bin" });
        if (once) break;
      }
    } else if (kind === "download") {
      await w.files.downloadFromUrl({ url: arg, filePath: "dl/big.bin", overwrite: true, timeout: 60000 });
    }
  } catch (e) {
    console.log("T: failed " + (e && e.message || e));
  }
  if (once) w.app.close();
});
</script></body></html>
"""

VAR_UNITS = 256 * 1024   # a 4 MB variable
REG_UNITS = 64 * 1024    # a 1 MB registry value
ASSET_SIZE = 4 << 20
DOWNLOAD_SIZE = 4 << 20
HIVE = os.path.join(".config", "Quillacre", "registry.sqlite3")


def temps_of(path):
    """The temporary files of `path` beside it (".NAME.<16 hex>.tmp")."""
    folder, name = os.path.split(path)
    rx = re.compile(r"^\." + re.escape(name[:200]) + r"\.[0-9a-f]{16}\.tmp$")
    try:
        return sorted(n for n in os.listdir(folder) if rx.match(n))
    except FileNotFoundError:
        return []


def all_temps(folder):
    """Every temporary file of that form anywhere below `folder`."""
    rx = re.compile(r"^\..+\.[0-9a-f]{16}\.tmp$")
    return sorted(os.path.join(d, n) for d, _, names in os.walk(folder) for n in names if rx.match(n))


def wait_for(predicate, timeout, what, interval=0.0005):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError(f"{what} within {timeout}s")


def inode(path):
    try:
        return os.stat(path).st_ino
    except FileNotFoundError:
        return None


def read(path):
    with open(path, "rb") as f:
        return f.read()


def kill_host(host):
    """SIGKILL for the host and its browser processes; True when it was
    still running."""
    try:
        os.killpg(host.proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        return False
    host.proc.wait(10)
    return True


class SlowBody:
    """An HTTP server on 127.0.0.1 sending one large body in small pieces
    with pauses, counting the bytes it has sent."""

    def __init__(self, body, piece=32 * 1024, pause=0.01):
        self.body = body
        self.sent = 0
        self.requests = 0
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                outer.requests += 1
                outer.sent = 0
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(outer.body)))
                self.end_headers()
                try:
                    for at in range(0, len(outer.body), piece):
                        self.wfile.write(outer.body[at:at + piece])
                        self.wfile.flush()
                        outer.sent = at + len(outer.body[at:at + piece])
                        if pause:
                            time.sleep(pause)
                except (BrokenPipeError, ConnectionResetError):
                    pass

        self.httpd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/big.bin"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class KilledSavesTest(HostTestCase):

    def setUp(self):
        super().setUp()
        self.asset_a = bytes(range(256)) * (ASSET_SIZE // 256)
        self.asset_b = bytes(reversed(range(256))) * (ASSET_SIZE // 256)
        page = PAGE.replace("VAR_UNITS", str(VAR_UNITS)).replace("REG_UNITS", str(REG_UNITS))
        self.exe = self.build("kill", {"index.html": page, "assets/a.bin": self.asset_a, "assets/b.bin": self.asset_b})
        self.app = os.path.dirname(self.exe)

    def run_host(self, mode):
        with open(os.path.join(self.app, "mode.txt"), "w") as f:
            f.write(mode)
        return self.start(self.exe)

    def kill_runs(self, target, modes, check, saved, delays=(0, 0.004, 0.03)):
        """Runs the host once per delay, kills it `delay` seconds after a
        temporary file of the target has appeared and checks the target.
        Once `saved()` holds (the run's first save is done), what the run
        before left behind must be gone. Returns how many kills left a
        temporary file behind."""
        left_behind = []
        killed_mid_save = 0
        for run, delay in enumerate(delays, 1):
            host = self.run_host(modes(run))
            wait_for(saved, 90, "no save done")
            for name in left_behind:
                self.assertFalse(os.path.exists(os.path.join(os.path.dirname(target), name)),
                                 f"run {run}: {name} of the killed run is still there")
            wait_for(lambda: temps_of(target), 60, "no save under way")
            time.sleep(delay)
            self.assertTrue(kill_host(host), "the host ended by itself")
            check(target)
            left_behind = temps_of(target)
            killed_mid_save += bool(left_behind)
        return killed_mid_save

    def finish(self, mode, done, target):
        """A last run that saves once and ends; nothing may be left behind."""
        host = self.run_host(mode)
        wait_for(done, 90, "the last save did not happen", interval=0.05)
        self.assertEqual(host.wait_exit(60), 0)
        self.assertEqual(temps_of(target), [])
        self.assertEqual(all_temps(self.app), [])

    def test_variables_file(self):
        target = os.path.join(self.app, "vars.txt")
        head = re.compile("^\ufeff# MordavineBuilder Variables File\r\n# Generated: [^\r\n]*\r\n"
                          "# Variable Count: 2\r\n\r\n")
        big = re.compile("^V(\\d+):(?:" + UNIT + "){" + str(VAR_UNITS) + "}:end$")

        def parsed(path):
            text = read(path).decode("utf-8")
            self.assertRegex(text[:200], head)
            self.assertTrue(text.endswith("\r\n"))
            values = dict(line.split("=", 1) for line in head.sub("", text).split("\r\n") if line)
            self.assertEqual(sorted(values), ["big", "n"])
            m = big.match(values["big"])
            self.assertIsNotNone(m, "the variable was cut")
            self.assertRegex(values["n"], r"^\d+$")
            return int(m.group(1))

        seen = {}
        # Each run's first save gives the file a new inode.
        def saved():
            return inode(target) not in (None, seen.get("inode"))

        def check(path):
            parsed(path)
            seen["inode"] = inode(path)
        mid = self.kill_runs(target, lambda run: f"vars loop {run}", check, saved)
        self.assertGreater(mid, 0, "no kill landed in the middle of a save")
        self.finish("vars once 99", lambda: os.path.exists(target) and parsed(target) == 99, target)

    def test_registry_store(self):
        hive = os.path.join(self.sandbox.home, HIVE)
        big = re.compile("^R(\\d+)-(\\d+):(?:" + UNIT + "){" + str(REG_UNITS) + "}:end$")

        def value():
            """(run, count) of the stored value after checking the whole store."""
            if not os.path.exists(hive):
                return None
            db = sqlite3.connect(hive, timeout=30)
            try:
                self.assertEqual(db.execute("PRAGMA integrity_check").fetchone()[0], "ok")
                if not db.execute("SELECT 1 FROM sqlite_master WHERE name = 'vals'").fetchone():
                    return None  # just created
                node = 0
                for part in ("Software", "KillTest"):
                    row = db.execute("SELECT id FROM keys WHERE parent = ? AND name = ?", (node, part)).fetchone()
                    if row is None:
                        return None
                    node = row[0]
                row = db.execute("SELECT data FROM vals WHERE key = ? AND name = 'big'", (node,)).fetchone()
            finally:
                db.close()
            if row is None:
                return None
            m = big.match(row[0])
            self.assertIsNotNone(m, "the value was cut")
            return int(m.group(1)), int(m.group(2))

        for run, delay in enumerate((0, 0.05, 0.2), 1):
            host = self.run_host(f"registry loop {run}")
            # The run has written at least once: its values are in the store.
            wait_for(lambda: (value() or (0, 0))[0] == run, 90, "no value written", interval=0.05)
            time.sleep(delay)
            self.assertTrue(kill_host(host), "the host ended by itself")
            self.assertEqual(value()[0], run)
        host = self.run_host("registry once 99")
        self.assertEqual(host.wait_exit(90), 0)
        # The store was closed: its journal went with it (looked at before
        # this test opens the store again).
        for suffix in ("-journal", "-wal", "-shm"):
            self.assertFalse(os.path.exists(hive + suffix), suffix)
        self.assertEqual(value(), (99, 1))

    def test_extracted_file(self):
        target = os.path.join(self.app, "out", "big.bin")
        seen = {}

        def saved():
            return inode(target) not in (None, seen.get("inode"))

        def check(path):
            self.assertIn(read(path), (self.asset_a, self.asset_b), "the extracted file was cut")
            seen["inode"] = inode(path)
        mid = self.kill_runs(target, lambda run: "extract loop", check, saved)
        self.assertGreater(mid, 0, "no kill landed in the middle of a save")
        # The last run extracts the first asset once.
        with open(target, "wb") as f:
            f.write(b"old")
        self.finish("extract once", lambda: os.path.exists(target) and read(target) == self.asset_a, target)

    def test_download(self):
        body = os.urandom(DOWNLOAD_SIZE)
        server = SlowBody(body)
        self.addCleanup(server.close)
        target = os.path.join(self.app, "dl", "big.bin")
        os.makedirs(os.path.dirname(target))
        old = b"old content"
        with open(target, "wb") as f:
            f.write(old)

        def check(path):
            self.assertEqual(read(path), old, "the old file was replaced by a part of the download")
        # Killed when a tenth, half and all of the body has gone out.
        left, mid = [], 0
        for run, share in enumerate((0.1, 0.5, 1.0), 1):
            requests = server.requests
            host = self.run_host("download loop " + server.url)
            wait_for(lambda: server.requests > requests, 90, "no request", interval=0.01)
            for name in left:
                self.assertFalse(os.path.exists(os.path.join(os.path.dirname(target), name)),
                                 f"run {run}: {name} of the killed run is still there")
            wait_for(lambda: server.sent >= share * len(body), 60, "the body was not sent", interval=0.001)
            self.assertTrue(kill_host(host), "the host ended by itself")
            if read(target) != body:  # the last kill may come after the rename
                check(target)
            left = temps_of(target)
            mid += bool(left)
        self.assertGreater(mid, 0, "no kill landed in the middle of a download")
        self.finish("download once " + server.url, lambda: read(target) == body, target)


class KilledCloseTest(HostTestCase):
    """The per-user values written when the window closes."""

    def test_per_user_values_on_close(self):
        guid = "{" + str(uuid.uuid4()).upper() + "}"
        settings_key = ["Software", "Quillacre", "MordavineBuilder", guid, "Settings"]
        page = ("<!DOCTYPE html><html><head><title>Closing</title></head><body><script>"
                "window.onload = function () { console.log('T: loaded'); };</script></body></html>")
        exe = self.build("closing", {"index.html": page}, {"guid": guid, "window.title": "Closing"})
        hive = os.path.join(self.sandbox.home, HIVE)
        # Values that the close writes back in another form: old and new.
        STRING, INTEGER = 1, 4
        values = {"popPos": ((STRING, "EPRIGHT"), (STRING, "epRight")),
                  "UsePopOut": ((STRING, "1"), (INTEGER, 0)),
                  "StartMax": ((STRING, "yes"), (INTEGER, 0))}

        def connect():
            os.makedirs(os.path.dirname(hive), exist_ok=True)
            db = sqlite3.connect(hive, timeout=30)
            db.executescript("""
                CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,
                  name TEXT NOT NULL COLLATE NOCASE, UNIQUE(parent, name));
                CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name TEXT NOT NULL COLLATE NOCASE,
                  type INTEGER NOT NULL, data, PRIMARY KEY(key, name)) WITHOUT ROWID;
                INSERT OR IGNORE INTO keys(id, parent, name) VALUES(0, 0, '');""")
            return db

        def key(db):
            node = 0
            for part in settings_key:
                row = db.execute("SELECT id FROM keys WHERE parent = ? AND name = ?", (node, part)).fetchone()
                node = row[0] if row else db.execute("INSERT INTO keys(parent, name) VALUES(?, ?)",
                                                     (node, part)).lastrowid
            return node

        def seed():
            with connect() as db:
                node = key(db)
                for name, ((kind, data), _) in values.items():
                    db.execute("INSERT OR REPLACE INTO vals VALUES(?, ?, ?, ?)", (node, name, kind, data))
            db.close()

        def stored():
            db = connect()
            try:
                self.assertEqual(db.execute("PRAGMA integrity_check").fetchone()[0], "ok")
                node = key(db)
                return {name: tuple(db.execute("SELECT type, data FROM vals WHERE key = ? AND name = ?",
                                               (node, name)).fetchone() or ())
                        for name in values}
            finally:
                db.commit()
                db.close()

        for delay in (0, 0.01, 0.03, 0.1):
            with self.subTest(delay=delay):
                seed()
                host = self.start(exe)
                host.wait_console("T: loaded", timeout=90)
                window = self.display.wait_window("^Closing$", timeout=30, only_visible=False)[0]
                self.display.request_close(window)
                time.sleep(delay)
                kill_host(host)
                for name, now in stored().items():
                    self.assertIn(now, values[name], name)
        # The next run writes them all.
        seed()
        host = self.start(exe)
        host.wait_console("T: loaded", timeout=90)
        window = self.display.wait_window("^Closing$", timeout=30, only_visible=False)[0]
        self.display.request_close(window)
        self.assertEqual(host.wait_exit(30), 0)
        for suffix in ("-journal", "-wal", "-shm"):
            self.assertFalse(os.path.exists(hive + suffix), suffix)
        self.assertEqual(stored(), {name: new for name, (_, new) in values.items()})


class KilledPackTest(unittest.TestCase):
    """brennimar-pack killed while it writes its output."""

    def setUp(self):
        if not (HOST and os.path.exists(HOST) and PACK and os.path.exists(PACK)):
            raise unittest.SkipTest("BRENNIMAR_HOST / BRENNIMAR_PACK not set")
        self.root = tempfile.mkdtemp(prefix="brn-e2e-pack-")
        self.addCleanup(shutil.rmtree, self.root, True)

    def test_pack_killed_while_writing(self):
        src = os.path.join(self.root, "app")
        os.makedirs(os.path.join(src, "media"))
        with open(os.path.join(src, "index.html"), "w") as f:
            f.write("<html>v0</html>")
        with open(os.path.join(src, "ext.json"), "w") as f:
            f.write("{}")
        for i in range(4):
            with open(os.path.join(src, "media", f"m{i}.bin"), "wb") as f:
                f.write(os.urandom(8 << 20))
        r = subprocess.run([PACK, "--init", src], capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        project = r.stdout.strip().splitlines()[-1]
        with open(project) as f:
            data = json.load(f)
        for entry in data["fileManagement"]["files"]:
            if entry["relativePath"].startswith("media"):
                entry["compressionType"] = "none"
            if entry["relativePath"] == "ext.json":
                entry["storageType"] = "external"
        with open(project, "w") as f:
            json.dump(data, f, indent=4)
        out_dir = os.path.join(self.root, "dist")
        out = os.path.join(out_dir, "app")
        external = os.path.join(out_dir, "ext.json.mdvn")

        def pack(version):
            with open(os.path.join(src, "index.html"), "w") as f:
                f.write(f"<html>v{version}</html>")
            return subprocess.Popen([PACK, project, "-o", out, "--host", HOST], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE)

        def complete(path):
            """A whole packed file: its archive reads back with every entry."""
            with zipfile.ZipFile(path) as z:
                self.assertIsNone(z.testzip())
                return sorted(z.namelist())

        p = pack(0)
        self.assertEqual(p.wait(120), 0, p.stderr.read())
        p.stderr.close()
        names = complete(out)
        old = hashlib.sha256(read(out)).hexdigest()

        left, mid = [], 0
        for run, delay in enumerate((0, 0.02, 0.2), 1):
            p = pack(run)
            try:
                wait_for(lambda: set(temps_of(out)) - set(left) or p.poll() is not None, 120, "no output written")
                if p.poll() is None:
                    # The new run removed what the killed one left, before writing.
                    for name in left:
                        self.assertFalse(os.path.exists(os.path.join(out_dir, name)), f"run {run}: {name} still there")
                    time.sleep(delay)
                    p.kill()
            finally:
                p.wait(30)
                errors = p.stderr.read().decode(errors="replace")
                p.stderr.close()
            self.assertIn(p.returncode, (0, -signal.SIGKILL), errors)
            if p.returncode == 0:  # done before the kill: the new output, whole
                self.assertEqual(complete(out), names)
                old = hashlib.sha256(read(out)).hexdigest()
            else:
                now = hashlib.sha256(read(out)).hexdigest()
                if now != old:
                    # Killed after the new output was renamed into place, before
                    # the process ended: then it is the new output, whole.
                    self.assertEqual(complete(out), names, "the output was touched")
                    old = now
            self.assertTrue(os.path.exists(external))
            left = temps_of(out)
            mid += bool(left)
        self.assertGreater(mid, 0, "no kill landed while the output was written")

        p = pack(99)
        self.assertEqual(p.wait(120), 0, p.stderr.read())
        p.stderr.close()
        self.assertEqual(complete(out), names)
        self.assertEqual(all_temps(out_dir), [])


if __name__ == "__main__":
    unittest.main()
