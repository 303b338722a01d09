"""The host in a desktop's hands: the program's icon on its window, a menu
item's key pressed on the keyboard, typing right after the context menu's
Paste, and a new browser window started through the default browser's
desktop entry."""
import json
import os
import re
import subprocess
import time

from harness import LOGGING, HostTestCase, console_results, png


ICON_RGBA = (10, 200, 90, 255)




def page(title, body, html=""):
    return ("<!DOCTYPE html><html><head><title>" + title + "</title></head><body>" + html + "<script>" + LOGGING +
            "window.addEventListener('load', async function () {" + body + "});</script></body></html>")


def results(host):
    return console_results(host, every=True)


class DesktopKeysTest(HostTestCase):
    window_manager = True

    def wait_for(self, host, check, what, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            value = check()
            if value:
                return value
            if not host.running():
                break
            time.sleep(0.2)
        self.fail(f"{what}; console:\n" + "\n".join(host.console()[-30:]))

    def net_wm_icons(self, window):
        """(width, height, first ARGB pixel) of each picture in _NET_WM_ICON."""
        r = subprocess.run(["xprop", "-id", window, "-f", "_NET_WM_ICON", "32c", " $0+", "_NET_WM_ICON"],
                           env=dict(os.environ, DISPLAY=self.display.name), capture_output=True, text=True,
                           timeout=20)
        numbers = [int(n) for n in re.findall(r"\d+", r.stdout.partition(" ")[2])]
        icons, i = [], 0
        while i + 2 <= len(numbers):
            width, height = numbers[i], numbers[i + 1]
            if width * height == 0 or i + 2 + width * height > len(numbers):
                break
            icons.append((width, height, numbers[i + 2]))
            i += 2 + width * height
        return icons

    def test_window_icon_and_menu_key(self):
        body = r"""
  w.events.onAppMenuItemClick = function (id) { log("bar", id); };
  await step("bad", w.appMenu.createMenu({ items: JSON.stringify([
    { id: 1, caption: "File", items: [{ id: 2, caption: "Open\tCtrl+Nothing" }] }]) }));
  await step("create", w.appMenu.createMenu({ items: JSON.stringify([
    { id: 1, caption: "File", items: [{ id: 2, caption: "&Save\tCtrl+S" }, { id: 3, caption: "Off\tCtrl+O", enabled: false }] },
    { id: 4, caption: "Run\tF7" }]) }));
"""
        exe = self.build("keys", {"index.html": page("Keys", body), "art/app.png": png(40, 40, ICON_RGBA)},
                         settings={"window.title": "Keys Test", "appIconFile": "art/app.png"})
        host = self.start(exe)
        window = self.display.wait_window("^Keys Test$")[0]
        host.wait_console('T: create "Menu created successfully"', timeout=90)
        self.assertEqual(results(host)["bad"], ['rejected: Menu item shortcut "Ctrl+Nothing" is not a key sequence'])

        # The program's icon on the window, which the taskbar shows.
        icons = self.wait_for(host, lambda: self.net_wm_icons(window), "no _NET_WM_ICON on the window")
        r, g, b, a = ICON_RGBA
        argb = (a << 24) | (r << 16) | (g << 8) | b
        self.assertIn((40, 40, argb), icons)

        # The items' keys, pressed on the keyboard while the window has the focus.
        self.display.xdotool("windowactivate", "--sync", window)
        for key, expected in (("ctrl+s", [2]), ("ctrl+o", None), ("F7", [2, 4])):
            self.display.xdotool("key", key)
            if expected:
                self.wait_for(host, lambda: results(host).get("bar") == expected, f"{key} gave no click {expected}")
        # The disabled item's key did nothing: only the two above arrived.
        self.assertEqual(results(host)["bar"], [2, 4])

    def test_typing_goes_on_after_paste_from_the_context_menu(self):
        body = r"""
  var field = document.getElementById("field");
  field.addEventListener("input", function () { log("value", field.value); });
  // The built-in menu opens outside editable content (inside it the
  // browser's own menu does): the field takes the focus back for the paste.
  document.addEventListener("contextmenu", function () { field.focus(); });
  field.focus();
  log("ready", true);
"""
        html = '<input id="field" style="position:absolute;left:40px;top:40px;width:400px;height:30px">'
        exe = self.build("paste", {"index.html": page("Paste", body, html)}, settings={"window.title": "Paste Test", "browser.contextmenu": "2"})
        host = self.start(exe)
        window = self.display.wait_window("^Paste Test$")[0]
        host.wait_console("T: ready", timeout=90)
        subprocess.run(["xclip", "-selection", "clipboard"], input="clip", text=True,
                       env=dict(os.environ, DISPLAY=self.display.name), timeout=20, check=True)
        self.display.xdotool("windowactivate", "--sync", window)
        # The built-in context menu below the field, and Paste by its access key.
        deadline = time.time() + 30
        while "clip" not in (results(host).get("value") or [""])[-1] and time.time() < deadline:
            self.display.xdotool("mousemove", "--window", window, "200", "250", "click", "3")
            time.sleep(0.5)
            self.display.xdotool("key", "p")
            time.sleep(0.5)
        self.assertIn("clip", results(host)["value"][-1])
        # Keys typed now reach the field without another click.
        self.display.xdotool("type", "--delay", "30", "xyz")
        self.wait_for(host, lambda: (results(host).get("value") or [""])[-1].endswith("clipxyz"),
                      "typed keys did not reach the field after Paste")

    def test_new_browser_window_through_the_desktop_entry(self):
        # A default browser whose entry wraps the program in env, as Snap's do;
        # the program records its arguments, one a line.
        record = os.path.join(self.sandbox.root, "browser-args.txt")
        browser = os.path.join(self.sandbox.bin, "firefox")
        with open(browser, "w") as f:
            f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + record + ".tmp\n"
                    "mv " + record + ".tmp " + record + "\n")
        os.chmod(browser, 0o755)
        with open(os.path.join(self.sandbox.bin, "xdg-settings"), "w") as f:
            f.write("#!/bin/sh\necho e2e-browser.desktop\n")
        applications = os.path.join(self.sandbox.home, ".local", "share", "applications")
        os.makedirs(applications)
        with open(os.path.join(applications, "e2e-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=E2E Browser\n"
                    "Exec=env E2E_WRAPPED=1 \"" + browser + "\" --profile \"a b\" %u\n")
        url = "http://127.0.0.1:9/a b?q=\"x\";touch${IFS}/tmp/pwned&y='1'"
        body = r"""
  window.open(""" + json.dumps(url) + r""", "_blank");
  log("opened", true);
"""
        exe = self.build("browser", {"index.html": page("Browser", body)},
                         settings={"window.title": "Browser Test", "advanced.popupAction": "3"})
        host = self.start(exe)
        host.wait_console("T: opened", timeout=90)
        def recorded():
            if not os.path.exists(record):
                return None
            with open(record) as f:
                return f.read().splitlines()
        args = self.wait_for(host, recorded, "the default browser was not started")
        self.assertEqual(args[:3], ["--profile", "a b", "--new-window"])
        self.assertEqual(len(args), 4, args)
        # The page's address arrives as one argument (the browser engine may
        # have escaped characters of it), and nothing ran through a shell.
        self.assertTrue(args[3].startswith("http://127.0.0.1:9/a"), args)
        self.assertFalse(os.path.exists("/tmp/pwned"))
        self.assertEqual(self.sandbox.opened(), [])
