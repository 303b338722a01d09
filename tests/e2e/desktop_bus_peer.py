"""A desktop's D-Bus side for the end-to-end tests, on a private session bus:
a StatusNotifierItem watcher that is its own tray host (--watcher) and a
notification service (--notifications). Runs under a Python with dbus and gi
(Debian's python3-dbus, python3-gi).

Reports what arrives as JSON lines on stdout ({"event": ...}); takes
commands as JSON lines on stdin and answers each with {"event": "reply"}.
"""
import argparse
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
NOTIFICATIONS = "org.freedesktop.Notifications"
PROPERTIES = "org.freedesktop.DBus.Properties"


def report(**event):
    sys.stdout.write(json.dumps(event) + "\n")
    sys.stdout.flush()


def plain(value):
    """D-Bus values as JSON values."""
    if isinstance(value, (dbus.ByteArray, bytes)):
        return {"bytes": len(value)}
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Byte, dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64)):
        return int(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath, str)):
        return str(value)
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    return repr(value)


class Watcher(dbus.service.Object):
    """The watcher, answering as a registered tray host too (as Plasma's
    shell or GNOME's AppIndicator extension do)."""

    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.items = []  # (service, path)

    @dbus.service.method(WATCHER, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        service, path = str(service), "/StatusNotifierItem"
        if service.startswith("/"):
            service, path = sender, service
        self.items.append((service, path))
        self.StatusNotifierItemRegistered(service + path)
        report(event="registered", service=service, path=path, sender=str(sender))

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    # Qt reads IsStatusNotifierHostRegistered through an introspected proxy,
    # and dbus-python's own introspection data names no properties.
    @dbus.service.method("org.freedesktop.DBus.Introspectable", in_signature="", out_signature="s")
    def Introspect(self):
        return """<node>
 <interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
 </interface>
 <interface name="org.freedesktop.DBus.Properties">
  <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
 </interface>
 <interface name="org.freedesktop.DBus.Introspectable">
  <method name="Introspect"><arg type="s" direction="out"/></method>
 </interface>
</node>"""

    def properties(self):
        return {"RegisteredStatusNotifierItems": dbus.Array([s + p for s, p in self.items], signature="s"),
                "IsStatusNotifierHostRegistered": dbus.Boolean(True),
                "ProtocolVersion": dbus.Int32(0)}

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties()[str(name)]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.properties()


class Notifications(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.last_id = 0

    @dbus.service.method(NOTIFICATIONS, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method(NOTIFICATIONS, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("e2e-notifications", "tests", "1", "1.2")

    @dbus.service.method(NOTIFICATIONS, in_signature="susssasa{sv}i", out_signature="u", byte_arrays=True)
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        self.last_id += 1
        image = hints.get("image-data")
        report(event="notify", id=self.last_id, app_name=str(app_name), app_icon=str(app_icon),
               summary=str(summary), body=str(body), actions=plain(actions),
               urgency=plain(hints["urgency"]) if "urgency" in hints else None,
               image=None if image is None else {
                   "width": int(image[0]), "height": int(image[1]), "stride": int(image[2]),
                   "alpha": bool(image[3]), "bits": int(image[4]), "channels": int(image[5]),
                   "first_pixel": list(bytes(image[6])[:4]), "size": len(image[6])},
               timeout=int(timeout))
        return dbus.UInt32(self.last_id)

    @dbus.service.method(NOTIFICATIONS, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        report(event="closed_by_app", id=int(notification_id))
        self.NotificationClosed(notification_id, 3)

    @dbus.service.signal(NOTIFICATIONS, signature="uu")
    def NotificationClosed(self, notification_id, reason):
        pass

    @dbus.service.signal(NOTIFICATIONS, signature="us")
    def ActionInvoked(self, notification_id, action_key):
        pass


def layout_items(node):
    """A dbusmenu layout (id, properties, children) as plain entries."""
    item_id, props, children = node
    return {"id": int(item_id), "label": str(props.get("label", "")), "enabled": bool(props.get("enabled", True)),
            "type": str(props.get("type", "")), "visible": bool(props.get("visible", True)),
            "children": [layout_items(c) for c in children]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--watcher", action="store_true")
    parser.add_argument("--notifications", action="store_true")
    args = parser.parse_args()
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    keep = []
    watcher = notifications = None
    if args.watcher:
        watcher = Watcher(bus)
        keep.append(dbus.service.BusName(WATCHER, bus, do_not_queue=True))
    if args.notifications:
        notifications = Notifications(bus)
        keep.append(dbus.service.BusName(NOTIFICATIONS, bus, do_not_queue=True))

    def item():
        service, path = watcher.items[-1]
        return bus.get_object(service, path)

    def run(command):
        cmd = command["cmd"]
        if cmd == "activate":
            item().Activate(dbus.Int32(10), dbus.Int32(10), dbus_interface=ITEM)
            return {}
        if cmd == "item":
            props = item().GetAll(ITEM, dbus_interface=PROPERTIES, byte_arrays=True)
            pixmaps = [{"width": int(w), "height": int(h), "size": len(data), "first_pixel": list(bytes(data)[:4])}
                       for w, h, data in props.get("IconPixmap", [])]
            return {"pixmaps": pixmaps, "menu": str(props.get("Menu", "")), "title": str(props.get("Title", "")),
                    "status": str(props.get("Status", ""))}
        if cmd == "layout":
            service, _ = watcher.items[-1]
            menu = bus.get_object(service, command["menu"])
            menu.AboutToShow(dbus.Int32(0), dbus_interface="com.canonical.dbusmenu")
            _, root = menu.GetLayout(dbus.Int32(0), dbus.Int32(-1), dbus.Array([], signature="s"),
                                     dbus_interface="com.canonical.dbusmenu")
            return {"layout": layout_items(root)}
        if cmd == "click":
            service, _ = watcher.items[-1]
            menu = bus.get_object(service, command["menu"])
            menu.Event(dbus.Int32(command["id"]), "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                       dbus_interface="com.canonical.dbusmenu")
            return {}
        if cmd == "invoke":
            notifications.ActionInvoked(dbus.UInt32(command["id"]), command.get("key", "default"))
            return {}
        if cmd == "close":
            notifications.NotificationClosed(dbus.UInt32(command["id"]), dbus.UInt32(2))
            return {}
        raise ValueError("unknown command " + cmd)

    def on_input(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        command = json.loads(line)
        try:
            report(event="reply", cmd=command["cmd"], ok=True, **run(command))
        except Exception as e:  # the test sees the failure in the reply
            report(event="reply", cmd=command["cmd"], ok=False, error=str(e))
        return True

    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
    report(event="ready")
    loop.run()


if __name__ == "__main__":
    main()
