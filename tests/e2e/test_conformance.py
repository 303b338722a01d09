"""Pages behave as they would in a browser: what a page's scripts see of
the page area from their first line on."""
import json
import os
import tempfile
import unittest

from harness import StaticServer
from test_window_chrome import WindowCase
from test_window_commands import results

# The page logs the viewport its first script saw, the one at `load`, and
# the size at every resize event for a while.
VIEWPORT_PAGE = r"""<!DOCTYPE html><html><head><title>%(title)s</title><script>
function log(label, value) { console.log("T: " + label + " " + JSON.stringify(value)); }
var size = function () { return [window.innerWidth, window.innerHeight]; };
var first = size(), resizes = [];
window.addEventListener("resize", function () { resizes.push(size()); });
window.addEventListener("load", function () {
  var atLoad = size();
  setTimeout(function () { log("viewport", { first: first, load: atLoad, resizes: resizes }); }, 2500);
});
</script></head><body style="margin:0">page area</body></html>"""


class FirstViewportTest(WindowCase):
    def test_the_first_script_sees_the_final_page_area(self):
        # The page area is the configured size whatever margin surrounds it.
        for margin in ("0", "25"):
            with self.subTest(margin=margin):
                name = "First viewport " + margin
                exe = self.build("viewport" + margin, {"index.html": VIEWPORT_PAGE % {"title": name}},
                                 settings={"window.title": name, "window.width": "640", "window.height": "420",
                                           "ui.appMargin": margin})
                host = self.start(exe)
                host.wait_console(r"T: viewport\b", timeout=90)
                seen = results(host)["viewport"]
                # The engine may announce the page area once more as it is
                # first shown; what matters is that no other size is seen.
                self.assertEqual((seen["first"], seen["load"]), ([640, 420], [640, 420]), seen)
                self.assertEqual([size for size in seen["resizes"] if size != [640, 420]], [], seen)
                host.stop()


# What each place a script can run in reports: fetch() and XMLHttpRequest of
# a packaged file and of a missing one, whether a script that starts with
# "use strict" is strict, and the line an error reports.
PROBE = r"""function probe() {
  function viaXhr(url) {
    return new Promise(function (resolve) {
      var x = new XMLHttpRequest();
      x.open("GET", url);
      x.onload = function () { resolve([x.status, x.responseText]); };
      x.onerror = function () { resolve(["error"]); };
      x.send();
    });
  }
  function viaFetch(url) {
    return fetch(url).then(function (r) { return r.text().then(function (t) { return [r.status, t]; }); },
                           function (e) { return ["rejected", String(e)]; });
  }
  var base = typeof TARGET !== "undefined" ? TARGET : "";
  return Promise.all([viaFetch(base + "data.json"), viaFetch(base + "missing.json"),
                      viaXhr(base + "data.json"), viaXhr(base + "missing.json"),
                      viaFetch("file:///data.json"), viaFetch("file:///missing.json")]).then(function (r) {
    return { "fetch data": r[0], "fetch missing": r[1][0], "xhr data": r[2], "xhr missing": r[3][0],
             "disk fetch data": r[4], "disk fetch missing": r[5][0],
             strict: (function () { return this === undefined; })(), wrapped: !!fetch.__packagedFetch };
  });
}
"""

# The worker scripts start with their directive (or import) so the fetch
# wrapper has to go after it; LINE_AT marks a line whose number is checked.
WORKER_HEAD = '// a dedicated worker\n"use strict";\nvar line = Number(/\\.m?js:(\\d+):/.exec(new Error().stack)[1]);\n'
WORKER_LINE = 3
WORKER = WORKER_HEAD + PROBE + "probe().then(function (r) { r.line = line; postMessage(r); });\n"
MODULE = ('import { tag } from "./helper.mjs";\nvar line = Number(/\\.m?js:(\\d+):/.exec(new Error().stack)[1]);\n' +
          PROBE + "probe().then(function (r) { r.line = line; r.tag = tag; postMessage(r); });\n")
MODULE_LINE = 2
SHARED = ("'use strict';\nvar line = Number(/\\.m?js:(\\d+):/.exec(new Error().stack)[1]);\n" + PROBE +
          "self.onconnect = function (e) { var port = e.ports[0];\n"
          "  probe().then(function (r) { r.line = line; port.postMessage(r); }); };\n")
SHARED_LINE = 2

FETCH_PAGE = r"""<!DOCTYPE html><html><head><title>Fetch places</title><script src="probe.js"></script><script>
var results = {}, expected = %(expected)s, told = false;
function tell() { if (!told) { told = true; console.log("T: places " + JSON.stringify(results)); } }
function got(place, value) {
  results[place] = value;
  if (expected.every(function (p) { return p in results; })) tell();
}
setTimeout(tell, 40000); // what came, should a place never answer
function failed(place) { return function (e) { got(place, "failed: " + (e && e.message || e)); }; }
window.addEventListener("message", function (e) { got(e.data.place, e.data.result); });
probe().then(function (r) { got("document", r); });
var w = new Worker("worker.js"); w.onmessage = function (e) { got("worker", e.data); }; w.onerror = failed("worker");
var m = new Worker("module.mjs", { type: "module" });
m.onmessage = function (e) { got("module worker", e.data); }; m.onerror = failed("module worker");
var s = new SharedWorker("shared.js"); s.port.onmessage = function (e) { got("shared worker", e.data); };
s.onerror = failed("shared worker");
</script></head><body>
<iframe src="frame.html"></iframe>%(remote)s
</body></html>"""

FRAME = r"""<!DOCTYPE html><script src="probe.js"></script><script>
probe().then(function (r) { parent.postMessage({ place: "frame", result: r }, "*"); });
</script>"""

# A web page in a frame of the application's page, and its worker, asking
# for packaged addresses: refused whatever the file.
REMOTE_FRAME = r"""<!DOCTYPE html><script>
var w = new Worker("remote-worker.js");
w.onmessage = function (e) { parent.postMessage({ place: "remote worker", result: e.data }, "*"); };
w.onerror = function (e) { parent.postMessage({ place: "remote worker", result: "failed: " + e.message }, "*"); };
</script>"""
REMOTE_WORKER = 'var TARGET = "app://content/";\n' + PROBE + "probe().then(function (r) { postMessage(r); });\n"


class FetchEverywhereTest(WindowCase):
    def test_fetch_and_xhr_answer_alike_in_every_place(self):
        site = tempfile.mkdtemp(dir=self.sandbox.root)
        for name, text in (("remote.html", REMOTE_FRAME), ("remote-worker.js", REMOTE_WORKER)):
            with open(os.path.join(site, name), "w") as f:
                f.write(text)
        server = StaticServer(site)
        self.addCleanup(server.close)
        places = ["document", "frame", "worker", "module worker", "shared worker", "remote worker"]
        page = FETCH_PAGE % {"expected": json.dumps(places),
                             "remote": '<iframe src="%s/remote.html"></iframe>' % server.origin}
        exe = self.build("fetch_places", {
            "index.html": page, "frame.html": FRAME, "probe.js": PROBE, "worker.js": WORKER,
            "module.mjs": MODULE, "helper.mjs": 'export const tag = "helper";\n', "shared.js": SHARED,
            "data.json": '{"v":1}'}, settings={"window.title": "Fetch places"})
        host = self.start(exe)
        host.wait_console(r"T: places\b", timeout=90)
        seen = results(host)["places"]
        # "file:///" is the packaged address the host maps to app://content/.
        packaged = {"fetch data": [200, '{"v":1}'], "fetch missing": 404, "xhr data": [200, '{"v":1}'],
                    "xhr missing": 404, "disk fetch data": [200, '{"v":1}'], "disk fetch missing": 404}
        refused = {"fetch data": ["rejected"], "fetch missing": "rejected", "xhr data": ["error"],
                   "xhr missing": "error", "disk fetch data": ["rejected"], "disk fetch missing": "rejected"}
        # (place, answers, strict, line of the marked statement)
        cases = [
            ("document", packaged, False, None),
            ("frame", packaged, False, None),
            ("worker", packaged, True, WORKER_LINE),
            ("module worker", packaged, True, MODULE_LINE),
            ("shared worker", packaged, True, SHARED_LINE),
            ("remote worker", refused, False, None),
        ]
        for place, answers, strict, line in cases:
            got = seen.get(place)
            with self.subTest(place=place):
                self.assertIsInstance(got, dict, got)
                for request, want in answers.items():
                    answer = got[request]
                    if isinstance(want, list) and want[0] == "rejected":
                        answer = answer[:1]
                    self.assertEqual(answer, want, (request, got))
                self.assertEqual(got["strict"], strict, got)
                if line is not None:
                    self.assertEqual(got["line"], line, "the script keeps its line numbers")
        self.assertEqual(seen["module worker"].get("tag"), "helper")
        host.stop()




# A page's script moves between the application's own pages: a reload and a
# change of location, neither started by a click.
MOVING_PAGES = {
    "index.html": r"""<!DOCTYPE html><html><head><title>%(title)s</title><script>
var runs = Number(sessionStorage.getItem("runs") || 0) + 1;
sessionStorage.setItem("runs", runs);
console.log("T: first " + runs);
window.addEventListener("load", function () {
  setTimeout(function () { if (runs === 1) location.reload(); else location.href = "second.html?from=script"; }, 100);
});
</script></head><body>first</body></html>""",
    "second.html": r"""<!DOCTYPE html><html><head><title>%(title)s</title></head><body><script>
console.log("T: second " + JSON.stringify(location.search));
</script></body></html>""",
}


class ScriptNavigationTest(WindowCase):
    def test_reload_and_location_change_from_script(self):
        name = "Moving pages"
        exe = self.build("moving", {k: v % {"title": name} for k, v in MOVING_PAGES.items()},
                         settings={"window.title": name})
        host = self.start(exe)
        host.wait_console(r"T: second\b", timeout=90)
        got = results(host)
        self.assertEqual((got["first"], got["second"]), (2, "?from=script"))


# The first run stores a value each way a page can; the second reads them
# back. Service workers are refused on the application's own scheme (a
# registered worker would stand between the program and its own pages).
STORAGE_PAGE = r"""<!DOCTYPE html><html><head><title>%(title)s</title><script>
function log(label, value) { console.log("T: " + label + " " + JSON.stringify(value)); }
function database() {
  return new Promise(function (resolve, reject) {
    var open = indexedDB.open("notes", 1);
    open.onupgradeneeded = function () { open.result.createObjectStore("kept"); };
    open.onsuccess = function () { resolve(open.result); };
    open.onerror = function () { reject(open.error); };
  });
}
function request(r) { return new Promise(function (resolve, reject) { r.onsuccess = function () { resolve(r.result); }; r.onerror = function () { reject(r.error); }; }); }
window.addEventListener("load", async function () {
  var db = await database();
  var got = { local: localStorage.getItem("kept"),
              indexed: await request(db.transaction("kept").objectStore("kept").get("kept")) || null };
  localStorage.setItem("kept", "local value");
  var tx = db.transaction("kept", "readwrite");
  tx.objectStore("kept").put("indexed value", "kept");
  await new Promise(function (resolve) { tx.oncomplete = resolve; });
  document.cookie = "kept=cookie value";
  got.cookie = document.cookie;
  try { await navigator.serviceWorker.register("sw.js"); got.worker = "registered"; }
  catch (e) { got.worker = e.name; }
  log("storage", got);
});
</script></head><body>storage</body></html>"""


class StorageTest(WindowCase):
    def test_local_storage_and_indexed_db_last_from_run_to_run(self):
        name = "Kept storage"
        exe = self.build("storage", {"index.html": STORAGE_PAGE % {"title": name}, "sw.js": "// a worker\n"},
                         settings={"window.title": name})
        # The engine keeps no cookies for the application's scheme.
        expected = [{"local": None, "indexed": None, "cookie": "", "worker": "TypeError"},
                    {"local": "local value", "indexed": "indexed value", "cookie": "", "worker": "TypeError"}]
        for run, want in enumerate(expected):
            with self.subTest(run=run):
                host = self.start(exe)
                host.wait_console(r"T: storage\b", timeout=90)
                self.assertEqual(results(host)["storage"], want)
                # Closed the way a person closes it, so the browser's storage is written out.
                self.display.request_close(self.display.wait_window("^" + name + "$")[0])
                self.assertEqual(host.wait_exit(30), 0)


if __name__ == "__main__":
    unittest.main()
