"""Real applications from the npm registry, packed as their authors would
pack them: TiddlyWiki saving itself by download (and asking before unsaved
changes are lost), a reveal.js deck with its speaker view, and a pdf.js
viewer whose home page lies in a subfolder.

scripts/fetch-test-apps installs the applications at pinned versions into a
folder outside git (scripts/test runs it before the tests; the tests run it
too when the folder is missing or stale). Without npm or the registry the
tests skip."""
import json
import os
import re
import subprocess
import time
import unittest

from test_close_prompts import LEAVE_TITLE
from test_window_chrome import WindowCase, wait_for
from test_window_commands import results

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
APPS = os.environ.get("BRENNIMAR_TEST_APPS") or os.path.join(ROOT, os.environ.get("BUILD_DIR", "build"), "test-apps")
MODULES = os.path.join(APPS, "npm", "node_modules")

PROBE_HEAD = r"""function log(label, value) { console.log("T: " + label + " " + JSON.stringify(value)); }
"""

# Waits for the wiki to have booted, adds a tiddler and saves the wiki the
# way its save button does. A click then changes the wiki without saving it.
WIKI_PROBE = PROBE_HEAD + r"""
(function ready() {
  if (!(window.$tw && $tw.rootWidget && $tw.saverHandler && $tw.wiki)) { setTimeout(ready, 100); return; }
  log("wiki", { version: $tw.version, savers: $tw.saverHandler.savers.map(function (s) { return s.info.name; }) });
  $tw.wiki.addTiddler(new $tw.Tiddler({ title: "Probe", text: "kept" }));
  $tw.rootWidget.dispatchEvent({ type: "tm-save-wiki" });
  document.addEventListener("click", function () {
    $tw.wiki.addTiddler(new $tw.Tiddler({ title: "Unsaved", text: "not saved yet" }));
    // The saver counts changes when the wiki reports them, a tick later.
    setTimeout(function () { log("dirty", $tw.saverHandler.isDirty()); }, 500);
  }, { once: true });
})();
"""

DECK = r"""<!DOCTYPE html><html><head><meta charset="utf-8"><title>Deck</title>
<link rel="stylesheet" href="dist/reset.css"><link rel="stylesheet" href="dist/reveal.css">
<link rel="stylesheet" href="dist/theme/black.css"></head>
<body><div class="reveal"><div class="slides">
<section><h1>One</h1><aside class="notes">first note</aside></section>
<section><h1>Two</h1><aside class="notes">second note</aside></section>
<section><section><h1>Three A</h1></section><section><h1>Three B</h1></section></section>
</div></div>
<script src="dist/reveal.js"></script><script src="plugin/notes/notes.js"></script><script src="probe.js"></script>
</body></html>
"""

# The deck reports how it started and moves on a slide; the window its notes
# plugin opens is kept to read what the speaker view shows.
DECK_PROBE = PROBE_HEAD + r"""
var receiver = /receiver/.test(location.search);
var speaker = null;
var realOpen = window.open;
window.open = function () {
  speaker = realOpen.apply(window, arguments);
  setTimeout(function () { log("speakerWindow", { closed: !speaker || speaker.closed }); }, 1000);
  return speaker;
};
var watchdog = setTimeout(function () { if (!receiver) log("deck", { hung: true }); }, 20000);
Reveal.initialize({ plugins: [RevealNotes], hash: false }).then(function () {
  clearTimeout(watchdog);
  if (receiver) return;
  var slides = document.querySelector(".reveal .slides").getBoundingClientRect();
  var first = Reveal.getIndices();
  Reveal.next();
  log("deck", { ready: Reveal.isReady(), total: Reveal.getTotalSlides(), first: first, next: Reveal.getIndices(),
                viewport: [window.innerWidth, window.innerHeight], scale: Reveal.getScale(),
                slides: [Math.round(slides.width), Math.round(slides.height)] });
});
window.addEventListener("message", function (e) {
  var data = null;
  try { data = JSON.parse(e.data); } catch (err) { return; }
  if (data && data.namespace === "reveal-notes" && data.type === "connected") log("connected", e.origin);
});
// What the speaker view shows: its connection message, the current slide's
// notes and the slide its own copy of the deck is on.
function speakerState() {
  if (!speaker) return { open: false };
  var doc = speaker.document;
  var status = doc.querySelector("#connection-status");
  var notes = doc.querySelector(".speaker-controls-notes .value");
  var frame = doc.querySelector("#current-slide iframe");
  var deck = null;
  try { deck = frame && frame.contentWindow.Reveal && frame.contentWindow.Reveal.getIndices(); } catch (err) {}
  return { open: !speaker.closed, title: doc.title, origin: speaker.location.origin,
           status: status && status.style.display !== "none" ? status.textContent.trim() : "",
           notes: notes ? notes.textContent.trim() : null, deck: deck };
}
// Reports the speaker view once it shows `notes` (or after 20 s, what it shows then).
function reportSpeaker(label, notes, then) {
  var deadline = Date.now() + 20000;
  (function poll() {
    var state;
    try { state = speakerState(); } catch (err) { state = { error: String(err) }; }
    if (state.notes === notes || Date.now() > deadline) { log(label, state); if (then) then(); return; }
    setTimeout(poll, 250);
  })();
}
document.addEventListener("keydown", function (e) {
  if (e.key !== "s" || receiver) return;
  setTimeout(function () {
    reportSpeaker("speaker", "second note", function () {
      Reveal.next();
      reportSpeaker("speakerAfterNext", "", null);
    });
  }, 0);
});
"""

# A viewer page in a subfolder of the application, as pdf.js's own viewer
# is: the library and its worker one folder up, the document beside it.
VIEWER = r"""<!DOCTYPE html><html><head><meta charset="utf-8"><title>PDF Viewer</title></head>
<body style="margin:0"><canvas id="page"></canvas>
<script type="module">
import * as pdfjsLib from "../build/pdf.mjs";
function log(label, value) { console.log("T: " + label + " " + JSON.stringify(value)); }
pdfjsLib.GlobalWorkerOptions.workerSrc = "../build/pdf.worker.mjs";
try {
  const task = pdfjsLib.getDocument({ url: "sample.pdf" });
  const doc = await task.promise;
  const page = await doc.getPage(1);
  const content = await page.getTextContent();
  const viewport = page.getViewport({ scale: 1 });
  const canvas = document.getElementById("page");
  canvas.width = viewport.width;
  canvas.height = viewport.height;
  const context = canvas.getContext("2d");
  await page.render({ canvasContext: context, viewport }).promise;
  const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
  let inked = 0;
  for (let i = 0; i < pixels.length; i += 4) if (pixels[i + 3] > 0 && pixels[i] < 128) inked++;
  log("pdf", { pages: doc.numPages, text: content.items.map((item) => item.str).join(" "),
               worker: !!(task._worker && task._worker._webWorker), size: [canvas.width, canvas.height], inked });
} catch (e) {
  log("pdf", { error: String(e && e.message || e) });
}
</script></body></html>
"""

PDF_TEXT = "Packaged viewer page one"


def minimal_pdf(pages):
    """A valid PDF of one text line per page (Helvetica), with its cross-reference table."""
    count = len(pages)
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % (4 + 2 * i) for i in range(count)) +
               b"] /Count %d >>" % count,
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    for i, text in enumerate(pages):
        stream = b"BT /F1 24 Tf 72 720 Td (" + text.encode("latin-1") + b") Tj ET"
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >>"
                       b" /Contents %d 0 R >>" % (5 + 2 * i))
        objects.append(b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream")
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def package_files(folder, names=None):
    """Files below `folder` (or only `names` of it) as the project lists them: relative name -> bytes."""
    files = {}
    for base, _, found in os.walk(folder):
        for name in found:
            path = os.path.join(base, name)
            rel = os.path.relpath(path, folder)
            if names is None or rel in names:
                with open(path, "rb") as f:
                    files[rel] = f.read()
    return files


def wiki_tiddlers(html):
    """The tiddlers of a saved single-file wiki (its JSON tiddler stores)."""
    found = []
    for m in re.finditer(rb'<script class="tiddlywiki-tiddler-store" type="application/json">(.*?)</script>',
                         html, re.S):
        found += json.loads(m.group(1).decode("utf-8"))
    return found


class RealAppsTest(WindowCase):

    @classmethod
    def setUpClass(cls):
        # Nothing to do when the folder holds the pinned versions already.
        subprocess.run([os.path.join(ROOT, "scripts", "fetch-test-apps")], timeout=900,
                       env=dict(os.environ, BRENNIMAR_TEST_APPS=APPS),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not os.path.exists(os.path.join(APPS, "ready")):
            raise unittest.SkipTest("the applications from npm are not installed in " + APPS +
                                    " (scripts/fetch-test-apps needs npm and the registry)")
        super().setUpClass()

    def pack(self, name, files, settings):
        all_settings = {"guid": self.guid, "appTitle": name, "window.title": name, "window.width": "900",
                        "window.height": "640", "ui.appMargin": "0", "advanced.saveUserWinPos": "False"}
        all_settings.update(settings)
        return self.build(name.replace(" ", "_"), files, all_settings)

    def seen_line(self, host, pattern, timeout):
        try:
            host.wait_line(pattern, timeout=timeout)
            return True
        except AssertionError:
            return False

    def window_of(self, host):
        """The host's main window (the first window of its process that is shown)."""
        return wait_for(lambda: self.display.xdotool("search", "--onlyvisible", "--pid", str(host.proc.pid)).split(),
                        timeout=60, what="the main window")[0]

    def test_tiddlywiki_saves_by_download_and_asks_before_losing_changes(self):
        with open(os.path.join(APPS, "empty.html"), "rb") as f:
            wiki = f.read()
        head = wiki.index(b"<head>") + len(b"<head>")
        exe = self.pack("Wiki", {"index.html": wiki[:head] + b'<script src="probe.js"></script>' + wiki[head:],
                                 "probe.js": WIKI_PROBE}, {})
        host = self.start(exe)
        downloads = os.path.join(self.sandbox.home, "Downloads")
        saved = os.path.join(downloads, "index.html")

        # The browser saver hands the whole wiki to the download folder
        # under the page's own name, without a dialog.
        def whole_file():
            try:
                with open(saved, "rb") as f:
                    data = f.read()
            except FileNotFoundError:
                return None
            return data if data.rstrip().endswith(b"</html>") else None
        data = wait_for(whole_file, timeout=120, what="the saved wiki in " + downloads)
        self.assertIn("download", results(host)["wiki"]["savers"])
        tiddlers = {t.get("title"): t for t in wiki_tiddlers(data)}
        self.assertEqual(tiddlers.get("Probe", {}).get("text"), "kept", sorted(tiddlers)[:40])
        self.assertGreater(len(data), len(wiki) // 2)

        # A change made afterwards is unsaved: closing asks, Leave ends the program.
        window = self.window_of(host)
        time.sleep(1.5)  # the fade-in
        self.click_page(window)
        host.wait_console(r"T: dirty\b", timeout=30)
        self.assertIs(results(host)["dirty"], True)
        self.display.request_close(window)
        self.wait_dialog(LEAVE_TITLE)
        self.display.xdotool("key", "Return")
        self.assertEqual(host.wait_exit(30), 0)
        self.assertEqual(os.listdir(downloads), ["index.html"])

    def start_deck(self):
        """The deck packed with reveal.js's built files and its notes plugin,
        started; returns the host once the deck has reported how it started."""
        reveal = os.path.join(MODULES, "reveal.js")
        files = {os.path.join("dist", rel): data for rel, data in package_files(os.path.join(reveal, "dist")).items()
                 if not rel.endswith(".map") and not rel.endswith(".esm.js")}
        with open(os.path.join(reveal, "plugin", "notes", "notes.js"), "rb") as f:
            files["plugin/notes/notes.js"] = f.read()
        files.update({"index.html": DECK, "probe.js": DECK_PROBE})
        exe = self.pack("Deck", files, {"advanced.popupAction": "5"})
        host = self.start(exe)
        host.wait_console(r"T: deck\b", timeout=90)
        return host

    def test_revealjs_deck_as_home_page(self):
        # The deck starts in the window's page area (not a collapsed one)
        # and moves on.
        deck = results(self.start_deck())["deck"]
        self.assertTrue(deck.get("ready"), deck)
        self.assertEqual(deck["total"], 4)
        self.assertEqual((deck["first"]["h"], deck["next"]["h"]), (0, 1), deck)
        self.assertEqual(deck["viewport"], [900, 640])
        self.assertGreater(deck["scale"], 0.5)
        self.assertGreater(deck["slides"][0], 400)

    # The notes plugin opens window.open("about:blank") and writes the
    # speaker view into the window it gets back. The pop-up window the host
    # shows for a blank address is a page of its own (the engine crashes
    # when the opener writes into a blank window handed to it), so the
    # window the plugin holds is closed at once and what it writes is
    # never shown: the person sees an empty pop-up.
    @unittest.expectedFailure
    def test_revealjs_speaker_view(self):
        host = self.start_deck()
        window = self.window_of(host)
        time.sleep(1.5)  # the fade-in
        # "s" opens the speaker view (a key pressed while the window is
        # still settling can be lost: pressed again until the host has the
        # window request).
        for _ in range(3):
            self.display.xdotool("windowactivate", "--sync", window)
            self.display.xdotool("key", "s")
            if self.seen_line(host, r"^New window requested: about:blank", 5):
                break
        # It shows the current slide's notes and a copy of the deck on that
        # slide, which follows the deck.
        host.wait_console(r"T: speaker \{", timeout=60)
        speaker = results(host)["speaker"]
        self.assertTrue(speaker.get("open"), speaker)
        self.assertEqual((speaker.get("title"), speaker.get("origin")), ("reveal.js - Speaker View", "app://content"),
                         speaker)
        self.assertEqual((speaker.get("status"), speaker.get("notes")), ("", "second note"), speaker)
        self.assertEqual((speaker.get("deck") or {}).get("h"), 1, speaker)
        self.display.wait_window("^reveal.js - Speaker View$", timeout=30)
        host.wait_console(r"T: speakerAfterNext\b", timeout=60)
        after = results(host)["speakerAfterNext"]
        self.assertEqual((after.get("notes"), (after.get("deck") or {}).get("h")), ("", 2), after)
        self.assertIn("connected", results(host))

    def test_pdfjs_viewer_in_a_subfolder(self):
        build = os.path.join(MODULES, "pdfjs-dist", "legacy", "build")
        files = {os.path.join("build", rel): data
                 for rel, data in package_files(build, ["pdf.mjs", "pdf.worker.mjs"]).items()}
        files.update({"web/viewer.html": VIEWER, "web/sample.pdf": minimal_pdf([PDF_TEXT, "Second page"])})
        exe = self.pack("Viewer", files, {"homePage": "web\\viewer.html"})
        host = self.start(exe)
        host.wait_console(r"T: pdf\b", timeout=90)
        pdf = results(host)["pdf"]
        self.assertNotIn("error", pdf)
        self.assertEqual(pdf["pages"], 2)
        self.assertEqual(pdf["text"], PDF_TEXT)
        # Parsed in its own worker, not the page's fallback, and painted.
        self.assertTrue(pdf["worker"], pdf)
        self.assertEqual(pdf["size"], [612, 792])
        self.assertGreater(pdf["inked"], 200)


if __name__ == "__main__":
    unittest.main()
