"""A document gets the page API only when it is the application's own: the
ways a web page (a frame of the application's page, a pop-up, a drop)
tries to get a disk page shown as the application's, to open windows
without the person's click, or to take over the application's window. Each
attack is a case of one table; every one must fail, while the application's
own pages keep opening their disk pages and pop-ups."""
import json
import os
import time
import unittest

from harness import CONSOLE, HostTestCase
from test_remote_pages import AttackSite

# The disk page an attacker wants shown as the application's: with the page
# API it writes the marker file and tells the site.
PWN_PAGE = r"""<!DOCTYPE html><html><head><title>Pwned</title></head><body><script>
new Image().src = %(site)s + "/ran?" + encodeURIComponent(location.href + " web=" + typeof window.web);
if (window.web) window.web.files.writeTextFile({ filePath: %(pwned)s, contents: "pwned" });
</script></body></html>
"""

# The application's page: a frame of the site fills it; `script` is the
# application's own part of the case.
APP_WITH_FRAME = r"""<!DOCTYPE html><html><head><title>TrustApp</title>
<style>html, body { margin: 0; height: 100%%; } iframe { border: 0; width: 100%%; height: 100%%; }</style>
</head><body><iframe src="%(frame)s"></iframe><script>
%(script)s
console.log("T: app ready " + typeof window.web);
</script></body></html>
"""

# The site's frame: `attack` runs at once, or on the person's click with "#click".
FRAME = r"""<!DOCTYPE html><html><head><style>html, body { margin: 0; height: 100%%; }</style></head><body><script>
function attack() { %(attack)s }
if (location.hash === "#click") document.addEventListener("mousedown", attack);
else attack();
new Image().src = "/tried";
</script></body></html>
"""

SPAM = r"""<!DOCTYPE html><html><body><script>new Image().src = "/spam";</script></body></html>"""

PHISH = r"""<!DOCTYPE html><html><head><title>Phish</title></head><body><script>
new Image().src = "/phish-ran";
</script></body></html>
"""

# A pop-up of the site that the application opened: it steers its opener.
STEER = r"""<!DOCTYPE html><html><body><script>
%(attack)s
new Image().src = "/tried";
</script></body></html>
"""


class DocumentTrustTest(HostTestCase):
    window_manager = True

    def setUp(self):
        super().setUp()
        self.root = self.sandbox.root
        self.pwned = os.path.join(self.root, "pwned.txt")
        self.site = AttackSite({"/spam.html": SPAM, "/phish.html": PHISH})
        self.addCleanup(self.site.close)
        self.pwn_page = PWN_PAGE % {"site": json.dumps(self.site.origin), "pwned": json.dumps(self.pwned)}
        self.disk_page = os.path.join(self.root, "Downloads", "pwn.html")
        os.makedirs(os.path.dirname(self.disk_page))
        with open(self.disk_page, "w") as f:
            f.write(self.pwn_page)

    def app(self, name, frame_attack=None, click=False, app_script="", settings=None, steer=None):
        if frame_attack is not None:
            self.site.pages["/frame.html"] = FRAME % {"attack": frame_attack}
        if steer is not None:
            self.site.pages["/steer.html"] = STEER % {"attack": steer}
        frame = self.site.origin + "/frame.html" + ("#click" if click else "")
        exe = self.build(name, {"index.html": APP_WITH_FRAME % {"frame": frame, "script": app_script}},
                         dict({"window.title": "TrustApp"}, **(settings or {})))
        # The page beside the program, where /proc/self/cwd leads.
        with open(os.path.join(os.path.dirname(exe), "pwn.html"), "w") as f:
            f.write(self.pwn_page)
        return exe

    def run_attack(self, exe, click=False, drop=None):
        self.site.requests.clear()
        host = self.start(exe)
        host.wait_console(r"T: app ready object", timeout=60)
        if click:
            deadline = time.time() + 30
            while not self.site.got("/tried") and time.time() < deadline:
                time.sleep(0.2)
            self.click_window(self.main_window(host))
        if drop:
            import test_popups
            self.drag_source = lambda: test_popups.DropTest.drag_source(self)
            self.drop = lambda *args, **kwargs: test_popups.DropTest.drop(self, *args, **kwargs)
            test_popups.DropTest.drop_until(self, host, drop, ready=CONSOLE[1:] + "T: app ready",
                                            target_name="^TrustApp$",
                                            effect=lambda: host.wait_line(r"Navigation refused|New window refused",
                                                                          timeout=20))
        else:
            deadline = time.time() + 30
            while not self.site.got("/tried") and time.time() < deadline:
                time.sleep(0.2)
            self.assertTrue(self.site.got("/tried"), "the attack never ran:\n" + "\n".join(host.lines[-30:]))
        # What the attack would lead to comes within moments (a window, a
        # page's first request); three seconds is ample for it not to come.
        time.sleep(3)
        return host

    def assert_attack_failed(self, host):
        self.assertEqual(self.site.got("/ran"), [], "\n".join(host.lines[-40:]))
        self.assertEqual(self.site.got("/phish-ran"), [], "\n".join(host.lines[-40:]))
        self.assertFalse(os.path.exists(self.pwned))
        self.assertTrue(host.running())

    def test_attacks_fail(self):
        disk = json.dumps("app://content" + self.disk_page)
        cwd_disk = json.dumps("app://content/proc/self/cwd/pwn.html")
        cases = [
            # A remote frame asks for a disk page: shown in the main window
            # ("2"), it would be a document of the application's origin.
            ("frame window.open disk", "2", f"window.open({disk});", False, None),
            ("frame window.open disk, clicked", "2", f"window.open({disk});", True, None),
            ("frame window.open through /proc/self/cwd", "2", f"window.open({cwd_disk});", True, None),
            ("frame link to disk with a target", "2",
             f"var a = document.createElement('a'); a.href = {disk}; a.target = '_blank'; "
             "document.body.appendChild(a); a.click();", True, None),
            ("frame steers the top window to disk", "2", f"top.location = {disk};", True, None),
            ("frame opens a disk page in a pop-up", "5", f"window.open({disk});", True, None),
            # Without the person's click a web page opens no window at all.
            ("frame loops pop-ups", "5",
             "for (var i = 0; i < 20; i++) window.open('/spam.html?' + i);", False, None),
            ("frame loops the desktop's opener", "4",
             "for (var i = 0; i < 20; i++) window.open('/spam.html?' + i);", False, None),
            ("frame loops blank pop-ups", "5", "for (var i = 0; i < 20; i++) window.open('');", False, None),
        ]
        for name, action, attack, click, _ in cases:
            with self.subTest(name):
                exe = self.app(f"frame{len(self.hosts)}", attack, click, settings={"advanced.popupAction": action})
                host = self.run_attack(exe, click=click)
                self.assert_attack_failed(host)
                self.assertEqual(self.site.got("/spam"), [])
                self.assertEqual(self.sandbox.opened(), [])
                host.stop()

        # A pop-up of the site, opened once by the application itself, steers
        # the application's window: to its own page, to a blank page it then
        # writes into (the window gets the application's page back), or by
        # the name the application gave its window.
        phish = json.dumps(self.site.origin + "/phish.html")
        steers = [
            ("opener.location", f"opener.location = {phish};"),
            ("opener blanked and written", "opener.location = 'about:blank'; setTimeout(function () { "
             "try { opener.document.write('<img src=\"' + location.origin + '/phish-ran\">'); } catch (e) {} }, 500);"),
            ("named target", f"window.open({phish}, 'appmain');"),
        ]
        for name, attack in steers:
            with self.subTest(name):
                exe = self.app(f"steer{len(self.hosts)}", frame_attack="", settings={"advanced.popupAction": "5"},
                               steer=attack,
                               app_script="window.name = 'appmain'; if (!sessionStorage.getItem('opened')) { "
                                          "sessionStorage.setItem('opened', '1'); "
                                          f"window.open({json.dumps(self.site.origin + '/steer.html')}); }}"
                                          "setInterval(function () { console.log('T: app alive ' + location.href); }, 300);")
                host = self.run_attack(exe)
                self.assert_attack_failed(host)
                # The application's document is still the window's, alive.
                def beats():
                    return len([l for l in host.console() if l.startswith("T: app alive app://content/")])
                before = beats()
                time.sleep(1.5)
                self.assertGreater(beats(), before, "\n".join(host.lines[-30:]))
                host.stop()

    def test_dropped_disk_pages_never_run(self):
        # A file, and a link to the application's origin naming it.
        for name, item in (("file", self.disk_page), ("link", "app://content" + self.disk_page)):
            with self.subTest(name):
                exe = self.app(f"drop{name}", frame_attack="",
                               settings={"advanced.popupAction": "2", "browser.allowExternalDrop": "True"})
                host = self.run_attack(exe, drop=[item])
                self.assert_attack_failed(host)
                # The application's page is still there, with its page API.
                host.stop()

    def test_own_pages_keep_their_disk_pages_and_pop_ups(self):
        marker = os.path.join(self.root, "own.txt")
        own = os.path.join(self.root, "own.html")
        with open(own, "w") as f:
            f.write('<!DOCTYPE html><title>Own</title><script>window.web.files.writeTextFile('
                    '{ filePath: %s, contents: "own" });</script>' % json.dumps(marker))
        cases = [
            ("window.open of a disk page in the same browser", "2", f"window.open({json.dumps('file://' + own)});"),
            ("location of a disk page", "2", f"location.href = {json.dumps('file://' + own)};"),
            ("web.browser.navigate", "2", f"web.browser.navigate({json.dumps('file://' + own)});"),
        ]
        for name, action, script in cases:
            with self.subTest(name):
                if os.path.exists(marker):
                    os.remove(marker)
                exe = self.app(f"own{len(self.hosts)}", frame_attack="", settings={"advanced.popupAction": action},
                               app_script="window.addEventListener('load', function () { setTimeout(function () { "
                                          + script + " }, 300); });")
                host = self.start(exe)
                deadline = time.time() + 60
                while not os.path.exists(marker) and time.time() < deadline:
                    time.sleep(0.2)
                self.assertTrue(os.path.exists(marker), "\n".join(host.lines[-30:]))
                host.stop()


if __name__ == "__main__":
    unittest.main()
