"""The host on desktops that speak D-Bus, each on a private session bus:
a StatusNotifierItem tray (Plasma, GNOME with its extension) whose watcher
activates the item and clicks entries of its exported menu, and a
notification service beside an XEmbed tray, which gets the page's
notifications instead of a balloon."""
import re
import time

from harness import LOGGING, DesktopBusPeer, HostTestCase, SessionBus, TrayHost, console_results, png


ICON_RGBA = (200, 30, 60, 255)




def page(title, body):
    return ("<!DOCTYPE html><html><head><title>" + title + "</title></head><body><script>" + LOGGING +
            "window.addEventListener('load', async function () {" + body + "});</script></body></html>")


def results(host):
    return console_results(host, every=True)


def entries(layout):
    """label (without access-key marks) -> entry, over the whole menu."""
    out = {}
    for child in layout["children"]:
        out[child["label"].replace("_", "").replace("&", "")] = child
        out.update(entries(child))
    return out


class DesktopBusTestCase(HostTestCase):
    window_manager = True

    def setUp(self):
        super().setUp()
        self.bus = SessionBus(self, self.sandbox.tmp)
        self.addCleanup(self.bus.close)

    def peer(self, **kinds):
        p = DesktopBusPeer(self, self.bus, **kinds)
        # Stopped before the bus (clean-ups run last added first) but after the host.
        self.addCleanup(p.close)
        return p

    def start_on_bus(self, exe):
        return self.start(exe, extra_env=self.bus.env())

    def tearDown(self):
        # The host goes before its bus and peers.
        for h in self.hosts:
            h.stop()
        super().tearDown()


class StatusNotifierTrayTest(DesktopBusTestCase):

    def wait_layout(self, peer, menu, label, timeout=30):
        """The exported menu once it holds an entry with this label."""
        deadline = time.time() + timeout
        while True:
            layout = peer.call("layout", menu=menu)["layout"]
            if label in entries(layout) or time.time() > deadline:
                return entries(layout)
            time.sleep(0.2)

    def test_activation_brings_the_window_back_and_the_builtin_menu_exits(self):
        peer = self.peer(watcher=True)
        body = r"""
  log("ready", true);
"""
        exe = self.build("sni", {"index.html": page("SNI", body), "img/icon.png": png(48, 48, ICON_RGBA)},
                         settings={"window.title": "SNI Test", "ui.useTrayIcon": "true",
                                   "advanced.minToTrayOnClose": "True", "appIconFile": "img/icon.png"})
        host = self.start_on_bus(exe)
        window = self.display.wait_window("^SNI Test$")[0]
        host.wait_console("T: ready", timeout=90)
        registered = peer.wait_event("registered")[0]
        self.assertTrue(registered["service"])

        # The item shows the program's icon.
        item = peer.call("item")
        sizes = {(p["width"], p["height"]) for p in item["pixmaps"]}
        self.assertIn((48, 48), sizes, item)
        # IconPixmap is ARGB in network byte order.
        a, r, g, b = next(p for p in item["pixmaps"] if p["width"] == 48)["first_pixel"]
        self.assertEqual((r, g, b, a), ICON_RGBA)

        def wait_gone(why):
            deadline = time.time() + 30
            while self.display.find_windows("^SNI Test$") and time.time() < deadline:
                time.sleep(0.2)
            self.assertEqual(self.display.find_windows("^SNI Test$"), [], why)

        # Minimized (not into the tray: "Minimize to System Tray" is off), and
        # back by an activation (a click on the item); then closed into the
        # tray, and back the same way.
        self.display.xdotool("windowminimize", "--sync", window)
        wait_gone("the window was not minimized")
        peer.call("activate")
        window = self.display.wait_window("^SNI Test$", timeout=30)[0]
        self.display.request_close(window)
        wait_gone("the window did not go to the tray")
        peer.call("activate")
        window = self.display.wait_window("^SNI Test$", timeout=30)[0]

        # Into the tray once more (the icon, hidden while the window is up,
        # comes back as a new item): the built-in tray menu over dbusmenu,
        # whose Exit entry ends the program.
        self.display.request_close(window)
        wait_gone("the window did not go to the tray again")
        peer.wait_event("registered", count=2)
        menu = peer.call("item")["menu"]
        found = self.wait_layout(peer, menu, "Show Window")
        exit_label = next((label for label in found if label.startswith("Exit")), None)
        self.assertIsNotNone(exit_label, found.keys())
        peer.call("click", menu=menu, id=found[exit_label]["id"])
        self.assertEqual(host.wait_exit(30), 0)

    def test_page_built_tray_menu_entry_raises_the_click(self):
        peer = self.peer(watcher=True)
        body = r"""
  w.events.onTrayMenuItemClick = function (id) { log("tray", id); };
  await step("trayCreate", w.trayMenu.createMenu({ items: JSON.stringify([
    { id: 21, caption: "Show" }, { id: 22, caption: "Off", enabled: false },
    { id: 1, caption: "More", items: [{ id: 23, caption: "Ping \"q\"" }] }]) }));
"""
        exe = self.build("snimenu", {"index.html": page("SNI menu", body)},
                         settings={"window.title": "SNI Menu"})
        host = self.start_on_bus(exe)
        host.wait_console('T: trayCreate "Tray menu created successfully"', timeout=90)
        peer.wait_event("registered")
        item = peer.call("item")
        found = self.wait_layout(peer, item["menu"], 'Ping "q"')
        self.assertEqual(found["Off"]["enabled"], False)
        self.assertIn('Ping "q"', found)
        # A click on a disabled entry or an id the menu never had does nothing.
        for bad in (found["Off"]["id"], 987654):
            try:
                peer.call("click", menu=item["menu"], id=bad)
            except AssertionError:
                pass
        peer.call("click", menu=item["menu"], id=found['Ping "q"']["id"])
        host.wait_console("T: tray 23", timeout=30)
        self.assertEqual(results(host)["tray"], [23])


class NotificationServiceTest(DesktopBusTestCase):
    """A notification service beside an XEmbed tray: the page's notifications
    go to the service, with the program's name and icon."""

    def test_notifications_reach_the_service_and_only_the_default_action_clicks(self):
        peer = self.peer(notifications=True)
        body = r"""
  w.events.onNotificationClick = function (name) { log("clicked", name); };
  await step("first", w.system.notification({ name: "first \"one\"", title: "Hello <b>", message: "Body & more" }));
  await step("second", w.system.notification({ name: "second", title: "Other" }));
"""
        with TrayHost(self, self.display):
            exe = self.build("notify", {"index.html": page("Notify", body), "icon.png": png(32, 32, ICON_RGBA)},
                             settings={"window.title": "Notify", "appTitle": "Bus App", "appIconFile": "icon.png"})
            host = self.start_on_bus(exe)
            first, second = peer.wait_event("notify", count=2, timeout=90)
            got_first = results(host)
            self.assertEqual(got_first.get("first"), [True])
            self.assertEqual((first["app_name"], first["summary"], first["body"]), ("Bus App", "Hello <b>", "Body & more"))
            self.assertEqual(first["actions"][0], "default")
            self.assertEqual(len(first["actions"]), 2)
            self.assertEqual(first["urgency"], 1)
            image = first["image"]
            self.assertIsNotNone(image, first)
            self.assertEqual((image["width"], image["height"], image["channels"], image["bits"]), (32, 32, 4, 8))
            self.assertEqual(tuple(image["first_pixel"]), ICON_RGBA)
            self.assertGreaterEqual(image["size"], 32 * 32 * 4)

            # Closing one, another action and an id never sent do nothing;
            # the default action of the first reports its name.
            peer.call("invoke", id=second["id"], key="other")
            peer.call("invoke", id=9999)
            peer.call("close", id=second["id"])
            peer.call("invoke", id=second["id"])
            peer.call("invoke", id=first["id"])
            host.wait_console(re.escape('T: clicked "first \\"one\\""'), timeout=30)
            self.assertEqual(len(results(host)["clicked"]), 1, host.console())
