"""The single-instance socket belongs to its user: a second start hands its
arguments only to an instance of the same user, and another local user who
takes the socket's folder or name first receives nothing while the program
starts normally."""
import grp
import os
import pwd
import shutil
import socket
import stat
import struct
import subprocess
import tempfile
import time
import unittest

from harness import HostProcess, HostTestCase

PAGE = """<!DOCTYPE html><html><head><title>%s</title></head><body><script>
window.onload = function () { console.log("T: loaded " + document.title); };
</script></body></html>
"""

PYTHON = "/usr/bin/python3"  # one that another user may run
STRANGER = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]

# A stranger listening on every name it can predict. It accepts the
# hand-over as a thief would (answers 1) and logs what it gets. A connection
# on `control` makes it take in everything already queued, then log
# "sentinel": what the program sent before is in the log by then.
LISTENER = r"""
import os, selectors, socket, sys
log_path, control, *paths = sys.argv[1:]
log = open(log_path, "a", buffering=1)

def listen(path):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(path)
    os.chmod(path, 0o777)
    s.listen(16)
    s.setblocking(False)
    return s

listeners = [listen(p) for p in paths]
ctl = listen(control)
conns = []

def drain():
    for s in listeners:
        while True:
            try:
                c, _ = s.accept()
            except BlockingIOError:
                break
            c.setblocking(False)
            conns.append(c)
            log.write("accept\n")
    for c in conns:
        while True:
            try:
                b = c.recv(65536)
            except (BlockingIOError, OSError):
                break
            if not b:
                break
            log.write("data " + b.hex() + "\n")
            try:
                c.send(b"\x01\x00\x00\x00")
            except OSError:
                pass

sel = selectors.DefaultSelector()
for s in listeners + [ctl]:
    sel.register(s, selectors.EVENT_READ)
log.write("ready\n")
while True:
    sel.select(0.2)
    drain()
    try:
        c, _ = ctl.accept()
    except BlockingIOError:
        continue
    drain()
    log.write("sentinel\n")
    c.close()
"""

# A stranger that connects to a socket and sends the argument hand-over and
# the activation message; prints what came back and whether the line closed.
CLIENT = r"""
import socket, struct, sys
def message(msg, data, payload):
    return struct.pack("<III", msg, data, len(payload)) + payload
block = "".join(a + "\0" for a in sys.argv[2:]) + "\0"
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(20)
s.connect(sys.argv[1])
try:
    s.sendall(message(0x4A, 0xDE1F1DAB, block.encode("utf-16-le")) + message(0x0401, 0, b""))
except OSError:
    pass
got = b""
try:
    while True:
        b = s.recv(64)
        if not b:
            print("closed")
            break
        got += b
        if len(got) >= 8:
            break
except socket.timeout:
    print("timeout")
except OSError:
    print("closed")
print("answer " + got.hex())
"""


def instance_name(exe):
    """The name a program gives its socket: file name and hash of its full path."""
    path = os.path.realpath(exe)
    h = 0
    units = path.encode("utf-16-le")
    for i in range(0, len(units), 2):
        h = (((h << 5) | (h >> 27)) & 0xFFFFFFFF) ^ struct.unpack_from("<H", units, i)[0]
    return "{APP-%s-%08X}" % (os.path.basename(path), h)


def sockets_in(folder):
    return sorted(os.path.join(d, n) for d, _, names in os.walk(folder) for n in names
                  if stat.S_ISSOCK(os.lstat(os.path.join(d, n)).st_mode))


class Stranger:
    """A listener run as the user nobody on `paths` and on the names `own`
    inside a folder of its own in `shared`."""

    def __init__(self, shared, paths, own=()):
        self.folder = tempfile.mkdtemp(prefix="stranger-", dir=shared)
        os.chown(self.folder, *_nobody())
        self.sentinels = 0
        paths = list(paths) + [os.path.join(self.folder, n) for n in own]
        self.log = os.path.join(self.folder, "log")
        self.control = os.path.join(self.folder, "control")
        self.proc = subprocess.Popen(STRANGER + [PYTHON, "-c", LISTENER, self.log, self.control] + list(paths),
                                     env={"PATH": "/usr/bin:/bin"}, cwd=self.folder,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self._wait_for("ready")

    def lines(self):
        try:
            with open(self.log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def _wait_for(self, line, count=1, timeout=20):
        deadline = time.time() + timeout
        while self.lines().count(line) < count:
            if self.proc.poll() is not None:
                raise AssertionError("the stranger's listener ended: " + self.proc.stderr.read().decode())
            if time.time() > deadline:
                raise AssertionError(f"no {line!r} from the stranger's listener: {self.lines()}")
            time.sleep(0.1)

    def received(self):
        """Everything the listener got up to now."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.connect(self.control)
        self.sentinels += 1
        self._wait_for("sentinel", self.sentinels)
        return [l for l in self.lines() if l not in ("ready", "sentinel")]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)
        self.proc.stderr.close()


def _nobody():
    return pwd.getpwnam("nobody").pw_uid, grp.getgrnam("nogroup").gr_gid


class InstanceSocketTest(HostTestCase):
    window_manager = True

    def setUp(self):
        super().setUp()
        self.strangers = []

    def tearDown(self):
        for s in self.strangers:
            s.stop()
        super().tearDown()

    def need_a_stranger(self):
        if os.geteuid() != 0:
            self.skipTest("playing another user needs root")
        if shutil.which("setpriv") is None or not os.path.exists(PYTHON):
            self.skipTest("setpriv or /usr/bin/python3 missing")
        try:
            _nobody()
        except KeyError:
            self.skipTest("no user nobody")

    def shared_temp(self):
        """A folder like /tmp: open to all, sticky, where strangers may create names."""
        shared = tempfile.mkdtemp(prefix="brn-shared-", dir="/tmp")
        os.chmod(shared, 0o1777)
        self.addCleanup(shutil.rmtree, shared, True)
        return shared

    def stranger(self, shared, paths, own=()):
        s = Stranger(shared, paths, own)
        self.strangers.append(s)
        return s

    def start_with(self, exe, env_changes, args=()):
        """Starts `exe` with the sandbox's environment changed (None removes a variable)."""
        env = self.sandbox.env(self.display, debug_rules=True)
        for key, value in env_changes.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        h = HostProcess(exe, env, args, debug=False)
        self.hosts.append(h)
        return h

    def app(self, name):
        exe = self.build(name, {"index.html": PAGE % name},
                         settings={"compiler.oneInstance": "True", "window.title": name})
        return exe, instance_name(exe)

    def minimize(self, title, window=None):
        window = window or self.display.wait_window(f"^{title}$", timeout=30)[0]
        self.display.xdotool("windowminimize", window)
        deadline = time.time() + 10
        while window in self.display.find_windows(f"^{title}$") and time.time() < deadline:
            time.sleep(0.2)
        self.assertNotIn(window, self.display.find_windows(f"^{title}$"), "window did not minimize")
        return window

    def wait_visible(self, window, title, timeout=20):
        deadline = time.time() + timeout
        while window not in self.display.find_windows(f"^{title}$") and time.time() < deadline:
            time.sleep(0.2)
        self.assertIn(window, self.display.find_windows(f"^{title}$"))

    def test_second_start_hands_over_to_the_first(self):
        exe, name = self.app("Handover")
        first = self.start(exe, debug=False, debug_rules=True)
        first.wait_console("T: loaded Handover", timeout=60)
        self.assertIn(os.path.join(self.sandbox.runtime, name), sockets_in(self.sandbox.runtime))
        window = self.minimize("Handover")

        # Arguments reach the first instance; it does not take them over, so
        # the second goes on with its own window.
        second = self.start(exe, args=[os.path.join(self.sandbox.home, "doc.txt"), "--token=abc"],
                            debug=False, debug_rules=True)
        first.wait_line(r"^Instance socket: 2 arguments from another instance, answered 0$", timeout=30)
        second.wait_console("T: loaded Handover", timeout=60)
        second.stop()

        # Without arguments the first takes over and the second ends.
        self.minimize("Handover", window)
        third = self.start(exe, debug=False, debug_rules=True)
        self.assertEqual(third.wait_exit(30), 0)
        first.wait_line("^Activated by another instance$", timeout=10)
        self.wait_visible(window, "Handover")
        self.assertFalse(any(l.startswith("webViewPath=") for l in third.lines))

    def test_running_instance_refuses_another_user(self):
        self.need_a_stranger()
        exe, name = self.app("Refuser")
        first = self.start(exe, debug=False, debug_rules=True)
        first.wait_console("T: loaded Refuser", timeout=60)
        path = os.path.join(self.sandbox.runtime, name)
        self.assertTrue(stat.S_ISSOCK(os.lstat(path).st_mode))
        window = self.minimize("Refuser")

        # Open the way to the socket, as a shared folder would: the server
        # itself must close the stranger's line unanswered.
        for folder in (self.sandbox.root, self.sandbox.runtime):
            os.chmod(folder, 0o711)
        os.chmod(path, 0o777)
        try:
            r = subprocess.run(STRANGER + [PYTHON, "-c", CLIENT, path, "/home/victim/doc.txt", "--token=abc"],
                               env={"PATH": "/usr/bin:/bin"}, capture_output=True, text=True, timeout=60)
        finally:
            for folder in (self.sandbox.root, self.sandbox.runtime):
                os.chmod(folder, 0o700)
        self.assertEqual(r.stdout.split(), ["closed", "answer"], r.stderr)
        first.wait_line("^Instance socket: refused a connection from another user$", timeout=10)
        self.assertFalse([l for l in first.lines if "from another instance" in l])
        self.assertTrue(first.running())
        self.assertNotIn(window, self.display.find_windows("^Refuser$"))

        # Its own user is still served.
        second = self.start(exe, debug=False, debug_rules=True)
        self.assertEqual(second.wait_exit(30), 0)
        first.wait_line("^Activated by another instance$", timeout=10)
        self.wait_visible(window, "Refuser")

    def test_without_runtime_folder_a_stranger_gets_nothing(self):
        self.need_a_stranger()
        uid, gid = _nobody()
        me = os.geteuid()
        cases = [
            # The stranger made the per-user folder first and listens inside.
            ("foreign-folder", "folder"),
            # The folder is a link of the stranger's to a folder of theirs.
            ("foreign-link", "link"),
            # Our folder is fine but the stranger's socket sits at the name.
            ("foreign-socket", "socket"),
            # The same socket file handed to us: only its server tells.
            ("foreign-server", "server"),
        ]
        for title, how in cases:
            with self.subTest(how):
                shared = self.shared_temp()
                exe, name = self.app(title)
                mine = os.path.join(shared, f"brennimar-{me}")
                # Wherever the name can be guessed: the shared folder itself
                # and Qt's runtime folder there, taken first.
                runtime_guess = os.path.join(shared, "runtime-" + pwd.getpwuid(me).pw_name)
                os.mkdir(runtime_guess, 0o700)
                os.chown(runtime_guess, uid, gid)
                paths = [os.path.join(shared, name)]
                if how == "folder":
                    os.mkdir(mine, 0o777)
                    os.chmod(mine, 0o777)
                    os.chown(mine, uid, gid)
                    paths.append(os.path.join(mine, name))
                elif how == "link":
                    theirs = os.path.join(shared, "theirs")
                    os.mkdir(theirs, 0o700)
                    os.chown(theirs, uid, gid)
                    os.symlink(theirs, mine)
                    os.lchown(mine, uid, gid)
                    paths.append(os.path.join(theirs, name))
                else:
                    os.mkdir(mine, 0o700)
                own = [name] if how in ("socket", "server") else []
                stranger = self.stranger(shared, paths, own)
                if own:
                    # Only root could put it there; the program must still not trust it.
                    os.rename(os.path.join(stranger.folder, name), os.path.join(mine, name))
                    if how == "server":
                        os.chown(os.path.join(mine, name), me, os.getegid())

                victim = self.start_with(exe, {"XDG_RUNTIME_DIR": None, "TMPDIR": shared},
                                         args=["/home/victim/doc.txt", "--token=abc"])
                victim.wait_console(f"T: loaded {title}", timeout=60)
                self.assertTrue(victim.running())
                got = stranger.received()
                self.assertEqual([l for l in got if l.startswith("data")], [], got)
                if how != "server":
                    self.assertEqual(got, [], "the program connected to a socket of another user")
                victim.stop()
                stranger.stop()

    def test_runtime_folder_open_to_others_is_not_used(self):
        self.need_a_stranger()
        exe, name = self.app("Open")
        shared = self.shared_temp()
        open_runtime = os.path.join(shared, "run")
        os.mkdir(open_runtime)
        os.chmod(open_runtime, 0o777)
        stranger = self.stranger(shared, [os.path.join(open_runtime, name)])
        env = {"XDG_RUNTIME_DIR": open_runtime}

        first = self.start_with(exe, env)
        first.wait_console("T: loaded Open", timeout=60)
        self.assertEqual(stranger.received(), [])
        # It listens in a folder of its own in the (private) temporary folder instead.
        mine = os.path.join(self.sandbox.tmp, f"brennimar-{os.geteuid()}")
        self.assertEqual(stat.S_IMODE(os.lstat(mine).st_mode), 0o700)
        self.assertEqual(sockets_in(mine), [os.path.join(mine, name)])

        # And a second start with the same environment meets it there.
        window = self.minimize("Open")
        second = self.start_with(exe, env)
        self.assertEqual(second.wait_exit(30), 0)
        first.wait_line("^Activated by another instance$", timeout=10)
        self.wait_visible(window, "Open")
        self.assertEqual(stranger.received(), [])


if __name__ == "__main__":
    unittest.main()
