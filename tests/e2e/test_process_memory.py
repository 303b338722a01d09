"""The host's memory (with the decrypted pages) against another process of
the same user: unless the project is in developer mode, /proc/<pid>/mem and
/proc/<pid>/maps of the running host cannot be read and its core file limit
is 0, while the engine starts and the page runs as before.

The tests run as root, whom capabilities let read any process; so the host
and the reader both run as uid 0 without any capability (setpriv), which is
what two processes of one ordinary user are to each other."""
import os
import re
import shutil
import subprocess
import sys
import unittest

from harness import HostTestCase

PAGE = """<html><head><title>Memory</title></head><body>
<script>window.onload = function () { console.log('T: loaded ' + location.href); };</script></body></html>"""

NO_CAPS = ["setpriv", "--inh-caps=-all", "--ambient-caps=-all", "--bounding-set=-all", "--"]

READER = r"""
import sys
pid = sys.argv[1]
try:
    maps = open(f"/proc/{pid}/maps").read().splitlines()
    start = next(int(l.split("-")[0], 16) for l in maps if l.split()[1].startswith("r"))
    with open(f"/proc/{pid}/mem", "rb") as mem:
        mem.seek(start)
        print("read", len(mem.read(16)))
except OSError as e:
    print("refused", type(e).__name__)
"""


def core_limit(pid):
    with open(f"/proc/{pid}/limits") as f:
        line = next(l for l in f if l.startswith("Max core file size"))
    return line.split()[4:6]


class ProcessMemoryTest(HostTestCase):

    def setUp(self):
        super().setUp()
        if os.geteuid() != 0 or shutil.which("setpriv") is None:
            self.skipTest("needs root and setpriv to run two processes without capabilities")

    def start_without_capabilities(self, exe):
        # Started by a wrapper beside the program (the host finds its content
        # through /proc/self/exe, which is the program itself after exec).
        wrapper = exe + "-nocaps"
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\nulimit -c unlimited 2>/dev/null\nexec " + " ".join(NO_CAPS) + f" '{exe}' \"$@\"\n")
        os.chmod(wrapper, 0o755)
        return self.start(wrapper)

    def read_memory_of(self, pid):
        r = subprocess.run(NO_CAPS + [sys.executable, "-c", READER, str(pid)], capture_output=True, text=True,
                           timeout=30)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.strip()

    def test_memory_is_private_unless_developer_mode(self):
        cases = [
            # (developer setting, what a reader of the same user gets, core file limit)
            ("False", "refused PermissionError", ["0", "0"]),
            ("True", "read 16", ["unlimited", "unlimited"]),
        ]
        for developer, expected, limit in cases:
            with self.subTest(developer=developer):
                exe = self.build("memory-" + developer.lower(), {"index.html": PAGE},
                                 settings={"window.title": "Memory", "advanced.developer": developer})
                host = self.start_without_capabilities(exe)
                # The engine started and the packaged page runs.
                host.wait_console(r"T: loaded app://content/index\.html")
                self.assertEqual(self.read_memory_of(host.proc.pid), expected)
                self.assertEqual(core_limit(host.proc.pid), limit)
                host.stop()


if __name__ == "__main__":
    unittest.main()
