"""Packaged content served from memory, the injected scripts and their order,
the window caption, and a clean exit through "web.app.close"."""
import json
import os
import struct
import subprocess
import unittest
import zlib

from harness import HOST, PACK, HostTestCase



def make_png(width, height):
    """A small RGB picture in PNG form."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + b"\xff\x80\x00" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


PNG_4x3 = make_png(4, 3)

# Every probe reports "T: <name> <status> <content type>".
INDEX = r"""<!DOCTYPE html>
<html><head><title>Home</title>
<script>
  console.log("T: first-script web=" + typeof window.web +
              " readTextFile=" + typeof (window.web && window.web.files && window.web.files.readTextFile) +
              " post=" + typeof (window.chrome && window.chrome.webview && window.chrome.webview.postMessage) +
              " start-script=" + window.__startScript);
</script>
<link rel="stylesheet" href="styles/site.css">
<script src="scripts/app.js"></script>
</head>
<body>
<img id="pic" src="images/pic.png" onerror="console.log('T: img-error')">
<img id="missing" src="images/none.png" onerror="console.log('T: missing-img-error')">
<script>
  console.log("T: inline");
  function probe(url) {
    return new Promise(function (resolve) {
      var x = new XMLHttpRequest();
      x.open("GET", url);
      x.responseType = "arraybuffer";
      x.onload = function () {
        console.log("T: xhr " + url + " " + x.status + " " + x.getResponseHeader("content-type") +
                    " bytes=" + x.response.byteLength);
        resolve();
      };
      x.onerror = function () { console.log("T: xhr " + url + " error"); resolve(); };
      x.send();
    });
  }
  window.addEventListener("load", function () {
    var pic = document.getElementById("pic");
    console.log("T: image " + pic.naturalWidth + "x" + pic.naturalHeight);
    console.log("T: css " + getComputedStyle(document.body).backgroundColor);
    var urls = ["scripts/app.js", "styles/site.css", "images/pic.png", "data/info.json", "fonts/f.woff2",
                "notes.md", "blob.xyz", "scripts/app.js?v=3", "index.html/scripts/app.js",
                "file:///styles/site.css", "nothing-here.txt"];
    urls.reduce(function (p, u) { return p.then(function () { return probe(u); }); }, Promise.resolve())
      .then(function () { return fetch("data/info.json"); })
      .then(function (r) { return r.json(); })
      .then(function (j) { console.log("T: fetch-json " + j.answer); })
      .catch(function (e) { console.log("T: fetch-json failed " + e); })
      .then(function () { return fetch("nothing-here.txt").then(function (r) { console.log("T: fetch-missing " + r.status); }, function (e) { console.log("T: fetch-missing rejected"); }); })
      .then(function () { setTimeout(function () { console.log("T: closing"); window.web.app.close(); }, 300); });
  });
</script>
</body></html>
"""


class PackagedContentTest(HostTestCase):

    def test_start_page_assets_scripts_and_exit(self):
        font = bytes(range(256)) * 4
        exe = self.build("content", {
            "index.html": INDEX,
            "scripts/app.js": 'console.log("T: app.js ran");\n',
            "styles/site.css": "body { background-color: rgb(1, 2, 3); }\n",
            "images/pic.png": PNG_4x3,
            "data/info.json": json.dumps({"answer": 42}),
            "fonts/f.woff2": font,
            "notes.md": "# Notes\n",
            "blob.xyz": b"\x00\x01\x02binary",
        }, settings={
            "titleType": "2",
            "window.title": "Demo",
            "browser.javascript": 'window.__startScript = "ran"; console.log("T: js1 " + document.readyState);',
            "browser.javascript2": 'console.log("T: js2 " + document.readyState + " " + typeof showAbout);',
            "browser.javascript3": 'console.log("T: js3 " + document.readyState + " " + typeof showAbout);',
        })
        host = self.start(exe)
        host.wait_console(r"T: closing", timeout=90)
        self.assertEqual(host.wait_exit(30), 0)

        out = [l[3:] for l in host.console() if l.startswith("T: ")]
        # The API and the application's start script exist before the page's first script.
        self.assertIn("first-script web=object readTextFile=function post=function start-script=ran", out)
        # Order of the injections around the page's own scripts.
        order = [next(i for i, l in enumerate(out) if l.startswith(p))
                 for p in ("js1 loading", "first-script", "inline", "js2 interactive", "js3 complete")]
        self.assertEqual(order, sorted(order), out)
        # showAbout is defined right after JavaScript2 runs.
        self.assertIn("js2 interactive undefined", out)
        self.assertIn("js3 complete function", out)
        self.assertIn("app.js ran", out)
        self.assertIn("image 4x3", out)
        self.assertIn("css rgb(1, 2, 3)", out)
        self.assertIn("missing-img-error", out)
        self.assertNotIn("img-error", out)

        expected = {
            "scripts/app.js": "200 application/javascript; charset=utf-8",
            "styles/site.css": "200 text/css; charset=utf-8",
            "images/pic.png": f"200 image/png bytes={len(PNG_4x3)}",
            "data/info.json": "200 application/json; charset=utf-8",
            "fonts/f.woff2": f"200 font/woff2 bytes={len(font)}",
            "notes.md": "200 text/markdown; charset=utf-8",
            "blob.xyz": "200 application/octet-stream bytes=9",
            "scripts/app.js?v=3": "200 application/javascript; charset=utf-8",
            "index.html/scripts/app.js": "200 application/javascript; charset=utf-8",
            "file:///styles/site.css": "200 text/css; charset=utf-8",
            # A missing packaged file answers 404, as from a web server.
            "nothing-here.txt": "404 text/plain bytes=0",
        }
        for url, want in expected.items():
            line = next((l for l in out if l.startswith(f"xhr {url} ")), None)
            self.assertIsNotNone(line, f"no probe for {url}")
            self.assertTrue(line[len(f"xhr {url} "):].startswith(want), f"{url}: {line}")
        self.assertIn("fetch-json 42", out)
        self.assertIn("fetch-missing 404", out)

        # The host's own lines for a served and a missing name.
        text = "\n".join(host.lines)
        self.assertIn("SUCCESS: Served binary file images/pic.png", text)
        self.assertIn("ERROR: File not found: /nothing-here.txt", text)

    def test_caption_follows_title_rule_and_temp_folder_is_removed(self):
        guid = "{0F0E0D0C-0B0A-4909-8807-060504030201}"
        exe = self.build("caption", {
            "index.html": "<html><head><title>Home</title></head><body>"
                          "<script>window.onload = function () { console.log('T: loaded'); };</script>"
                          "</body></html>",
        }, settings={"titleType": "2", "window.title": "Demo", "guid": guid})
        host = self.start(exe)
        host.wait_console("T: loaded")
        self.display.wait_window("^Demo : Home$", timeout=20)
        # The temporary folder is the application's, in the user's private runtime folder.
        temp_folder = os.path.join(self.sandbox.runtime, guid)
        self.assertEqual(host.wait_line(r"^webViewPath=(.*)$").group(1), temp_folder + "/")
        self.assertTrue(os.path.isdir(temp_folder))
        self.assertEqual(os.stat(temp_folder).st_mode & 0o7777, 0o700)
        self.assertFalse(os.path.exists(os.path.join(self.sandbox.tmp, guid)))
        data_folder = os.path.join(self.sandbox.home, ".local", "share", "Quillacre", "MordavineBuilder", guid)
        self.assertTrue(os.path.isdir(os.path.join(data_folder, "EdgeCache")))
        # The caption's close button ends the program (MinToTrayOnClose is "False").
        window = self.display.find_windows("^Demo : Home$")[0]
        self.display.request_close(window)
        self.assertEqual(host.wait_exit(30), 0)
        self.assertFalse(os.path.exists(temp_folder))

    def test_browser_settings_app_folder_and_data_folder_removal(self):
        guid = "{11111111-2222-4333-8444-555555555555}"
        first = r"""<html><head><title>One</title></head><body><script>
          console.log("T: ua1 " + navigator.userAgent);
          // The zoom reaches the page process some time after the document starts.
          var zoomReported = new Promise(function (resolve) {
            (function reportZoom(tries) {
              if (window.devicePixelRatio === 1 && tries > 0) return setTimeout(function () { reportZoom(tries - 1); }, 100);
              console.log("T: zoom " + window.devicePixelRatio);
              resolve();
            })(50);
          });
          function get(url) {
            return new Promise(function (resolve) {
              var x = new XMLHttpRequest();
              x.open("GET", url);
              x.onload = function () { resolve(x.status + " " + x.responseText.trim()); };
              x.onerror = function () { resolve("error"); };
              x.send();
            });
          }
          zoomReported.then(function () { return get("app://appdir/beside.txt"); }).then(function (r) {
            console.log("T: beside " + r);
            return get("app://appdir/%2E%2E/outside.txt");
          }).then(function (r) {
            console.log("T: outside " + r);
            location.href = "file:///two.html"; // turned into the packaged address
          });
        </script></body></html>"""
        second = r"""<html><head><title>Two</title></head><body><script>
          console.log("T: ua2 " + navigator.userAgent);
          console.log("T: second at " + location.href);
          setTimeout(function () { window.chrome.webview.postMessage("web.app.close"); }, 200);
        </script></body></html>"""
        exe = self.build("settings", {"index.html": first, "two.html": second}, settings={
            "guid": guid,
            "browser.zoomFactor": "7",
            "browser.userAgent": "QuillProbe/1.0",
            "browser.delUserDataFolder": "True",
        })
        out_dir = os.path.dirname(exe)
        with open(os.path.join(out_dir, "beside.txt"), "w") as f:
            f.write("next to the program")
        with open(os.path.join(os.path.dirname(out_dir), "outside.txt"), "w") as f:
            f.write("must stay unreachable")

        host = self.start(exe)
        self.assertEqual(host.wait_exit(60), 0)
        out = [l[3:] for l in host.console() if l.startswith("T: ")]
        ua1 = next(l for l in out if l.startswith("ua1 "))
        self.assertNotIn("QuillProbe", ua1)           # the first page loads with the default agent
        self.assertIn("ua2 QuillProbe/1.0", out)       # later navigations use the configured one
        self.assertIn("zoom 5", out)                   # 7 is clamped to 5
        self.assertIn("second at app://content/two.html", out)
        self.assertIn("beside 200 next to the program", out)
        self.assertIn("outside error", out)
        data_folder = os.path.join(self.sandbox.home, ".local", "share", "Quillacre", "MordavineBuilder", guid)
        self.assertFalse(os.path.exists(os.path.join(data_folder, "EdgeCache")))

    def test_url_switch_chooses_start_page(self):
        pages = {name: "<html><head><title>%s</title></head><body><script>"
                       "console.log('T: page ' + document.title);"
                       "setTimeout(function () { window.web.app.close(); }, 100);"
                       "</script></body></html>" % name
                 for name in ("index", "second")}
        exe = self.build("urlswitch", {n + ".html": t for n, t in pages.items()})
        for args, expected in ((["--STYLE", "Glow", "--URL", "file:///second.html"], "second"),
                               (["--URL", "file:///second.html"], "index")):
            host = self.start(exe, args=args)
            self.assertEqual(host.wait_exit(60), 0)
            self.assertIn("T: page " + expected, host.console(), args)


class DemoApplicationTest(HostTestCase):

    def test_demo_packs_starts_and_closes(self):
        project = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "demo", "demo.web")
        exe = os.path.join(self.workdir, "quill-notes")
        r = subprocess.run([PACK, os.path.normpath(project), "-o", exe, "--host", HOST],
                           capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        host = self.start(exe)
        # The caption follows the document title, which names the open document.
        window = self.display.wait_window("^Welcome\\.md \u2014 Quill Notes$", timeout=60)
        self.assertTrue(host.running())
        self.display.request_close(window[0])
        self.assertEqual(host.wait_exit(30), 0)
        self.assertFalse(any("Uncaught" in l for l in host.console()), host.console())


if __name__ == "__main__":
    unittest.main()
