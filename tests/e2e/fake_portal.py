"""A stand-in for the desktop's Settings portal on the test's session bus:
org.freedesktop.portal.Desktop with org.freedesktop.portal.Settings
(version 2: Read, ReadOne, ReadAll and the SettingChanged signal), holding
only org.freedesktop.appearance color-scheme.

A line "color-scheme N" on its input changes the value and signals the
change; every call it answers is written out as a JSON line
{"call": method}; {"ready": true} once it owns its name.
"""

import json
import sys

from gi.repository import Gio, GLib

NAME, PATH, IFACE = "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings"
XML = f"""<node><interface name="{IFACE}">
  <method name="ReadAll"><arg type="as" direction="in"/><arg type="a{{sa{{sv}}}}" direction="out"/></method>
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  <property name="version" type="u" access="read"/>
</interface></node>"""
NS, KEY = "org.freedesktop.appearance", "color-scheme"

scheme = int(sys.argv[1]) if len(sys.argv) > 1 else 0


def emit(value: dict) -> None:
    sys.stdout.write(json.dumps(value) + "\n")
    sys.stdout.flush()


def on_call(_conn, _sender, _path, _iface, method, params, invocation) -> None:
    emit({"call": method})
    namespace, key = (params.unpack() + ("", ""))[:2] if method != "ReadAll" else ("", "")
    value = GLib.Variant("u", scheme)
    if method == "ReadAll":
        invocation.return_value(GLib.Variant("(a{sa{sv}})", ({NS: {KEY: value}},)))
    elif (namespace, key) != (NS, KEY):
        invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "Requested setting not found")
    elif method == "Read":  # the first version wraps the value once more
        invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", value),)))
    else:
        invocation.return_value(GLib.Variant("(v)", (value,)))


def on_property(*_args):
    return GLib.Variant("u", 2)


def on_input(channel, _condition) -> bool:
    global scheme
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    word, _, number = line.strip().partition(" ")
    if word == KEY:
        scheme = int(number)
        bus.emit_signal(None, PATH, IFACE, "SettingChanged", GLib.Variant("(ssv)", (NS, KEY, GLib.Variant("u", scheme))))
        bus.flush_sync(None)
        emit({"set": scheme})
    return True


bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
bus.register_object(PATH, info, on_call, on_property, None)
loop = GLib.MainLoop()
Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, lambda *_: emit({"ready": True}),
                               lambda *_: emit({"lost": True}))
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP,
                  on_input)
loop.run()
