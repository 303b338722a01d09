"""What a page has to say when the person ends the program, and printing
from the page: every way a person closes the program runs the page's
beforeunload, whose "Leave page?" question keeps the program on Stay and
ends it on Leave; web.app.close() ends it without asking; window.print()
opens the print dialog in the main window and in pop-ups."""
import re

from test_window_chrome import WindowCase, wait_for

LEAVE_TITLE = "Leave page?"

# A click anywhere counts the clicks (and gives the page the person's
# activation, without which the engine never asks). With the handler the
# page asks before it is left.
PAGE = """<!DOCTYPE html><html><head><title>%(title)s</title></head>
<body style="margin:0;height:100vh;background:#eee"><script>
var clicks = 0;
if (%(guard)s) window.addEventListener("beforeunload", function (e) { e.preventDefault(); e.returnValue = ""; });
window.onload = function () { console.log("T: loaded " + document.title); };
document.addEventListener("click", function () {
  clicks++;
  console.log("T: click " + clicks);
  if (%(close_on_click)s && clicks === 2) window.web.app.close();
});
</script></body></html>
"""

# The main page prints on its first click and opens a pop-up on its second;
# the pop-up prints on its own first click.
PRINT_PAGE = """<!DOCTYPE html><html><head><title>%(title)s</title></head>
<body style="margin:0;height:100vh;background:#eee"><script>
var clicks = 0;
window.onload = function () { console.log("%(mark)s: loaded " + document.title); };
document.addEventListener("click", function () {
  clicks++;
  console.log("%(mark)s: click " + clicks);
  if (clicks === 1) window.print();
  if (clicks === 2 && %(opens)s) window.open("popup.html", "_blank", "width=400,height=300");
});
</script></body></html>
"""


class ClosePromptTest(WindowCase):

    def page_app(self, name, guard, close_on_click=False):
        page = PAGE % {"title": name, "guard": "true" if guard else "false",
                       "close_on_click": "true" if close_on_click else "false"}
        return self.app(name, {"advanced.escExit": "True"}, files={"index.html": page})

    def click(self, host, window, count, prefix="T: click "):
        """Clicks the page and waits for the page to count the click (the
        main page's lines are marked T, a pop-up's P)."""
        self.click_page(window)
        host.wait_line(re.escape(prefix + str(count)) + "$", timeout=20)

    def focus(self, window):
        self.display.xdotool("windowactivate", "--sync", window)
        wait_for(lambda: self.display.xdotool("getwindowfocus") == window, what="the window taking the focus")

    def close_by(self, how, window):
        if how == "close button":
            self.display.request_close(window)
        elif how == "Alt+F4":
            # The window manager's own key: it has to come from the keyboard.
            self.focus(window)
            self.display.xdotool("key", "alt+F4")
        elif how == "Exit Application":
            self.context_menu(window, ["Up", "Return"])  # the menu's last entry
        elif how == "Escape":
            self.focus(window)
            self.display.xdotool("key", "Escape")
        else:
            raise ValueError(how)

    def no_bound(self, host):
        self.assertFalse([l for l in host.lines if "did not answer the close" in l], "closed by the bound")

    def test_every_way_of_closing_asks_a_page_with_unsaved_work(self):
        for how in ["close button", "Alt+F4", "Exit Application", "Escape"]:
            with self.subTest(how):
                name = "Guarded " + how.replace("+", " ")
                exe = self.page_app(name, True)
                host, window = self.open(exe, name)
                self.click(host, window, 1)
                # Stay: the program runs on, its window shown and its page answering.
                self.close_by(how, window)
                self.wait_dialog(LEAVE_TITLE)
                self.display.press_until_gone("^" + re.escape(LEAVE_TITLE) + "$", "Escape")
                self.assertTrue(host.running())
                self.assertTrue(self.visible(name))
                self.click(host, window, 2)
                # Leave: the program ends.
                self.close_by(how, window)
                self.wait_dialog(LEAVE_TITLE)
                self.display.xdotool("key", "Return")
                self.assertEqual(host.wait_exit(30), 0)
                self.no_bound(host)

    def test_a_page_with_nothing_to_say_closes_at_once(self):
        for how in ["close button", "Alt+F4", "Exit Application", "Escape"]:
            with self.subTest(how):
                name = "Plain " + how.replace("+", " ")
                exe = self.page_app(name, False)
                host, window = self.open(exe, name)
                self.click(host, window, 1)
                self.close_by(how, window)
                self.assertEqual(host.wait_exit(30), 0)
                self.no_bound(host)

    def test_web_app_close_never_asks(self):
        name = "Closing Page"
        exe = self.page_app(name, True, close_on_click=True)
        host, window = self.open(exe, name)
        self.click(host, window, 1)
        # The second click calls web.app.close(): the program ends without
        # the question (which, unanswered, would hold it).
        self.click_page(window)
        self.assertEqual(host.wait_exit(30), 0)
        self.no_bound(host)

    def print_dialog_over(self, window):
        """Waits for the print dialog over `window` (the window whose page
        asked), cancels it and waits for it to go."""
        dialog = self.wait_dialog("Print")
        self.assertIn(window, [str(int(v, 16)) for v in re.findall(
            r"0x[0-9a-f]+", self.x_query("xprop", "-id", dialog, "WM_TRANSIENT_FOR"))])
        self.display.press_until_gone("^Print$", "Escape")

    def test_window_print_opens_the_print_dialog_in_the_main_window_and_pop_ups(self):
        name = "Printing Main"
        exe = self.app(name, {"titleType": "1", "advanced.popupAction": "5"}, files={
            "index.html": PRINT_PAGE % {"title": name, "mark": "T", "opens": "true"},
            "popup.html": PRINT_PAGE % {"title": "Printing Popup", "mark": "P", "opens": "false"}})
        host, window = self.open(exe, name)
        self.click(host, window, 1)
        self.print_dialog_over(window)
        # The page goes on after the cancelled dialog: its next click opens the pop-up.
        self.click(host, window, 2)
        popup = self.display.wait_window("^Printing Popup$")[0]
        host.wait_line(r"P: loaded Printing Popup", timeout=30)
        self.click(host, popup, 1, prefix="P: click ")
        self.print_dialog_over(popup)
        self.click(host, popup, 2, prefix="P: click ")
        self.assertEqual(self.display.find_windows("^Print$"), [])
        self.display.request_close(window)
        self.assertEqual(host.wait_exit(30), 0)
