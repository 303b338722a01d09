"""The application's temporary folder against another local user (uid 65534)
who shares the temporary folder: whatever they prepare there before the
program starts (a link at the folder's old name or at our per-user folder's
name, a folder of theirs with a link inside), the program works in a private
folder of its own, and its normal close deletes only that folder (a link in
it goes as a link): every file of the folder a link points at survives."""
import os
import re
import stat
import subprocess
import unittest

from harness import HostTestCase

OTHER_UID = 65534
GUID = "{5A5A5A5A-1B1B-4C4C-8D8D-9E9E9E9E9E9E}"
PAGE = """<html><head><title>Home</title></head><body>
<script>window.onload = function () { console.log('T: loaded'); };</script></body></html>"""


def as_other_user(commands):
    """Runs each command (an argument list) as uid/gid 65534 (the tests run as root)."""
    def drop():
        os.setgroups([])
        os.setgid(OTHER_UID)
        os.setuid(OTHER_UID)
    for command in commands:
        r = subprocess.run(command, preexec_fn=drop, capture_output=True, text=True, timeout=30, cwd="/")
        if r.returncode != 0:
            raise AssertionError(f"as uid 65534: {command}: {r.stderr}")


class TempFolderTest(HostTestCase):

    def setUp(self):
        super().setUp()
        if os.geteuid() != 0:
            self.skipTest("needs root to act as a second user")
        # A shared temporary folder as /tmp is: sticky, open to everyone.
        os.chmod(self.sandbox.root, 0o711)
        self.shared = os.path.join(self.sandbox.root, "shared")
        os.mkdir(self.shared)
        os.chmod(self.shared, 0o1777)
        # The folder the other user wants emptied: the victim's own files.
        self.victim = os.path.join(self.sandbox.root, "victim")
        os.makedirs(os.path.join(self.victim, "inner"))
        self.victim_files = {"keep.txt": "precious", os.path.join("inner", "deep.txt"): "precious too"}
        for rel, text in self.victim_files.items():
            with open(os.path.join(self.victim, rel), "w") as f:
                f.write(text)

    def victim_intact(self):
        found = {}
        for rel in self.victim_files:
            try:
                with open(os.path.join(self.victim, rel)) as f:
                    found[rel] = f.read()
            except FileNotFoundError:
                found[rel] = None
        return found == self.victim_files

    def test_prepared_places_are_neither_used_nor_emptied(self):
        old = os.path.join(self.shared, GUID)
        per_user = os.path.join(self.shared, "brennimar-0")
        cases = [
            # (name, runtime folder usable, what uid 65534 prepares, where the folder must be)
            ("a link at the old name", True, [["ln", "-s", self.victim, old]], "runtime"),
            ("links at the old and the per-user name, no runtime folder", False,
             [["ln", "-s", self.victim, old], ["ln", "-s", self.victim, per_user]], "fresh"),
            ("a folder of theirs at the per-user name, a link inside, no runtime folder", False,
             [["mkdir", "-m", "777", per_user], ["ln", "-s", self.victim, os.path.join(per_user, GUID)]], "fresh"),
        ]
        exe = self.build("tempfolder", {"index.html": PAGE},
                         settings={"titleType": "2", "window.title": "Demo", "guid": GUID})
        for name, runtime, prepare, expected in cases:
            with self.subTest(name):
                for entry in (old, per_user):
                    if os.path.islink(entry) or os.path.isfile(entry):
                        os.unlink(entry)
                    elif os.path.isdir(entry):
                        subprocess.run(["rm", "-rf", "--one-file-system", entry], check=True)
                as_other_user(prepare)
                prepared = {e: os.lstat(e) for e in (old, per_user) if os.path.lexists(e)}
                self.assertTrue(prepared)
                self.assertTrue(all(s.st_uid == OTHER_UID for s in prepared.values()))

                extra = {"TMPDIR": self.shared}
                if not runtime:
                    extra["XDG_RUNTIME_DIR"] = ""
                host = self.start(exe, extra_env=extra)
                host.wait_console("T: loaded")
                folder = host.wait_line(r"^webViewPath=(.*)$").group(1).rstrip("/")
                if expected == "runtime":
                    self.assertEqual(folder, os.path.join(self.sandbox.runtime, GUID))
                else:
                    self.assertRegex(folder, "^" + re.escape(self.shared) + r"/brennimar-0-\w{6}$")
                st = os.lstat(folder)
                self.assertTrue(stat.S_ISDIR(st.st_mode))
                self.assertEqual((st.st_uid, stat.S_IMODE(st.st_mode)), (0, 0o700))
                # Something of the program's own in it, to be deleted, and a
                # link in it to the victim folder, which must go as a link.
                with open(os.path.join(folder, "scratch.txt"), "w") as f:
                    f.write("temporary")
                os.symlink(self.victim, os.path.join(folder, "to-victim"))

                window = self.display.wait_window("^Demo : Home$", timeout=30)[0]
                self.display.request_close(window)
                self.assertEqual(host.wait_exit(30), 0)
                self.assertFalse(os.path.lexists(folder))
                self.assertTrue(self.victim_intact(), name)
                # What the other user made is still theirs and as it was.
                for entry, before in prepared.items():
                    after = os.lstat(entry)
                    self.assertEqual((after.st_uid, after.st_mode, after.st_ino),
                                     (before.st_uid, before.st_mode, before.st_ino), entry)
                self.assertEqual(sorted(os.listdir(self.victim)), ["inner", "keep.txt"])


if __name__ == "__main__":
    unittest.main()
