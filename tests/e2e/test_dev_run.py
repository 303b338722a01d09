"""The development run: `brennimar-pack --run` serves a new project from its
folder, reloads the page when a file changes, and answers as the packed
program then does; a packed program never takes a description from outside.
Its terminal shows what went wrong (console lines with level and place,
packaged files not found and why); the developer tools are on unless the
project says otherwise; a reload leaves no page-built menu behind; an edit
of the project file starts the host again with the window where it was."""
import json
import os
import queue
import re
import subprocess
import threading
import time
import unittest

from harness import HOST, PACK, HostProcess, HostTestCase, init_project
from test_popups import geometry, stable_geometry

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


def make_project(workdir, name, files, edit=None):
    """A project folder of `files` below `workdir`; returns it and its project file."""
    folder = os.path.join(workdir, name)
    return folder, init_project(folder, files, edit)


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
        return make_project(self.workdir, name, files, edit)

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


# A console line on the development run's terminal, up to the page's text.
TERMINAL_INFO = r"^info \S+:\d+: "

PROBLEM_PAGE = r"""<!DOCTYPE html>
<html><head><title>Problems</title><script src="scripts/app.js"></script></head>
<body><script>
window.addEventListener("load", async function () {
  const answers = [];
  for (const url of ["draft.js", "nothere.js", "%1b%5b2Jevil.js"])
    answers.push(await fetch(url).then(r => r.status, () => "failed"));
  console.log("T: fetched " + answers.join(" "));
});
</script></body></html>
"""

PROBLEM_SCRIPT = """// the lines below are counted by the test
console.warn("careful");
console.error("boom");
console.error("\\x1b[2Jcleared\\x1b]0;owned\\x07");
"""

MENU_PAGE = r"""<!DOCTYPE html>
<html><head><title>Menu Reload</title><script src="scripts/app.js"></script></head>
<body><script>
const load = Number(sessionStorage.getItem("loads") || 0) + 1;
sessionStorage.setItem("loads", String(load));
window.web.events.onAppMenuItemClick = function (id) { console.log("T: click " + id); };
window.addEventListener("load", async function () {
  let answer;
  try {
    answer = await window.web.appMenu.createMenu({ items: JSON.stringify([
      { id: 1, caption: "File", items: [{ id: 10 * load, caption: "Item of load " + load }] }]) });
  } catch (e) {
    answer = "rejected: " + e;
  }
  console.log("T: created " + load + " " + JSON.stringify(answer));
});
</script></body></html>
"""


class DevelopmentRunTerminalTest(HostTestCase):
    """The terminal of a run without --debug: what the page logs and asks for."""

    def test_console_levels_places_and_files_not_found(self):
        folder, project = make_project(self.workdir, "problems", {
            "index.html": PROBLEM_PAGE, "scripts/app.js": PROBLEM_SCRIPT})
        # Added after the project was made: in the folder, but not listed.
        with open(os.path.join(folder, "draft.js"), "w") as f:
            f.write("// not listed\n")

        dev = self.start(PACK, ["--run", project, "--host", HOST], debug=False)
        dev.wait_line(TERMINAL_INFO + r"T: fetched ", timeout=90)
        dev.wait_line(r"^404 draft\.js \u2014 not listed in problems\.web$", timeout=10)
        dev.wait_line(r"^404 nothere\.js \u2014 missing from the folder$", timeout=10)
        dev.wait_line(r"^warning scripts/app\.js:2: careful$", timeout=10)
        dev.wait_line(r"^error scripts/app\.js:3: boom$", timeout=10)
        # What the page controls reaches the terminal as text, never as control sequences.
        dev.wait_line(re.escape(r"error scripts/app.js:4: \x1b[2Jcleared\x1b]0;owned\x07") + "$", timeout=10)
        dev.wait_line(re.escape(r"404 \x1b[2Jevil.js") + " \u2014 missing from the folder$", timeout=10)
        raw = [line for line in dev.lines if any(ord(c) < 0x20 and c != "\t" for c in line)]
        self.assertEqual(raw, [], "no control character from the page, and no colour off a terminal")
        self.assertFalse([line for line in dev.lines if "favicon" in line], "only the page's own requests are noted")


class DevelopmentRunWindowTest(HostTestCase):
    window_manager = True

    def test_developer_tools_are_on_without_a_setting(self):
        _, project = make_project(self.workdir, "tools", {
            "index.html": "<html><head><title>t</title></head><body><p>page</p>"
                          "<script>console.log('T: up')</script></body></html>"},
            lambda data: data["project"]["window"].update(title="Tools Run"))
        with open(project, encoding="utf-8") as f:
            self.assertNotIn("developer", json.load(f)["project"]["advanced"], "--init leaves it unset")
        dev = self.start(PACK, ["--run", project, "--host", HOST], debug=False)
        dev.wait_line(TERMINAL_INFO + "T: up", timeout=90)
        window = self.display.wait_window("^Tools Run$")[0]
        deadline = time.time() + 30
        while not self.display.find_windows("Tools Run - Developer Tools") and time.time() < deadline:
            self.display.xdotool("windowactivate", "--sync", window)
            self.display.xdotool("key", "--window", window, "F12")
            time.sleep(1.0)
        self.display.wait_window("Tools Run - Developer Tools", timeout=5)

    def test_reloads_leave_no_page_menu_behind(self):
        folder, project = make_project(self.workdir, "menus", {
            "index.html": MENU_PAGE, "scripts/app.js": app_js("v1")},
            lambda data: data["project"]["window"].update(title="Menu Reload"))
        dev = self.start(PACK, ["--run", project, "--host", HOST], debug=False)
        created = TERMINAL_INFO + r'T: created {} (.*)$'
        ok = '"Menu created successfully"'
        self.assertEqual(dev.wait_line(created.format(1), timeout=90).group(1), ok)
        # Each edit reloads the page; each new document builds its menu afresh.
        for load in (2, 3):
            replace_file(os.path.join(folder, "scripts", "app.js"), app_js(f"v{load}"))
            self.assertEqual(dev.wait_line(created.format(load), timeout=60).group(1), ok)

        # The bar holds the last page's menu alone: its first entry's first item is load 3's.
        window = self.display.wait_window("^Menu Reload$")[0]
        self.display.xdotool("windowactivate", "--sync", window)
        for _ in range(3):
            self.display.xdotool("mousemove", "--window", window, "20", "10", check=True)
            self.display.xdotool("click", "1", check=True)
            time.sleep(0.5)
            self.display.xdotool("key", "Down", check=True)
            self.display.xdotool("key", "Return", check=True)
            try:
                self.assertEqual(dev.wait_line(TERMINAL_INFO + r"T: click (\d+)$", timeout=5).group(1), "30")
                break
            except AssertionError:
                self.display.xdotool("key", "Escape")
        else:
            self.fail("the page's menu was not chosen; terminal:\n" + "\n".join(dev.lines[-30:]))
        self.assertEqual([l for l in dev.lines if "Menu already exists" in l], [])

    def test_project_edit_starts_again_where_the_window_was(self):
        def edit(data):
            data["project"]["window"]["title"] = "Place One"
            data["project"]["advanced"]["centerWin"] = "True"
        _, project = make_project(self.workdir, "place", {
            "index.html": "<html><head><title>x</title></head><body><script>console.log('T: up')</script>"
                          "</body></html>"}, edit)
        dev = self.start(PACK, ["--run", project, "--host", HOST], debug=False)
        window = self.display.wait_window("^Place One$", timeout=90)[0]
        dev.wait_line(TERMINAL_INFO + "T: up", timeout=90)
        start = stable_geometry(self.display, window)
        wanted = (start[0] + 57, start[1] + 31, start[2] - 100, start[3] - 60)
        self.display.xdotool("windowsize", "--sync", window, str(wanted[2]), str(wanted[3]))
        self.display.xdotool("windowmove", "--sync", window, str(wanted[0]), str(wanted[1]))
        moved = stable_geometry(self.display, window)
        self.assertNotEqual(moved, start)

        with open(project, encoding="utf-8") as f:
            data = json.load(f)
        data["project"]["window"]["title"] = "Place Two"
        with open(project + ".new", "w", encoding="utf-8") as f:
            json.dump(data, f, indent=4)
        os.replace(project + ".new", project)

        again = self.display.wait_window("^Place Two$", timeout=90)[0]
        self.assertEqual(stable_geometry(self.display, again), moved)
        self.assertEqual(self.display.find_windows("^Place One$"), [])
        self.assertTrue(dev.running())


if __name__ == "__main__":
    unittest.main()
