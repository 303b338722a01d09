"""A page's permission requests on a private session bus with a notification
service: the application's own page is asked once per kind with the
application's name, the answer is kept for the next start, the page's own
notifications reach the desktop's service, location requests settle, a
remote page the application led to is asked for itself, and on engines that
ask for them the clipboard and the computer's fonts are asked like the rest."""
import os
import re
import time

from harness import StaticServer
from test_desktop_bus import DesktopBusTestCase, page, results

APP = "Perm App"
QUESTION = "^" + APP + " - Permission$"
ALLOW, BLOCK = "alt+a", "alt+b"

# Notifications, then the location; each result logged as it comes.
ASKING = r"""
  log("before", Notification.permission);
  var answer = await Notification.requestPermission();
  log("answer", answer);
  if (answer === "granted") {
    var n = new Notification("t", { body: "b" });
    n.onclick = function () { log("clicked", n.title); };
    n.onclose = function () { log("closed", n.title); };
  }
  navigator.geolocation.getCurrentPosition(function () { log("geo", "position"); },
                                           function (e) { log("geo", "error " + e.code); });
"""

# The clipboard and the fonts are asked for on a click: the engine wants a
# focused document, and for the fonts a person's gesture.
ON_CLICK = r"""
  document.body.style.minHeight = "100vh";
  document.addEventListener("click", async function () {
    %s
    log("asked", true);
  }, { once: true });
  log("ready", true);
"""
CLIPBOARD = r"""
    // The question took the focus; the clipboard is only for a focused document.
    var focused = function () {
      return document.hasFocus() ? Promise.resolve() : new Promise(function (resolve) {
        window.addEventListener("focus", resolve, { once: true });
      });
    };
    await step("write", navigator.clipboard.writeText("from the page").then(function () { return "written"; }));
    await focused();
    await step("read", navigator.clipboard.readText());
"""
FONTS = r"""
    await step("fonts", window.queryLocalFonts().then(function (f) {
      return Array.isArray(f) && f.every(function (x) { return typeof x.family === "string"; }) ? "listed" : "odd";
    }));
"""


def qt_version(user_agent):
    """(major, minor) of the engine's Qt, from its user agent."""
    m = re.search(r"QtWebEngine/(\d+)\.(\d+)", user_agent)
    return (int(m.group(1)), int(m.group(2))) if m else (0, 0)


class PermissionsTest(DesktopBusTestCase):

    def start_on_bus(self, exe, args=()):
        # No system bus, so no location service: the computer cannot say
        # where it is.
        nowhere = "unix:path=" + os.path.join(self.sandbox.root, "no-system-bus")
        return self.start(exe, args=args, extra_env=dict(self.bus.env(), DBUS_SYSTEM_BUS_ADDRESS=nowhere))

    def answer_question(self, key, timeout=90):
        """Answers the permission question on screen with `key` once the
        dialog has the focus; returns once that dialog has gone."""
        window = self.display.wait_window(QUESTION, timeout=timeout)[0]
        deadline = time.time() + 30
        while window in self.display.find_windows(QUESTION) and time.time() < deadline:
            self.display.xdotool("windowactivate", "--sync", window)
            if self.display.xdotool("getactivewindow") == window:
                self.display.xdotool("key", key)
            time.sleep(0.5)
        self.assertNotIn(window, self.display.find_windows(QUESTION), "the question did not go")

    def wait_result(self, host, label, timeout=60):
        host.wait_console("T: " + label + " ", timeout=timeout)
        return results(host)[label]

    def app(self, name, body):
        return self.build(name, {"index.html": page("Perm", body)},
                          settings={"window.title": "Perm Window", "appTitle": APP})

    def test_the_answer_is_asked_once_and_kept(self):
        # Allow: the page's notification reaches the desktop and its click and
        # close reach the page. Block: denied. Either way a location request
        # settles at once without a question: without a location source there
        # is nothing to allow (the error callback, "permission denied").
        peer = self.peer(notifications=True)
        for key, word in ((ALLOW, "granted"), (BLOCK, "denied")):
            with self.subTest(answer=word):
                # A fresh user for each answer.
                config = os.path.join(self.sandbox.home, ".config", "Quillacre")
                if os.path.isdir(config):
                    for f in os.listdir(config):
                        os.remove(os.path.join(config, f))
                exe = self.app("ask" + word, ASKING)
                host = self.start_on_bus(exe)
                self.assertEqual(self.wait_result(host, "before", 90), ["default"])
                self.answer_question(key)
                self.assertEqual(self.wait_result(host, "answer"), [word])
                if word == "granted":
                    shown = peer.wait_event("notify", timeout=30)[-1]
                    self.assertEqual((shown["app_name"], shown["summary"], shown["body"]), (APP, "t", "b"))
                    peer.call("invoke", id=shown["id"])
                    self.assertEqual(self.wait_result(host, "clicked"), ["t"])
                    peer.call("close", id=shown["id"])
                    self.assertEqual(self.wait_result(host, "closed"), ["t"])
                self.assertEqual(self.wait_result(host, "geo"), ["error 1"])
                self.assertEqual(self.display.find_windows(QUESTION), [])
                host.stop()
                notified = len(peer.find("notify"))

                # The next start asks nothing: the kept answer, from the start.
                host = self.start_on_bus(exe)
                self.assertEqual(self.wait_result(host, "answer", 90), [word])
                self.assertEqual(results(host)["before"], [word])
                self.assertEqual(self.wait_result(host, "geo"), ["error 1"])
                self.assertEqual(self.display.find_windows(QUESTION), [])
                if word == "granted":
                    self.assertEqual(peer.wait_event("notify", count=notified + 1)[-1]["summary"], "t")
                else:
                    self.assertEqual(len(peer.find("notify")), notified)
                host.stop()

                # Started with --reset-permissions the question comes back.
                host = self.start_on_bus(exe, args=["--reset-permissions"])
                self.assertEqual(self.wait_result(host, "before", 90), ["default"])
                self.answer_question(BLOCK)
                self.assertEqual(self.wait_result(host, "answer"), ["denied"])
                host.stop()

    def test_a_remote_page_is_asked_for_itself(self):
        # The application allowed notifications; the remote site it leads to
        # starts without them, is asked, and its Allow is not kept: the next
        # visit asks again.
        peer = self.peer(notifications=True)
        site = os.path.join(self.sandbox.root, "site")
        os.makedirs(site)
        with open(os.path.join(site, "remote.html"), "w") as f:
            f.write(page("Remote", r"""
  log("remoteBefore", Notification.permission);
  var answer = await Notification.requestPermission();
  log("remoteAnswer", answer);
  if (answer === "granted") new Notification("remote", { body: "r" });
"""))
        server = StaticServer(site)
        self.addCleanup(server.close)
        body = r"""
  var answer = await Notification.requestPermission();
  log("answer", answer);
  location.href = "%s/remote.html";
""" % server.origin
        exe = self.app("remote", body)
        for run in range(2):
            host = self.start_on_bus(exe)
            if run == 0:
                self.answer_question(ALLOW)
            self.assertEqual(self.wait_result(host, "answer", 90), ["granted"])
            self.assertEqual(self.wait_result(host, "remoteBefore"), ["default"])
            self.answer_question(ALLOW)
            self.assertEqual(self.wait_result(host, "remoteAnswer"), ["granted"])
            self.assertEqual(peer.wait_event("notify", count=run + 1, summary="remote")[-1]["body"], "r")
            host.stop()

    def click_until_asked(self, host, question=True, timeout=60):
        """Clicks the page (a focused document, a gesture) until its click
        handler ran: a question on screen, or its results logged."""
        window = self.main_window(host)
        deadline = time.time() + timeout
        while time.time() < deadline:
            self.display.xdotool("windowactivate", "--sync", window)
            self.click_window(window)
            if self.display.find_windows(QUESTION) or "asked" in results(host):
                return
            time.sleep(0.5)
        self.fail("the page's click handler did not run")

    def focus_until_logged(self, host, label, timeout=60):
        """Gives the program's window the focus back until the page logged
        `label`."""
        window = self.main_window(host)
        deadline = time.time() + timeout
        while label not in results(host) and time.time() < deadline:
            self.display.xdotool("windowactivate", "--sync", window)
            time.sleep(0.5)

    def test_the_clipboard_and_the_fonts_are_asked_for(self):
        # Each kind: asked once with the application's name, the answer gives
        # the page what it asked for or refuses it, and is kept: the next start
        # asks nothing and gets the same.
        cases = (
            # (kind, script, answer key, what the page then gets)
            ("clipboard", CLIPBOARD, ALLOW, {"read": ["from the page"]}),
            ("clipboard", CLIPBOARD, BLOCK, {"read": None}),
            ("fonts", FONTS, ALLOW, {"fonts": ["listed"]}),
            # Qt WebEngine 6.8.2 lists the fonts even after the host's refusal
            # (its answer reaches the engine, which lists them anyway), so only
            # the question and the kept answer are checked here.
            ("fonts", FONTS, BLOCK, {}),
        )
        self.peer(notifications=True)
        probe = self.start_on_bus(self.app("engine", 'log("engine", navigator.userAgent);'))
        engine = self.wait_result(probe, "engine", 90)[0]
        probe.stop()
        if qt_version(engine) < (6, 8):
            self.skipTest("this engine (%s) asks for neither the clipboard nor the fonts: "
                          "Qt WebEngine 6.8 or later does" % engine)
        config = os.path.join(self.sandbox.home, ".config", "Quillacre")
        for kind, script, key, expected in cases:
            with self.subTest(kind=kind, answer=key):
                if os.path.isdir(config):
                    for f in os.listdir(config):
                        os.remove(os.path.join(config, f))
                exe = self.app(kind + key[-1], ON_CLICK % script)
                for run in ("asked", "kept"):
                    host = self.start_on_bus(exe)
                    self.wait_result(host, "ready", 90)
                    self.click_until_asked(host)
                    if run == "asked":
                        self.answer_question(key)
                        self.focus_until_logged(host, "asked")
                    self.wait_result(host, "asked")
                    got = results(host)
                    said = [line for line in host.lines if "Permission" in line]
                    if run == "asked":
                        answer = "allowed" if key == ALLOW else "blocked"
                        self.assertTrue(any(line.endswith(": " + answer + ", kept") for line in said), said)
                    for label, value in expected.items():
                        if value is None:
                            self.assertTrue(got[label][0].startswith("rejected"), (run, label, got[label], said))
                        else:
                            self.assertEqual(got[label], value, (run, said))
                    self.assertEqual(self.display.find_windows(QUESTION), [], run)
                    host.stop()
