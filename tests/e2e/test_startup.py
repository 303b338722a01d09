"""Program start: missing settings, the runtime-missing dialog, "/CLOSE" and
the single-instance rule."""
import os
import signal
import stat
import time
import unittest

from harness import HOST, HostTestCase

PAGE = """<!DOCTYPE html><html><head><title>%s</title></head><body><script>
window.onload = function () { console.log("T: loaded " + document.title); };
</script></body></html>
"""


class StartupTest(HostTestCase):

    def test_no_settings_shows_message_and_ends(self):
        # The bare host carries no SETTINGS resource.
        host = self.start(HOST)
        self.display.press_until_gone("^Brennimar$", "Return")
        # A program that cannot start does not report success.
        self.assertEqual(host.wait_exit(30), 1)
        self.assertFalse(any(l.startswith("webViewPath=") for l in host.lines))

    def test_close_switch_ends_before_any_window(self):
        exe = self.build("closer", {"index.html": PAGE % "Closer"})
        host = self.start(exe, args=["/CLOSE"])
        self.assertEqual(host.wait_exit(30), 0)
        self.assertFalse(any(l.startswith("webViewPath=") for l in host.lines))

    def test_runtime_missing_dialog(self):
        exe = self.build("noruntime", {"index.html": PAGE % "No runtime"})
        missing = {"QTWEBENGINEPROCESS_PATH": os.path.join(self.sandbox.root, "no-such-process")}

        # Cancel (here: Escape) ends the application silently.
        host = self.start(exe, extra_env=missing)
        self.display.press_until_gone("^WebView2 Runtime Required$", "Escape")
        self.assertEqual(host.wait_exit(30), 0)
        self.assertEqual(self.sandbox.opened(), [])
        self.assertFalse(any(l.startswith("webViewPath=") for l in host.lines))

        # "Download & Install" (the default button) opens the package page and
        # asks the user to restart after installing.
        host = self.start(exe, extra_env=missing)
        self.display.press_until_gone("^WebView2 Runtime Required$", "Return")
        self.display.press_until_gone("^Brennimar$", "Return")
        self.assertEqual(host.wait_exit(30), 0)
        opened = self.sandbox.wait_opened(1)
        self.assertEqual(len(opened), 1)
        self.assertIn("packages.debian.org", opened[0])


class SingleInstanceTest(HostTestCase):
    window_manager = True

    def test_second_start_raises_first_and_ends(self):
        exe = self.build("single", {"index.html": PAGE % "Single"},
                         settings={"compiler.oneInstance": "True", "window.title": "Single"})
        first = self.start(exe, debug=False, debug_rules=True)
        first.wait_console("T: loaded Single", timeout=60)
        window = self.display.wait_window("^Single$", timeout=30)[0]
        self.display.xdotool("windowminimize", window)
        deadline = time.time() + 10
        while self.display.find_windows("^Single$") and time.time() < deadline:
            time.sleep(0.2)
        self.assertEqual(self.display.find_windows("^Single$"), [], "window did not minimize")

        # Without arguments the second start hands over to the first and ends.
        second = self.start(exe, debug=False, debug_rules=True)
        self.assertEqual(second.wait_exit(30), 0)
        first.wait_line("^Activated by another instance$", timeout=10)
        self.display.wait_window("^Single$", timeout=10)
        self.assertFalse(any(l.startswith("webViewPath=") for l in second.lines))

        # With arguments the hand-over is not accepted: the second opens its own window.
        third = self.start(exe, args=["--something"], debug=False, debug_rules=True)
        third.wait_console("T: loaded Single", timeout=60)
        self.assertTrue(first.running())
        third.stop()

        # A stale socket left by a crashed instance does not block the next start.
        first.proc.kill()
        first.proc.wait(10)
        fourth = self.start(exe, debug=False, debug_rules=True)
        fourth.wait_console("T: loaded Single", timeout=60)

    def test_second_start_during_loading_hands_over(self):
        exe = self.build("quick", {"index.html": PAGE % "Quick"},
                         settings={"compiler.oneInstance": "True", "window.title": "Quick"})
        first = self.start(exe)
        first.wait_line("^Loading zip from exe file: ", timeout=60)
        # Held while it loads its content: it already answers on its socket.
        os.kill(first.proc.pid, signal.SIGSTOP)
        try:
            sockets = [n for d, _, names in os.walk(self.sandbox.runtime) for n in names
                       if stat.S_ISSOCK(os.lstat(os.path.join(d, n)).st_mode)]
            self.assertTrue(sockets, "no instance socket while the content loads")
            second = self.start(exe)
            time.sleep(1.0)
        finally:
            os.kill(first.proc.pid, signal.SIGCONT)
        self.assertEqual(second.wait_exit(30), 0)
        self.assertFalse(any(l.startswith("webViewPath=") for l in second.lines))
        first.wait_console("T: loaded Quick", timeout=60)
        first.wait_line("^Activated by another instance$", timeout=10)

    def test_rule_needs_exact_true(self):
        exe = self.build("lower", {"index.html": PAGE % "Lower"}, settings={"compiler.oneInstance": "true"})
        first = self.start(exe)
        first.wait_console("T: loaded Lower", timeout=60)
        second = self.start(exe)
        second.wait_console("T: loaded Lower", timeout=60)
        self.assertTrue(first.running() and second.running())


if __name__ == "__main__":
    unittest.main()
