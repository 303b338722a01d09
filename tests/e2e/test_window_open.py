"""window.open gives the page the window the person sees: a packaged page
on the pop-up origin that talks with its opener both ways and closes when
the opener says so; a blank window never replaces the main page nor goes
to the desktop, and writing into it does not bring the program down."""
import time
import unittest

from harness import POPUP_CONSOLE, HostTestCase

OPENER = r"""<!DOCTYPE html><html><head><title>Opener</title></head><body><script>
function log(text) { console.log("T: " + text); }
var packaged = null;
window.addEventListener("message", function (e) {
  log("message " + e.origin + " " + JSON.stringify(e.data));
  if (e.data === "packaged up") packaged.postMessage("ping", "*");
  if (e.data === "pong") {
    packaged.close();
    setTimeout(function () { log("packaged closed " + packaged.closed); blank(); }, 1000);
  }
});
function blank() {
  var notes = window.open("", "notes", "width=400,height=300");
  try {
    notes.document.write("<!DOCTYPE html><title>Notes</title><p>speaker notes</p>");
    notes.document.close();
  } catch (e) {}
  setTimeout(function () { log("still here at " + location.protocol); }, 1500);
}
window.addEventListener("load", function () {
  packaged = window.open("child.html", "child", "width=420,height=320");
  if (!packaged) blank();
});
</script></body></html>
"""

BLANK_OPENER = r"""<!DOCTYPE html><html><head><title>Opener</title></head><body><script>
window.addEventListener("load", function () {
  var notes = window.open("", "notes", "width=400,height=300");
  try {
    notes.document.write("<!DOCTYPE html><title>Notes</title><p>speaker notes</p>");
    notes.document.close();
  } catch (e) {}
  setTimeout(function () { console.log("T: still here at " + location.protocol); }, 1500);
});
</script></body></html>
"""

CHILD = r"""<!DOCTYPE html><html><head><title>Child</title></head><body><script>
console.log("P: child at " + location.origin + " api " + typeof window.web + " opener " + (window.opener !== null));
window.addEventListener("message", function (e) { if (e.data === "ping") e.source.postMessage("pong", "*"); });
window.opener.postMessage("packaged up", "*");
</script></body></html>
"""


class WindowOpenTest(HostTestCase):
    window_manager = True

    def run_opener(self, action, page=OPENER):
        exe = self.build("open" + action, {"index.html": page, "child.html": CHILD},
                         {"advanced.popupAction": action, "window.title": "OpenerMain", "appTitle": "OpenerMain"})
        return self.start(exe)

    def test_packaged_window_is_the_one_the_page_holds(self):
        host = self.run_opener("5")
        # The packaged page keeps to the pop-up origin, without the page API,
        # and still talks to its opener both ways.
        child = host.wait_line(POPUP_CONSOLE + r"P: child at (\S+) api (\S+) opener (\S+)$", timeout=90)
        self.assertEqual(child.groups(), ("app://popup", "undefined", "true"))
        host.wait_console(r'T: message app://popup "packaged up"', timeout=30)
        host.wait_console(r'T: message app://popup "pong"', timeout=30)
        host.wait_console(r"T: packaged closed true", timeout=30)
        host.wait_console(r"T: still here at app:", timeout=30)
        self.assertTrue(host.running())

    def test_blank_window_never_replaces_the_main_page_nor_goes_to_the_desktop(self):
        for action in ("2", "4", "5"):
            with self.subTest(popup_action=action):
                host = self.run_opener(action, BLANK_OPENER)
                host.wait_console(r"T: still here at app:", timeout=90)
                self.assertTrue(host.running())
                self.assertEqual(self.sandbox.opened(), [])
                host.stop()


if __name__ == "__main__":
    unittest.main()
