"""The Debian package made by ./scripts/package: its control data, the files
it installs, and the packer and host taken out of it (dpkg-deb -x into a clean
folder) packing applications that then run under Xvfb. Needs no network.

    BRENNIMAR_DEB=build-package/brennimar_0.1.0_amd64.deb python3 tests/package/test_deb.py -v
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import CONSOLE, Display, HostProcess, Sandbox, library_package_names  # noqa: E402

DEB = os.environ.get("BRENNIMAR_DEB", "")

PACK = "usr/bin/brennimar-pack"
HOST = "usr/lib/brennimar/brennimar-host"
DEMO = "usr/share/doc/brennimar/examples/demo"

# Packages without which the programs do not start or the page stays blank;
# every one must be named in Depends. These have the same names on Debian 12
# and 13 (libcurl4t64 provides libcurl4; the host opens libcurl when first
# used, so it is not among the linked libraries below).
REQUIRED_DEPENDS = [
    "libqt6webenginecore6-bin",  # QtWebEngineProcess, started by the engine, never linked
    "libcurl4", "libcurl4t64",  # opened when first used, by either release's name
    "libzip5", "libzip4",  # opened by either soname, so neither is linked
]
# Libraries the programs link, named by the package that holds each on the
# system that built them (libssl3 or libssl3t64).
REQUIRED_LIBRARIES = [
    "libQt6WebEngineWidgets", "libQt6WebEngineCore", "libQt6Widgets", "libQt6WebChannel",
    "libcrypto", "libsqlite3",  # libcrypto is in libssl3 (libssl3t64)
]

# Everything the package installs lies below one of these.
ALLOWED_FOLDERS = ("usr/bin/", "usr/lib/brennimar/", "usr/share/doc/brennimar/")


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=120, **kw)


def parse_depends(value):
    """Depends as a list of entries, each a list of alternatives (name, op, version)."""
    entries = []
    for entry in value.split(","):
        alternatives = []
        for alt in entry.split("|"):
            m = re.fullmatch(r"\s*([a-z0-9][a-z0-9.+-]*)(?::\w+)?\s*(?:\(\s*(<<|<=|=|>=|>>)\s*([^)\s]+)\s*\))?\s*", alt)
            if not m:
                raise AssertionError(f"malformed dependency {alt!r} in {value!r}")
            alternatives.append(m.groups())
        entries.append(alternatives)
    return entries


def installed_version(name):
    r = run(["dpkg-query", "-W", "-f=${Status}\t${Version}", name])
    if r.returncode != 0 or "\t" not in r.stdout:
        return None
    status, version = r.stdout.split("\t", 1)
    return version if status.endswith(" installed") else None


def provided_versions(name):
    """What installed packages provide `name` as: their versions ("= v"), or
    None for a provide without one. Debian 13's t64 packages provide the old
    names (libcurl4t64 provides libcurl4 (= 8.14.1-2))."""
    r = run(["dpkg-query", "-W", "-f=${db:Status-Abbrev}\t${Provides}\n"])
    found = []
    for line in r.stdout.splitlines():
        status, _, provides = line.partition("\t")
        if not status.startswith("ii"):
            continue
        for p in provides.split(","):
            m = re.fullmatch(r"\s*([a-z0-9][a-z0-9.+-]*)(?::\w+)?\s*(?:\(\s*=\s*([^)\s]+)\s*\))?\s*", p)
            if m and m.group(1) == name:
                found.append(m.group(2))
    return found


def satisfied(name, op, version):
    """Whether this system has what the dependency asks for, as dpkg judges
    it: the package itself, or a package that provides the name (with a
    version when the dependency names one)."""
    candidates = []
    have = installed_version(name)
    if have is not None:
        candidates.append(have)
    candidates += provided_versions(name)
    for have in candidates:
        if op is None:
            return True
        if have is not None and run(["dpkg", "--compare-versions", have, op, version]).returncode == 0:
            return True
    return False


def zip_end_offset(data):
    """Where the archive's end-of-central-directory record starts, or -1."""
    return data.rfind(b"PK\x05\x06", max(0, len(data) - 65557))


PAGE = """<!DOCTYPE html><html><head><title>Packaged</title></head><body><script>
window.addEventListener("load", function () {
  window.web.files.readTextFile({ filePath: "note.txt" }).then(
    function (text) { console.log("T: read " + text); },
    function (e) { console.log("T: rejected " + e); });
});
</script></body></html>
"""


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not (DEB and os.path.isfile(DEB)):
            raise unittest.SkipTest("BRENNIMAR_DEB does not name a package (./scripts/package sets it)")
        cls.root = tempfile.mkdtemp(prefix="brn-deb-")
        cls.tree = os.path.join(cls.root, "tree")
        r = run(["dpkg-deb", "-x", DEB, cls.tree])
        if r.returncode != 0:
            shutil.rmtree(cls.root, ignore_errors=True)
            raise AssertionError("dpkg-deb -x failed: " + r.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def control(self):
        r = run(["dpkg-deb", "-I", DEB, "control"])
        self.assertEqual(r.returncode, 0, r.stderr)
        fields = {}
        for line in r.stdout.splitlines():
            m = re.match(r"^([A-Za-z-]+):\s*(.*)$", line)
            if m:
                fields[m.group(1)] = m.group(2)
        return fields

    def test_control_names_the_package_and_its_dependencies(self):
        fields = self.control()
        self.assertEqual(fields.get("Package"), "brennimar")
        self.assertEqual(fields.get("Architecture"), run(["dpkg", "--print-architecture"]).stdout.strip())
        self.assertIn("Depends", fields, "the package declares no dependencies")
        depends = parse_depends(fields["Depends"])
        named = {alt[0] for entry in depends for alt in entry}
        for package in REQUIRED_DEPENDS:
            with self.subTest(required=package):
                self.assertIn(package, named, fields["Depends"])
        programs = [os.path.join(self.tree, PACK), os.path.join(self.tree, HOST)]
        for library in REQUIRED_LIBRARIES:
            with self.subTest(library=library):
                packages = library_package_names(programs, library)
                self.assertTrue(packages, f"neither program loads {library}")
                self.assertTrue(packages & named, (packages, fields["Depends"]))
        # This machine runs the programs, so every entry names a real Debian
        # package with a version it has: a misspelt name or an impossible
        # version cannot be installed anywhere.
        for entry in depends:
            with self.subTest(entry=entry):
                self.assertTrue(any(satisfied(*alt) for alt in entry),
                                f"no installed package satisfies {entry}")

    def test_installs_stripped_programs_in_their_places(self):
        r = run(["dpkg-deb", "-c", DEB])
        self.assertEqual(r.returncode, 0, r.stderr)
        entries = {}
        for line in r.stdout.splitlines():
            mode, owner, _size, _date, _time, path = line.split(None, 5)
            entries[path.removeprefix("./")] = (mode, owner)
        for path, (mode, owner) in entries.items():
            with self.subTest(path=path):
                self.assertEqual(owner, "root/root")
                if not mode.startswith("d"):
                    self.assertTrue(path.startswith(ALLOWED_FOLDERS), "installed outside the package's folders")
        self.assertIn(f"{DEMO}/demo.web", entries)
        for program in (PACK, HOST):
            with self.subTest(program=program):
                self.assertIn(program, entries)
                self.assertEqual(entries[program][0], "-rwxr-xr-x")
                listing = run(["readelf", "-S", "-W", os.path.join(self.tree, program)]).stdout
                sections = set(re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", listing, re.M))
                self.assertIn(".text", sections)
                self.assertFalse(sections & {".symtab", ".debug_info"}, "not stripped")

    def pack(self, project, output):
        """Packs with the extracted packer and no --host: it finds the
        extracted host relative to itself."""
        r = run([os.path.join(self.tree, PACK), project, "-o", output])
        self.assertEqual(r.returncode, 0, r.stderr + r.stdout)
        self.assertTrue(os.access(output, os.X_OK))
        with open(output, "rb") as f:
            data = f.read()
        # A copy of the extracted host with the application's archive after it.
        self.assertGreater(len(data), os.path.getsize(os.path.join(self.tree, HOST)))
        self.assertGreater(zip_end_offset(data), 0, "the output carries no archive")
        return output

    def test_extracted_packer_packs_and_the_output_runs(self):
        if shutil.which("Xvfb") is None or shutil.which("xdotool") is None:
            self.skipTest("Xvfb and xdotool are needed to run the packed programs")
        work = os.path.join(self.root, "work")
        os.makedirs(work)

        # A new project made with the installed packer's --init: the page
        # comes from the archive and its page API reaches the host.
        src = os.path.join(work, "fresh")
        os.makedirs(src)
        with open(os.path.join(src, "index.html"), "w") as f:
            f.write(PAGE)
        r = run([os.path.join(self.tree, PACK), "--init", src])
        self.assertEqual(r.returncode, 0, r.stderr)
        project = r.stdout.strip().splitlines()[-1]
        with open(project, encoding="utf-8") as f:
            json.load(f)
        fresh = self.pack(project, os.path.join(work, "fresh-out", "fresh"))
        with open(os.path.join(os.path.dirname(fresh), "note.txt"), "w") as f:
            f.write("from beside the program")

        # The demo as installed with the package documentation.
        demo = self.pack(os.path.join(self.tree, DEMO, "demo.web"), os.path.join(work, "demo-out", "quill-notes"))

        display = Display()
        sandbox = Sandbox()
        hosts = []
        try:
            host = HostProcess(fresh, sandbox.env(display))
            hosts.append(host)
            m = host.wait_line(CONSOLE + r"T: (read|rejected) (.*)$", timeout=90)
            self.assertEqual(m.groups(), ("read", "from beside the program"))
            host.stop()

            demo_host = HostProcess(demo, sandbox.env(display))
            hosts.append(demo_host)
            display.wait_window("Quill Notes", timeout=90)
            self.assertTrue(demo_host.running(), "\n".join(demo_host.lines[-40:]))
        finally:
            for h in hosts:
                h.stop()
            sandbox.cleanup()
            display.close()


if __name__ == "__main__":
    unittest.main()
