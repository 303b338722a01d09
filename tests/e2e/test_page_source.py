"""The browser's context menu and the page's source: the engine's "View page
source" and "Save page" did nothing in the host (the view-source: page is
refused, the page's save was never accepted). Without developer mode they
are not in the menu at all (the menu ends with Reload); in developer mode
"View page source" shows the document in a read-only window of the host and
"Save page" saves it where the user says (one MHTML file, or the complete
page)."""
import os
import re
import time
import unittest

from harness import HostTestCase

MARKER = "SourceMarker7f3a"
PAGE = """<!DOCTYPE html><html><head><title>Source</title></head><body style="height: 100vh">
<p>%s</p>
<script>console.log('T: loaded ' + performance.getEntriesByType('navigation')[0].type);</script>
</body></html>""" % MARKER


OPENER = """<!DOCTYPE html><html><head><title>Opener</title></head><body><script>
window.addEventListener("load", function () { window.open("popup.html", "_blank", "width=500,height=400"); });
</script></body></html>"""
POPUP = """<!DOCTYPE html><html><head><title>Popup</title></head><body style="height: 100vh"><p>%s</p>
<script>console.log('P: loaded ' + performance.getEntriesByType('navigation')[0].type);</script>
</body></html>""" % MARKER


class PageSourceTest(HostTestCase):
    window_manager = True

    def open_app(self, name, developer):
        exe = self.build(name, {"index.html": PAGE},
                         settings={"window.title": "SourceApp", "advanced.developer": developer})
        host = self.start(exe)
        host.wait_console("T: loaded navigate")
        window = self.display.wait_window("SourceApp|Source", timeout=30)[0]
        return host, window

    def until(self, window, keys, effect, timeout=40):
        """Opens the context menu over the page and presses `keys` in it until
        `effect()` holds (a right-click while the window is still being set up
        can be lost)."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            self.display.xdotool("windowactivate", "--sync", window)
            self.display.xdotool("mousemove", "--window", window, "200", "200", "click", "3")
            time.sleep(0.8)
            for key in keys:
                self.display.xdotool("key", key)
                time.sleep(0.15)
            step_end = time.time() + 3
            while time.time() < step_end:
                got = effect()
                if got:
                    return got
                time.sleep(0.2)
            self.display.xdotool("key", "Escape")
        raise AssertionError(f"pressing {keys} in the context menu had no effect within {timeout}s")

    def test_entries_by_developer_mode(self):
        cases = [
            # (developer, keys from the menu's end, what must follow)
            ("False", ["Up", "Return"], "reload"),
            ("True", ["Up", "Up", "Return"], "source window"),
            ("True", ["Up", "Up", "Up", "Return"], "saved-page.html"),
            ("True", ["Up", "Up", "Up", "Return"], "saved-page.mhtml"),
        ]
        for number, (developer, keys, expected) in enumerate(cases):
            with self.subTest(developer=developer, expected=expected):
                host, window = self.open_app(f"source{number}", developer)
                if expected == "reload":
                    # The last entry is Reload: no page-source entry after it.
                    self.until(window, keys, lambda: "T: loaded reload" in host.console())
                    self.assertFalse(self.display.find_windows("^Source of "))
                elif expected == "source window":
                    title = "^Source of app://content/index\\.html$"
                    source = self.until(window, keys, lambda: self.display.find_windows(title))[0]
                    # It shows the document, and it cannot be edited.
                    deadline = time.time() + 20
                    text = None
                    while time.time() < deadline:
                        self.display.xdotool("windowactivate", "--sync", source)
                        self.display.xdotool("key", "ctrl+End")
                        self.display.xdotool("type", "EDITED")
                        self.display.xdotool("key", "ctrl+a")
                        self.display.xdotool("key", "ctrl+c")
                        text = self.display.clipboard_text()
                        if text and MARKER in text:
                            break
                        time.sleep(0.5)
                    self.assertIn(MARKER, text or "")
                    self.assertIn("<title>Source</title>", text)
                    self.assertNotIn("EDITED", text)
                else:
                    target = os.path.join(self.sandbox.home, expected)
                    self.until(window, keys, lambda: self.display.find_windows("^Save Page As$"))
                    self.assertTrue(self.display.drive_dialog("^Save Page As$", target), "the dialog is still open")
                    deadline = time.time() + 30
                    saved = ""
                    while time.time() < deadline and MARKER not in saved:
                        if os.path.exists(target):
                            with open(target, errors="replace") as f:
                                saved = f.read()
                        time.sleep(0.2)
                    self.assertIn(MARKER, saved, "\n".join(host.lines[-20:]))
                    if expected.endswith(".mhtml"):
                        self.assertIn("MIME-Version: 1.0", saved)
                    else:
                        self.assertRegex(saved, re.compile(r"<html", re.I))
                host.stop()

    def test_popup_menu_has_no_page_source_entries(self):
        # A pop-up's menu is the engine's without them, in developer mode too.
        for developer in ("False", "True"):
            with self.subTest(developer=developer):
                exe = self.build("popsource-" + developer.lower(), {"index.html": OPENER, "popup.html": POPUP},
                                 settings={"window.title": "Opener", "appTitle": "PopChild", "titleType": "0",
                                           "advanced.popupAction": "5", "advanced.developer": developer})
                host = self.start(exe)
                host.wait_line(r"^popup console: .*P: loaded navigate", timeout=60)
                popup = self.display.wait_window("^PopChild$", timeout=30)[0]
                self.until(popup, ["Up", "Return"],
                           lambda: any(re.match(r"^popup console: .*P: loaded reload", l) for l in host.lines))
                self.assertFalse(self.display.find_windows("^Source of "))
                host.stop()


if __name__ == "__main__":
    unittest.main()
