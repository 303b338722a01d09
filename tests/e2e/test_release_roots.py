"""A program and its package packed on this system install and run in clean
roots of Debian 12 and 13: the package's Depends alone, through apt, must
bring every library the program needs, on either release; and a program
whose libzip is taken away says which package to install.

Opt-in (BRENNIMAR_RELEASE_ROOTS=1): each root is made anew with debootstrap
(minbase) and apt fetches the engine from the Debian registry, a few minutes
a release. Needs root, debootstrap and the network to the registry; skips
cleanly without them.
"""
import os
import shutil
import subprocess
import tempfile
import unittest
import uuid

from harness import PACK, HOST, Sandbox, init_project, set_setting

RELEASES = [("debian12", "bookworm"), ("debian13", "trixie")]

# Runs in a mount namespace of its own, so every mount goes away with it:
# makes the root, installs the package with apt, starts the program (no
# display: Qt's offscreen platform) until its page has written the file
# that proves it runs, then takes libzip away and starts it once more.
ROOT_SCRIPT = r'''
set -euo pipefail
root="$1" suite="$2" mirror="$3" deb="$4" package="$5" marker="$6"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 \
  || { tail -n 20 "$root.debootstrap.log" >&2; exit 10; }
printf 'Acquire::Check-Valid-Until "false";\nAPT::Install-Recommends "false";\n' \
  >"$root/etc/apt/apt.conf.d/90release-test"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
cp "$deb" "$root/tmp/program.deb"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
mount -t sysfs sysfs "$root/sys"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive "$@"; }
in_root apt-get update -qq
in_root apt-get install -y -qq /tmp/program.deb >"$root.apt.log" 2>&1 || { tail -n 30 "$root.apt.log" >&2; exit 11; }
echo "DEPENDS-INSTALLED"
mkdir -m 700 "$root/tmp/run"
in_root env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/run timeout 90 "/usr/bin/$package" \
  >"$root/tmp/run.log" 2>&1 </dev/null &
pid=$!
for _ in $(seq 1 900); do [ -s "$root$marker" ] && break; sleep 0.1; done
kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
if [ ! -s "$root$marker" ]; then tail -n 30 "$root/tmp/run.log" >&2; exit 12; fi
echo "PAGE-WROTE: $(cat "$root$marker")"
zip=$(in_root dpkg-query -W -f='${Package} ${db:Status-Status}\n' libzip5 libzip4 2>/dev/null \
      | awk '$2 == "installed" {print $1}')
in_root dpkg --remove --force-depends "$zip" >/dev/null 2>&1
in_root env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/run timeout 30 "/usr/bin/$package" \
  >"$root/tmp/nozip.log" 2>&1 </dev/null &
pid=$!
for _ in $(seq 1 300); do grep -q "install libzip" "$root/tmp/nozip.log" && break; sleep 0.1; done
kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
echo "WITHOUT-LIBZIP: $(head -c 2000 "$root/tmp/nozip.log" | tr '\n' ' ')"
'''


def machine_mirror():
    """The Debian mirror this machine's apt uses, so the roots reach the same registry."""
    import glob
    import re
    for path in glob.glob("/etc/apt/sources.list.d/*.sources"):
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = re.match(r"\s*URIs:\s*(\S+/debian)/?\s*$", line)
                if m:
                    return m.group(1)
    for path in ["/etc/apt/sources.list"] + glob.glob("/etc/apt/sources.list.d/*.list"):
        if os.path.exists(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    words = [w for w in line.split() if not w.startswith("[")]
                    if len(words) > 1 and words[0] == "deb" and words[1].rstrip("/").endswith("/debian"):
                        return words[1].rstrip("/")
    return None


class ReleaseRootsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if os.environ.get("BRENNIMAR_RELEASE_ROOTS") != "1":
            raise unittest.SkipTest("set BRENNIMAR_RELEASE_ROOTS=1 to install into fresh Debian 12 and 13 roots")
        if not PACK or not HOST:
            raise unittest.SkipTest("BRENNIMAR_PACK and BRENNIMAR_HOST are not set")
        if os.geteuid() != 0:
            raise unittest.SkipTest("debootstrap and chroot need root")
        for tool in ("debootstrap", "unshare", "dpkg-shlibdeps"):
            if shutil.which(tool) is None:
                raise unittest.SkipTest(f"{tool} is not installed")
        cls.mirror = os.environ.get("BRENNIMAR_ROOT_MIRROR") or machine_mirror()
        if not cls.mirror:
            raise unittest.SkipTest("no Debian mirror in /etc/apt (set BRENNIMAR_ROOT_MIRROR)")
        cls.sandbox = Sandbox()
        tag = uuid.uuid4().hex[:8]
        cls.package = f"brn-release-{tag}"
        cls.marker = f"/tmp/started-{tag}.txt"
        src = os.path.join(cls.sandbox.root, "app")
        page = ("<!DOCTYPE html><html><head><title>Release</title></head><body><script>"
                "window.web.files.writeTextFile({ filePath: %r, contents: navigator.userAgent });"
                "</script></body></html>") % cls.marker

        def edit(data):
            set_setting(data["project"], "appTitle", f"Brn Release {tag}")
            set_setting(data["project"], "version", "1.0")

        project = init_project(src, {"index.html": page}, edit)
        dist = os.path.join(cls.sandbox.root, "dist")
        r = subprocess.run([PACK, project, "-o", os.path.join(dist, "release"), "--host", HOST, "--deb"],
                           capture_output=True, text=True, timeout=300)
        if r.returncode != 0:
            raise AssertionError(r.stderr + r.stdout)
        cls.deb = next(os.path.join(dist, f) for f in os.listdir(dist) if f.endswith(".deb"))

    @classmethod
    def tearDownClass(cls):
        if hasattr(cls, "sandbox"):
            cls.sandbox.cleanup()

    def test_package_installs_and_program_runs_on_both_releases(self):
        for name, suite in RELEASES:
            with self.subTest(release=name):
                folder = tempfile.mkdtemp(prefix=f"brn-{name}-", dir="/var/tmp")
                root = os.path.join(folder, "root")
                try:
                    r = subprocess.run(["unshare", "--mount", "--propagation", "private", "--", "bash", "-c",
                                        ROOT_SCRIPT, "_", root, suite, self.mirror, self.deb, self.package,
                                        self.marker], capture_output=True, text=True, timeout=1500)
                    out = r.stdout + r.stderr
                    self.assertEqual(r.returncode, 0, out)
                    self.assertIn("DEPENDS-INSTALLED", r.stdout, out)
                    # The page ran: the engine's own user agent names its Chrome.
                    self.assertRegex(r.stdout, r"PAGE-WROTE: .*Chrome/\d+", out)
                    without = r.stdout.split("WITHOUT-LIBZIP:", 1)[1]
                    self.assertIn("libzip5", without, out)
                    self.assertIn("libzip4", without, out)
                finally:
                    # Nothing is mounted any more: the mount namespace is gone.
                    subprocess.run(["rm", "-rf", "--one-file-system", folder], timeout=300)
