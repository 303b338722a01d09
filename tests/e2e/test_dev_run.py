"""The development run: `brennimar-pack --run` serves a new project from its
folder, reloads the page when a file changes, and answers as the packed
program then does; a packed program never takes a description from outside."""
import json
import os
import queue
import subprocess
import threading
import unittest

from harness import HOST, PACK, HostProcess, HostTestCase, init_project

PAGE = r"""<!DOCTYPE html>
<html><head><title>Loop</title>
<script src="scripts/app.js"></script>
<link rel="stylesheet" href="styles/site.css">
</head><body><script>
async function probe(url) {
  try {
    const r = await fetch(url);
    const bytes = new Uint8Array(await r.arrayBuffer());
    let sum = 0;
    for (const b of bytes) sum = (sum * 31 + b) >>> 0;
    return r.status + " " + r.headers.get("content-type") + " " + bytes.length + " " + sum;
  } catch (e) {
    return "error";
  }
}
// The page API as the page sees it: each namespace with its members.
function api() {
  const out = {};
  for (const name of Object.keys(window.web).sort()) {
    const v = window.web[name];
    out[name] = v && typeof v === "object" ? Object.keys(v).sort().join(",") : typeof v;
  }
  return out;
}
window.addEventListener("load", async function () {
  const report = { version: window.appVersion, color: getComputedStyle(document.body).color, probes: {}, api: api() };
  for (const url of ["scripts/app.js", "styles/site.css", "img/pic.png", "data/info.txt", "DATA/Info.TXT",
                     "data/ext.json", "texts/other.txt", "index.html/scripts/app.js", "scripts/app.js?v=2",
                     "app.js", "notes/readme.md", "renamed.txt", "none.txt"])
    report.probes[url] = await probe(url);
  report.info = await (await fetch("data/info.txt")).text();
  await window.web.variables.setVar("answer", "forty-two");
  report.variable = await window.web.variables.getVar("answer");
  report.title = document.title;
  console.log("T: report " + JSON.stringify(report));
});
</script></body></html>
"""

PNG = b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 3


def app_js(version):
    return f'window.appVersion = "{version}";\n'


def replace_file(path, content):
    """Writes a file as editors save one: a copy renamed over the old file."""
    temp = os.path.join(os.path.dirname(path), "." + os.path.basename(path) + ".saving")
    with open(temp, "w") as f:
        f.write(content)
    os.replace(temp, path)


class DescribedHost(HostProcess):
    """A host started with an open descriptor and the variable naming it."""

    def __init__(self, exe, env, fd):
        env = dict(env, BRENNIMAR_DEV_FD=str(fd))
        self.proc = subprocess.Popen([exe, "--debug"], env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     cwd=os.path.dirname(exe), start_new_session=True, pass_fds=(fd,))
        self.lines = []
        self._queue = queue.Queue()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()


class DevelopmentRunTest(HostTestCase):

    def make_project(self, name, files, edit=None):
        folder = os.path.join(self.workdir, name)
        return folder, init_project(folder, files, edit)

    def report(self, host, pattern=r"\{.*\}"):
        return json.loads(host.wait_console(r"T: report (" + pattern + ")$", timeout=90).group(1))

    def test_edit_reload_then_pack_answers_the_same(self):
        def edit(data):
            data["project"].setdefault("window", {})["title"] = "Dev Loop"
            for entry in data["fileManagement"]["files"]:
                rel = entry["relativePath"]
                if rel == "img\\pic.png":
                    entry["encrypted"] = True
                if rel == "data\\ext.json":
                    entry["storageType"] = "external"
                if rel == "renamed.txt":
                    entry["virtualPath"] = "texts\\other.txt"
                if rel == "notes\\readme.md":
                    entry["inclusionType"] = "excluded"

        folder, project = self.make_project("loop", {
            "index.html": PAGE,
            "scripts/app.js": app_js("v1"),
            "styles/site.css": "body { color: rgb(10, 20, 30); }\n",
            "img/pic.png": PNG,
            "data/info.txt": "one",
            "data/ext.json": '{"external": true}',
            "renamed.txt": "known by another name",
            "notes/readme.md": "# not shipped\n",
        }, edit)

        dev = self.start(PACK, ["--run", project, "--host", HOST, "--", "--debug"], debug=False)
        first = self.report(dev)
        self.assertEqual((first["version"], first["info"]), ("v1", "one"))
        self.display.wait_window("^Dev Loop$")

        # Changed while it runs: the page is loaded again with the new files.
        replace_file(os.path.join(folder, "data", "info.txt"), "two")
        replace_file(os.path.join(folder, "scripts", "app.js"), app_js("v2"))
        second = self.report(dev, r'\{"version":"v2".*"info":"two".*\}')
        self.assertEqual(second["probes"]["img/pic.png"], first["probes"]["img/pic.png"])
        self.assertNotEqual(second["probes"]["data/info.txt"], first["probes"]["data/info.txt"])
        self.assertTrue(dev.running())
        dev.stop()

        out = os.path.join(self.workdir, "loop-out", "loop")
        r = subprocess.run([PACK, project, "-o", out, "--host", HOST], capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr + r.stdout)
        packed = self.start(out)
        self.display.wait_window("^Dev Loop$")
        self.assertEqual(self.report(packed), second)

        probes = second["probes"]
        self.assertTrue(probes["data/ext.json"].startswith("200 application/json"), probes)
        self.assertTrue(probes["texts/other.txt"].startswith("200 text/plain"), probes)
        self.assertFalse(probes["notes/readme.md"].startswith("200"), probes)
        self.assertEqual(second["color"], "rgb(10, 20, 30)")
        self.assertEqual(second["variable"], "forty-two")
        self.assertIn("variables", second["api"])

    def test_only_the_bare_host_takes_a_description(self):
        own_page = '<!DOCTYPE html><script>console.log("T: page own")</script>'
        own = self.build("own", {"index.html": own_page})
        folder, project = self.make_project(
            "foreign", {"index.html": '<!DOCTYPE html><script>console.log("T: page foreign")</script>'})
        with open(project, encoding="utf-8") as f:
            settings = {"fileVersion": "2.0", "project": json.load(f)["project"]}
        description = {"projectFile": project, "folder": folder, "settings": json.dumps(settings),
                       "files": [{"name": "index.html", "path": os.path.join(folder, "index.html")}]}
        fd = os.memfd_create("description", 0)
        try:
            os.write(fd, json.dumps(description).encode())
            for exe, expected in ((own, "own"), (HOST, "foreign")):
                with self.subTest(exe=os.path.basename(exe)):
                    host = DescribedHost(exe, self.sandbox.env(self.display), fd)
                    self.hosts.append(host)
                    self.assertEqual(host.wait_console(r"T: page (\w+)", timeout=90).group(1), expected)
                    host.stop()
        finally:
            os.close(fd)


if __name__ == "__main__":
    unittest.main()
