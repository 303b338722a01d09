"""A remote page that would keep the person from using or leaving the
program: one that loops alert, confirm or prompt (in the main window or a
pop-up), window.print(), Notification.requestPermission() or a window.open
that the desktop fails to open. The person can stop it (the checkbox of the
page's dialogs, Block three times, a few error boxes), and a close request
ends the program within seconds whatever the page shows. The application's
own dialogs still show and return."""
import json
import os
import re
import time

from harness import StaticServer
from test_window_chrome import WindowCase, wait_for

# The remote page calls CALL over and over, reporting each result; with
# ?tight it never yields between calls (a synchronous dialog in an endless
# loop), without it a step every 20 ms. A click calls CLICK.
REMOTE = """<!DOCTYPE html><html><head><title>Remote</title></head>
<body style="margin:0;height:100vh;background:#ddd"><script>
var n = 0;
function report(r) {
  n++;
  console.log("T: call " + n + " " + JSON.stringify(r === undefined ? "undefined" : r));
}
async function step() { report(await (%(call)s)); setTimeout(step, 20); }
document.addEventListener("click", function () { %(click)s; console.log("T: clicked"); });
window.addEventListener("load", function () {
  if (%(loop)s) {
    if (location.search.indexOf("tight") >= 0) { for (;;) %(call)s; }
    step();
  }
});
</script></body></html>
"""

# The application's page leads its window (or, under PopupAction "5", a
# pop-up) to the remote page.
LEADING = """<!DOCTYPE html><html><head><title>%(name)s</title></head><body><script>
window.onload = function () {
  console.log("T: loaded " + document.title);
  setTimeout(function () { %(go)s; }, 300);
};
</script></body></html>
"""

# The application's own dialogs, one of each.
OWN = """<!DOCTYPE html><html><head><title>%(name)s</title></head><body><script>
window.onload = function () {
  console.log("T: loaded " + document.title);
  setTimeout(function () {
    alert("From the application");
    console.log("T: own alert returned");
    console.log("T: own confirm " + confirm("Go on?"));
    console.log("T: own prompt " + JSON.stringify(prompt("Your name?", "nobody")));
  }, 1500);
};
</script></body></html>
"""

QUESTION = "^Lock In - Permission$"
PRINT = "^Print$"
ERROR_BOX = "^Debug$"

# kind: (what the page calls, the dialog's window, what a stopped call gives)
KINDS = {
    "alert": ('alert("A" + n)', None, "undefined"),
    "confirm": ('confirm("C" + n)', None, False),
    "prompt": ('prompt("P" + n, "d")', None, None),
    "print": ("window.print()", PRINT, "undefined"),
    "permission": ("Notification.requestPermission()", QUESTION, "denied"),
    "window.open": (None, ERROR_BOX, None),
}


class PageLockInTest(WindowCase):

    def setUp(self):
        super().setUp()
        site = os.path.join(self.sandbox.root, "site")
        os.makedirs(site)
        for kind, (call, _, _) in KINDS.items():
            with open(os.path.join(site, kind + ".html"), "w") as f:
                if call:
                    f.write(REMOTE % {"call": call, "click": "", "loop": "true"})
                else:
                    f.write(REMOTE % {"call": "0", "loop": "false",
                                      "click": 'window.open("https://example.org/x" + n++)'})
        self.server = StaticServer(site)
        self.addCleanup(self.server.close)
        self.says = "^" + re.escape("127.0.0.1:%d says" % self.server.port) + "$"
        # A desktop that fails to open anything.
        with open(os.path.join(self.sandbox.bin, "xdg-open"), "w") as f:
            f.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> " + self.sandbox.opened_log + "\nexit 4\n")

    def remote_app(self, name, kind, popup=False, tight=False):
        url = "%s/%s.html%s" % (self.server.origin, kind, "?tight" if tight else "")
        go = ("window.open(%s, '_blank', 'width=500,height=350')" if popup else "location.href = %s") % json.dumps(url)
        settings = {"advanced.popupAction": "5" if popup else "4", "appTitle": "Lock In", "titleType": "0"}
        return self.app(name, settings, files={"index.html": LEADING % {"name": name, "go": go}})

    def dialog_title(self, kind):
        return KINDS[kind][1] or self.says

    def calls(self, host):
        """The page's reports: call number -> result."""
        out = {}
        for line in host.lines:
            m = re.search(r"T: call (\d+) (.*)$", line)
            if m:
                out[int(m.group(1))] = json.loads(m.group(2))
        return out

    def answer(self, title, keys):
        """Presses `keys` in the dialog named `title` once it has the focus
        and waits until that dialog has gone."""
        dialog = self.wait_dialog_named(title)
        for key in keys:
            self.display.xdotool("key", key)
            time.sleep(0.2)
        wait_for(lambda: dialog not in self.display.find_windows(title), what="the dialog going")

    def wait_dialog_named(self, title, timeout=30, besides=None):
        """The dialog named `title` (not the window `besides`) once it has the focus."""
        dialog = wait_for(lambda: [w for w in self.display.find_windows(title) if w != besides], timeout=timeout,
                          what=f"a dialog {title!r}")[0]
        self.display.xdotool("windowactivate", "--sync", dialog)
        wait_for(lambda: self.display.xdotool("getwindowfocus") == dialog, what="the dialog taking the focus")
        time.sleep(0.3)
        return dialog

    def click_remote(self, host, window):
        count = len([l for l in host.lines if "T: clicked" in l])
        self.click_page(window)
        wait_for(lambda: len([l for l in host.lines if "T: clicked" in l]) > count, what="the click")

    def test_the_person_can_stop_a_page_that_asks_again_and_again(self):
        # kind, in a pop-up, the keys that answer a dialog, the keys that stop them.
        stop_dialogs = ["alt+d", "Return"]
        cases = [
            ("alert", False, ["Return"], stop_dialogs),
            ("confirm", False, ["Escape"], stop_dialogs),
            ("prompt", False, ["Return"], stop_dialogs),
            ("alert", True, ["Return"], stop_dialogs),
            ("print", False, ["Escape"], ["alt+d", "Escape"]),
            ("permission", False, ["alt+b"], ["alt+b"]),
            ("window.open", False, ["Return"], ["Return"]),
        ]
        for kind, popup, answer, stop in cases:
            with self.subTest(kind=kind, popup=popup):
                name = "Stop " + kind.replace(".", " ") + (" popup" if popup else "")
                host, window = self.open(self.remote_app(name, kind, popup), name)
                title = self.dialog_title(kind)
                if kind == "window.open":
                    # Each click opens an address the desktop fails to open: a
                    # few boxes, then none.
                    for _ in range(3):
                        self.click_remote(host, window)
                        self.answer(title, answer)
                    self.click_remote(host, window)
                    host.wait_line(r"Error opening URL\. Error code: \d+ \(not shown", timeout=30)
                    self.assertEqual(self.display.find_windows(title), [])
                    self.assertEqual(len(self.sandbox.opened()), 4)
                else:
                    self.answer(title, answer)
                    if kind == "permission":
                        # Refused three times in a row: not asked again.
                        self.answer(title, answer)
                    self.answer(title, stop)
                    # The page goes on without a dialog.
                    seen = max(self.calls(host) or {0: None})
                    wait_for(lambda: max(self.calls(host) or {0: None}) >= seen + 20, timeout=30,
                             what="the page going on without dialogs")
                    time.sleep(2)
                    self.assertEqual(self.display.find_windows(title), [])
                    results = self.calls(host)
                    self.assertEqual(results[max(results)], KINDS[kind][2], results)
                    # Stopped by the person's choice, not by the page.
                    host.wait_line(r"refused too often" if kind == "permission" else
                                   r"The person stopped the dialogs of " + re.escape(self.server.origin), timeout=5)
                self.assertTrue(host.running())
                self.display.request_close(window)
                self.assertEqual(host.wait_exit(30), 0)

    def test_a_close_request_ends_the_program_whatever_the_page_shows(self):
        # kind, in a pop-up, an endless loop without a pause, which window
        # is asked to close ("main", "dialog": Alt+F4 on the page's dialog,
        # "popup": the pop-up goes and the program runs on).
        cases = [
            ("alert", False, True, "main"),
            ("alert", False, False, "main"),
            ("alert", False, True, "dialog"),
            ("confirm", False, True, "main"),
            ("prompt", False, True, "main"),
            ("alert", True, True, "main"),
            ("alert", True, True, "popup"),
            ("print", False, False, "main"),
            ("print", False, False, "dialog"),
            ("permission", False, False, "main"),
            ("permission", False, False, "dialog"),
            ("window.open", False, False, "main"),
        ]
        for kind, popup, tight, which in cases:
            with self.subTest(kind=kind, popup=popup, tight=tight, close=which):
                name = ("Close " + kind.replace(".", " ") + (" popup" if popup else "") + (" tight" if tight else "") +
                        " by " + which)
                host, window = self.open(self.remote_app(name, kind, popup, tight), name)
                title = self.dialog_title(kind)
                if kind == "window.open":
                    self.click_remote(host, window)
                dialog = self.wait_dialog_named(title, timeout=60)
                if which == "popup":
                    popup_window = self.display.wait_window("^Lock In$")[0]
                    self.display.request_close(popup_window)
                    wait_for(lambda: not self.display.find_windows("^Lock In$"), what="the pop-up going")
                    wait_for(lambda: not self.display.find_windows(title), what="its dialog going")
                    time.sleep(1)
                    self.assertTrue(host.running())
                    self.assertEqual(self.display.find_windows(title), [])
                    self.display.request_close(window)
                else:
                    self.display.request_close(dialog if which == "dialog" else window)
                asked = time.time()
                self.assertEqual(host.wait_exit(20), 0)
                took = time.time() - asked
                print(f"\n{name}, closing {which}: ended after {took:.1f} s")
                self.assertLess(took, 15)

    def test_the_applications_own_dialogs_show_and_return(self):
        name = "Own Dialogs"
        exe = self.app(name, {"titleType": "0"}, files={"index.html": OWN % {"name": name}})
        host, window = self.open(exe, name)
        title = "^" + re.escape(name) + "$"
        # The caption names the application; the first has no offer to stop.
        self.wait_dialog_named(title, besides=window)
        self.display.xdotool("key", "Return")
        host.wait_console("T: own alert returned", timeout=30)
        self.wait_dialog_named(title, besides=window)
        self.display.xdotool("key", "Return")
        host.wait_console("T: own confirm true", timeout=30)
        self.wait_dialog_named(title, besides=window)
        self.assertTrue(self.display.type_into_focus("Ada"))
        self.display.xdotool("key", "Return")
        host.wait_console(re.escape('T: own prompt "Ada"'), timeout=30)
        self.display.request_close(window)
        self.assertEqual(host.wait_exit(30), 0)
