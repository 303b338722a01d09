"""The files that keep what the user and the application chose are the
user's only, even when the program starts with an open umask: the registry
hive (where the per-user values and the permission answers live) with its
-wal and -shm files while it is open, and the variables file a page saves.
A hive left open to others by an older version is tightened."""
import os
import sqlite3
import stat
import time
import unittest

from harness import HostTestCase

PAGE = r"""<!DOCTYPE html><html><head><title>Private</title></head><body><script>
window.addEventListener("load", async function () {
  var w = window.web;
  await w.registry.writeValue({ keyPath: "Software\\PrivateTest", valueName: "token", value: "s3cret" });
  await w.variables.setVar("token", "s3cret");
  await w.variables.saveVariables("vars.txt");
  console.log("T: written");
});
</script></body></html>"""

HIVE = os.path.join(".config", "Quillacre", "registry.sqlite3")


def mode(path):
    try:
        return stat.S_IMODE(os.lstat(path).st_mode)
    except FileNotFoundError:
        return None


class PrivateFilesTest(HostTestCase):

    def test_hive_and_variables_file_are_the_users_only(self):
        cases = [
            # (what is there before the start, the hive's mode then)
            ("nothing yet", None),
            ("a hive of an older version, open to all", 0o644),
        ]
        for name, before in cases:
            with self.subTest(name):
                hive = os.path.join(self.sandbox.home, HIVE)
                for suffix in ("", "-wal", "-shm"):
                    if os.path.exists(hive + suffix):
                        os.unlink(hive + suffix)
                if before is not None:
                    os.makedirs(os.path.dirname(hive), exist_ok=True)
                    sqlite3.connect(hive).close()
                    os.chmod(hive, before)
                exe = self.build("private-" + str(before), {"index.html": PAGE}, settings={"window.title": "Private"})
                old_mask = os.umask(0)
                try:
                    host = self.start(exe)
                finally:
                    os.umask(old_mask)
                host.wait_console("T: written")
                # While the program runs, the hive is open in WAL mode.
                self.assertEqual(mode(hive), 0o600)
                self.assertEqual(mode(hive + "-wal"), 0o600)
                self.assertEqual(mode(hive + "-shm"), 0o600)
                if before is None:
                    self.assertEqual(mode(os.path.dirname(hive)), 0o700)
                variables = os.path.join(os.path.dirname(exe), "vars.txt")
                self.assertEqual(mode(variables), 0o600)
                with open(variables, encoding="utf-8-sig") as f:
                    self.assertIn("token=s3cret", f.read())
                window = self.display.wait_window("^Private", timeout=30)[0]
                self.display.request_close(window)
                self.assertEqual(host.wait_exit(30), 0)
                # The close wrote the per-user values: still the user's only.
                self.assertEqual(mode(hive), 0o600)
                db = sqlite3.connect(hive)
                try:
                    names = [r[0] for r in db.execute("SELECT name FROM vals")]
                finally:
                    db.close()
                self.assertIn("token", [n.lower() for n in names])


if __name__ == "__main__":
    unittest.main()
