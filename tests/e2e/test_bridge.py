"""Page messages: the host's own bare strings, malformed messages, replies
with text that needs escaping, and which pages may talk to the host at all."""
import os
import time
import unittest

from harness import CONSOLE, HostTestCase, StaticServer

# Posts each message in turn; none of them may have an effect.
IGNORED_MESSAGES = [
    '"web.app.close"',                              # a JSON string, not a bare string
    '{"type": "web.app.close"}',                    # the close exists only as a bare string
    '{"type": "web.events.triggerCloseQuery"}',
    "{not json",
    "[1, 2, 3]",
    '{"callbackId": "x"}',                          # no type
    '{"type": "web.nothing.here", "callbackId": "webNothingCallback_1"}',
    "WEB.APP.CLOSE",                                # bare strings compare case-sensitively
    "web.app.close ",
    "UserMain.OpenWithDefaultBrowser|a.example|b",  # three parts
    "UserMain.OpenWithDefaultBrowser",              # one part
    "",
]

MESSAGES_PAGE = r"""<!DOCTYPE html><html><head><title>Messages</title></head><body><script>
var ignored = %s;
window.web.events.onCloseQuery = function () { console.log("T: close-query"); };
window.addEventListener("load", function () {
  ignored.forEach(function (m) { window.chrome.webview.postMessage(m); });
  window.chrome.webview.postMessage({ type: "web.app.close" });   // not a string
  window.chrome.webview.postMessage(42);
  // Messages are handled in order: once this one has had its effect, every
  // message above has been handled too.
  window.chrome.webview.postMessage("UserMain.OpenWithDefaultBrowser|marker.example");
  setTimeout(function () {
    window.chrome.webview.postMessage("UserMain.OpenWithDefaultBrowser|docs.example%%2Fguide%%3Fq%%3D1+2");
    window.chrome.webview.postMessage("UserMain.SharedBufferDataUpdated|whatever");
    window.chrome.webview.postMessage("UserMain.OpenUrlNewWindow|new.example%%2Fwindow");
    window.chrome.webview.postMessage("web.events.triggerCloseQuery");
    setTimeout(function () { console.log("T: closing"); window.chrome.webview.postMessage("web.app.close"); }, 500);
  }, 1500);
});
</script></body></html>
"""

TRICKY_TEXT = 'say "hi" \\ C:\\users\\name\r\nCRLF\nLF\rCR \u00e9\u4e2d end'

REPLY_PAGE = r"""<!DOCTYPE html><html><head><title>Reply</title></head><body><script>
var expected = %s;
window.addEventListener("load", function () {
  var settled = false;
  setTimeout(function () { if (!settled) console.log("T: reply none"); }, 4000);
  window.web.files.readTextFile({ filePath: "tricky.txt" }).then(function (text) {
    settled = true;
    console.log(text === expected ? "T: reply ok" : "T: reply mismatch " + JSON.stringify(text));
  }, function (e) { settled = true; console.log("T: reply rejected " + e); });
});
</script></body></html>
"""


class BridgeMessagesTest(HostTestCase):

    def test_bare_strings_and_malformed_messages(self):
        import json
        exe = self.build("messages", {"index.html": MESSAGES_PAGE % json.dumps(IGNORED_MESSAGES)})
        host = self.start(exe)
        # The marker is the first effect: none of the ignored messages had one.
        self.assertEqual(self.sandbox.wait_opened(1, timeout=60), ["https://marker.example"])
        self.assertTrue(host.running())
        host.wait_console("T: close-query", timeout=20)
        self.assertEqual(host.wait_exit(30), 0)
        # Decoded, with "https://" in front; "+" reads as a blank.
        self.assertEqual(self.sandbox.wait_opened(3), ["https://marker.example", "https://docs.example/guide?q=1 2",
                                                 "https://new.example/window"])

    def test_reply_reaches_callback_with_escaped_text(self):
        import json
        exe = self.build("reply", {"index.html": REPLY_PAGE % json.dumps(TRICKY_TEXT)})
        with open(os.path.join(os.path.dirname(exe), "tricky.txt"), "w", encoding="utf-8", newline="") as f:
            f.write(TRICKY_TEXT)
        host = self.start(exe)
        m = host.wait_line(CONSOLE + r"T: reply (.*)$", timeout=60)
        self.assertEqual(m.group(1), "ok")

    def test_replies_lean_on_nothing_the_page_can_replace(self):
        # The check that a reply still belongs to the application's document
        # must not use a built-in the page controls: a page that replaced
        # them here would otherwise decide for itself whether replies run.
        page = r"""<!DOCTYPE html><html><head><title>Replaced</title></head><body><script>
Array.prototype.indexOf = function () { return -1; };
Array.prototype.includes = function () { return false; };
String.prototype.startsWith = function () { return false; };
window.addEventListener("load", function () {
  setTimeout(function () { console.log("T: replied none"); }, 4000);
  window.answer = function (v) { console.log("T: replied " + JSON.stringify(v)); };
  window.chrome.webview.postMessage(JSON.stringify({ type: "web.variables.getVar", callbackId: "answer",
                                                     varName: "nothing" }));
});
</script></body></html>
"""
        exe = self.build("replaced", {"index.html": page})
        host = self.start(exe)
        m = host.wait_line(CONSOLE + r"T: replied (.*)$", timeout=60)
        self.assertEqual(m.group(1), "null")


UNTRUSTED_PAGE = r"""<!DOCTYPE html><html><head><title>Elsewhere</title></head><body><script>
// A page the user navigated to: it has no page API, and no way through.
console.log("T: untrusted web=" + typeof window.web + " qt=" + typeof window.qt);
window.chrome.webview.postMessage("UserMain.OpenWithDefaultBrowser|from-untrusted.example");
window.chrome.webview.postMessage("web.events.triggerCloseQuery");
window.chrome.webview.postMessage("web.app.close");
window.dispatchEvent(new CustomEvent("brennimar-webview-post", { detail: "web.app.close" }));
if (window.web) window.web.events.onCloseQuery = function () { console.log("T: untrusted close-query"); };
setTimeout(function () { console.log("T: untrusted done"); }, 1500);
</script></body></html>
"""

FRAME_PAGE = r"""<!DOCTYPE html><html><body><script>
var report = [];
report.push("web=" + typeof window.web);
report.push("webview=" + typeof (window.chrome && window.chrome.webview));
report.push("qt=" + typeof window.qt);
try { parent.chrome.webview.postMessage("web.app.close"); report.push("parent-post=sent"); }
catch (e) { report.push("parent-post=blocked"); }
try { window.top.postMessage("web.app.close", "*"); } catch (e) {}
parent.postMessage("frame-report " + report.join(" "), "*");
</script></body></html>
"""

TRUSTED_WITH_FRAME = r"""<!DOCTYPE html><html><head><title>Trusted</title></head><body>
<script>
window.addEventListener("message", function (e) {
  if (typeof e.data === "string" && e.data.indexOf("frame-report") === 0) {
    console.log("T: " + e.data);
    setTimeout(function () { location.href = "%(origin)s/untrusted.html"; }, 1000);
  }
});
</script>
<iframe src="%(origin)s/frame.html"></iframe>
</body></html>
"""

HOME_PAGE = r"""<!DOCTYPE html><html><head><title>Home over HTTP</title></head><body><script>
console.log("T: home origin=" + location.origin + " web=" + typeof window.web);
window.chrome.webview.postMessage("UserMain.OpenWithDefaultBrowser|from-home.example");
setTimeout(function () { window.chrome.webview.postMessage("web.app.close"); }, 500);
</script></body></html>
"""


class TrustTest(HostTestCase):

    def setUp(self):
        super().setUp()
        self.site = os.path.join(self.sandbox.root, "site")
        os.makedirs(self.site)
        self.server = StaticServer(self.site)
        for name, text in (("untrusted.html", UNTRUSTED_PAGE), ("frame.html", FRAME_PAGE),
                           ("home.html", HOME_PAGE)):
            with open(os.path.join(self.site, name), "w") as f:
                f.write(text)

    def tearDown(self):
        super().tearDown()
        self.server.close()

    def test_frames_and_other_origins_get_nothing(self):
        exe = self.build("trust", {"index.html": TRUSTED_WITH_FRAME % {"origin": self.server.origin}})
        host = self.start(exe)
        report = host.wait_line(CONSOLE + r"T: frame-report (.*)$", timeout=60).group(1)
        self.assertIn("web=undefined", report)
        self.assertIn("webview=undefined", report)
        self.assertIn("parent-post=blocked", report)
        host.wait_console("T: untrusted web=undefined", timeout=30)
        host.wait_console("T: untrusted done", timeout=30)
        time.sleep(1.0)
        self.assertTrue(host.running(), "an untrusted page closed the application")
        self.assertEqual(self.sandbox.opened(), [])
        self.assertFalse(any("T: untrusted close-query" in l for l in host.lines))

    def test_http_home_page_origin_is_trusted(self):
        exe = self.build("home", {"index.html": "<html><body>unused</body></html>"},
                         settings={"homePage": self.server.origin + "/home.html"})
        host = self.start(exe)
        host.wait_line(CONSOLE + r"T: home origin=http://127\.0\.0\.1:\d+ web=object", timeout=60)
        self.assertEqual(host.wait_exit(30), 0)
        self.assertEqual(self.sandbox.wait_opened(1), ["https://from-home.example"])


if __name__ == "__main__":
    unittest.main()
