"""A page's permission requests on a private session bus with a notification
service: the application's own page is asked once per kind with the
application's name, the answer is kept for the next start, the page's own
notifications reach the desktop's service, location requests settle, and a
remote page the application led to is asked for itself."""
import os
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
