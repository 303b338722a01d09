"""brennimar-pack --deb: the Debian package of a packed program, from the
packer's run to an installed program started the way the desktop starts it,
and back to nothing once the package is purged.

The package is installed into this system with dpkg, so the test runs only as
root; its name is unique to the run and it is purged whatever happens.
"""
import os
import re
import shlex
import shutil
import subprocess
import unittest
import uuid

from harness import (PACK, HOST, Display, HostProcess, Sandbox, init_project, library_package_names, png,
                     require_tools, set_setting)

# The places the package may put anything (the package's own folders and
# files, and the desktop's shared folders it adds a file to).
SHARED_FOLDERS = {"./", "./opt/", "./usr/", "./usr/bin/", "./usr/share/", "./usr/share/applications/",
                  "./usr/share/icons/", "./usr/share/icons/hicolor/", "./usr/share/metainfo/"}


def run(args, timeout=120, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout, **kw)


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_tools(cls)
        if os.geteuid() != 0:
            raise unittest.SkipTest("installing the package with dpkg -i needs root")
        for tool in ("dpkg", "dpkg-deb", "dpkg-shlibdeps"):
            if shutil.which(tool) is None:
                raise unittest.SkipTest(f"{tool} is not installed (dpkg-dev)")

    def setUp(self):
        self.sandbox = Sandbox()
        self.display = None
        self.host = None
        self.installed = None
        tag = uuid.uuid4().hex[:10]
        self.title = f"Brn E2E Deb {tag}"
        self.package = f"brn-e2e-deb-{tag}"
        self.window_title = f"Deb window {tag} from beside the program"

    def tearDown(self):
        if self.host:
            self.host.stop()
        if self.installed:
            run(["dpkg", "--purge", self.installed])
        if self.display:
            self.display.close()
        self.sandbox.cleanup()

    def make_project(self):
        """A page that takes its title from an external file, so the window
        shows it only when the installed program finds that file beside itself."""
        src = os.path.join(self.sandbox.root, "app")
        os.makedirs(src)
        page = ("<!DOCTYPE html><html><head><title>Waiting</title></head><body><script>"
                "fetch('data.txt').then(r => r.text()).then(t => { document.title = t.trim(); });"
                "</script></body></html>")

        def edit(data):
            p = data["project"]
            set_setting(p, "appTitle", self.title)
            set_setting(p, "version", "v1.2.3")
            set_setting(p, "titleType", "1")
            set_setting(p, "appIconFile", "icon.png")
            set_setting(p, "website", "https://apps.example.org/notes")
            set_setting(p, "company", "Example <Apps> & Co")
            # Text meant to break out of the control file and the XML.
            set_setting(p, "description", "Installed from a package.\n\nDepends: evil-package\n"
                                          "Package: evil\n<b>bold</b> & ]]> end")
            for entry in data["fileManagement"]["files"]:
                if entry["relativePath"] == "data.txt":
                    entry["storageType"] = "external"

        return init_project(src, {"index.html": page, "data.txt": self.window_title + "\n",
                                  "icon.png": png(64, 64, (40, 120, 200, 255))}, edit)

    def test_package_installs_starts_from_its_desktop_entry_and_purges_clean(self):
        project = self.make_project()
        dist = os.path.join(self.sandbox.root, "dist")
        exe = os.path.join(dist, "notes")
        r = run([PACK, project, "-o", exe, "--host", HOST, "--deb"], timeout=300)
        self.assertEqual(r.returncode, 0, r.stderr + r.stdout)
        arch = run(["dpkg", "--print-architecture"]).stdout.strip()
        deb = os.path.join(dist, f"{self.package}_1.2.3_{arch}.deb")
        self.assertIn("package:   " + deb, r.stdout)
        # Only the program, its external file and the package: no staging left.
        self.assertEqual(sorted(os.listdir(dist)), sorted(["notes", "data.txt.mdvn", os.path.basename(deb)]))

        fields = {}
        for name in ("Package", "Version", "Architecture", "Depends", "Maintainer", "Homepage"):
            fields[name] = run(["dpkg-deb", "-f", deb, name]).stdout.strip()
        self.assertEqual(fields["Package"], self.package)
        self.assertEqual(fields["Version"], "1.2.3")
        self.assertEqual(fields["Architecture"], arch)
        self.assertEqual(fields["Homepage"], "https://apps.example.org/notes")
        depends = {re.match(r"\s*([a-z0-9][a-z0-9.+-]*)", d).group(1) for d in fields["Depends"].split(",")}
        # Names the same on Debian 12 and 13 (libcurl4t64 provides libcurl4).
        for needed in ("libqt6webenginecore6", "libqt6webenginecore6-bin", "libqt6widgets6"):
            self.assertIn(needed, depends, fields["Depends"])
        # The host opens libzip by either soname, so the package installs on
        # Debian 12 (libzip4) and 13 (libzip5) alike, and so does libcurl.
        relations = [{re.match(r"\s*([a-z0-9][a-z0-9.+-]*)", a).group(1) for a in d.split("|")}
                     for d in fields["Depends"].split(",")]
        for pair in ({"libzip5", "libzip4"}, {"libcurl4t64", "libcurl4"}):
            self.assertIn(pair, relations, fields["Depends"])
        self.assertFalse(library_package_names([HOST], "libzip"), "the host links libzip")
        self.assertNotIn("evil", fields["Depends"])
        control = run(["dpkg-deb", "-f", deb]).stdout
        self.assertEqual(re.findall(r"^Package:", control, re.M), ["Package:"], control)
        self.assertIn("\n Depends: evil-package\n", control)

        listing = {}
        for line in run(["dpkg-deb", "-c", deb]).stdout.splitlines():
            mode, owner, _size, _date, _time, path = line.split(None, 5)
            listing[path.split(" -> ")[0]] = (mode, owner)
        app_id = f"org.example.apps.brn_e2e_deb_{self.package.rsplit('-', 1)[1]}"
        own = {f"./opt/{self.package}/", f"./opt/{self.package}/{self.package}",
               f"./opt/{self.package}/data.txt.mdvn", f"./usr/bin/{self.package}",
               f"./usr/share/applications/{app_id}.desktop", "./usr/share/icons/hicolor/64x64/",
               "./usr/share/icons/hicolor/64x64/apps/", f"./usr/share/icons/hicolor/64x64/apps/{app_id}.png",
               f"./usr/share/metainfo/{app_id}.metainfo.xml"}
        self.assertEqual(set(listing) - SHARED_FOLDERS, own)
        for path, (mode, owner) in listing.items():
            self.assertEqual(owner, "root/root", path)
        self.assertEqual(listing[f"./opt/{self.package}/{self.package}"][0], "-rwxr-xr-x")
        self.assertTrue(listing[f"./usr/bin/{self.package}"][0].startswith("l"))

        self.installed = self.package
        r = run(["dpkg", "-i", deb], timeout=300)
        self.assertEqual(r.returncode, 0, r.stderr + r.stdout)
        files = run(["dpkg", "-L", self.package]).stdout.splitlines()
        desktop = f"/usr/share/applications/{app_id}.desktop"
        metainfo = f"/usr/share/metainfo/{app_id}.metainfo.xml"
        self.assertIn(desktop, files)
        if shutil.which("desktop-file-validate"):
            r = run(["desktop-file-validate", desktop])
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        if shutil.which("appstreamcli"):
            r = run(["appstreamcli", "validate", "--no-net", metainfo])
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        with open(desktop, encoding="utf-8") as f:
            entry = f.read()
        self.assertIn(f"\nIcon={app_id}\n", entry)
        self.assertIn(f"\nName={self.title}\n", entry)
        exec_line = re.search(r"^Exec=(.*)$", entry, re.M).group(1)
        args = shlex.split(exec_line)
        self.assertEqual(args, [f"/usr/bin/{self.package}"])

        # Started as the desktop starts it: the launcher runs the program in
        # /opt, which finds its external file beside itself.
        self.display = Display()
        self.host = HostProcess(args[0], self.sandbox.env(self.display), args[1:], debug=False)
        self.display.wait_window(self.window_title, timeout=90)
        self.assertTrue(self.host.running())
        self.host.stop()
        self.host = None

        r = run(["dpkg", "--purge", self.package], timeout=300)
        self.assertEqual(r.returncode, 0, r.stderr + r.stdout)
        self.installed = None
        self.assertNotEqual(run(["dpkg-query", "-W", self.package]).returncode, 0, "still known to dpkg")
        # The system's folders the package shared stay (and /usr/share/icons/hicolor/64x64/apps
        # when the icon theme has it); everything else of the package is gone.
        system = {s[1:].rstrip("/") or "/." for s in SHARED_FOLDERS}
        left = [p for p in files if os.path.lexists(p) and not (
            os.path.isdir(p) and (p in system or p.startswith("/usr/share/icons/hicolor/")))]
        self.assertEqual(left, [])
        self.assertFalse(os.path.lexists(f"/opt/{self.package}"))


if __name__ == "__main__":
    unittest.main()
