"""What a screen reader sees of the client, over the AT-SPI bus: run by
test_desktop.py as the sandbox's user (the accessibility bus lets no other
user call into the client) with the test's session bus.

Writes one JSON line per focus event as it happens:
    {"event": "focus", "role": ..., "name": ..., "app": ...}
and answers a line "tree" on its input with
    {"tree": [role, name, [states], [children...]]} for each application,
a line "focused" with {"focused": [role, name] or null}: the object that
has the focused state now.
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

MAX_DEPTH = 30


def emit(value: dict) -> None:
    sys.stdout.write(json.dumps(value, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def describe(o) -> tuple[str, str]:
    try:
        return o.get_role_name(), o.get_name() or ""
    except GLib.Error:
        return "defunct", ""


def states(o) -> list[str]:
    try:
        return sorted(s.value_nick for s in o.get_state_set().get_states())
    except GLib.Error:
        return ["defunct"]


def tree(o, depth: int = 0) -> list:
    role, name = describe(o)
    kids = []
    if depth < MAX_DEPTH:
        try:
            kids = [tree(o.get_child_at_index(i), depth + 1) for i in range(o.get_child_count())]
        except GLib.Error:
            pass
    return [role, name, states(o), kids]


def focused(o, depth: int = 0):
    if "focused" in states(o):
        return list(describe(o))
    if depth >= MAX_DEPTH:
        return None
    try:
        for i in range(o.get_child_count()):
            found = focused(o.get_child_at_index(i), depth + 1)
            if found:
                return found
    except GLib.Error:
        pass
    return None


def on_event(event) -> None:
    if event.type.startswith("object:state-changed:focused") and not event.detail1:
        return
    role, name = describe(event.source)
    try:
        app = event.source.get_application().get_name()
    except (GLib.Error, AttributeError):
        app = ""
    emit({"event": "focus", "type": event.type, "role": role, "name": name, "app": app})


def on_input(channel, _condition) -> bool:
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    desktop = Atspi.get_desktop(0)
    apps = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
    if line.strip() == "tree":
        emit({"tree": [tree(a) for a in apps]})
    elif line.strip() == "focused":
        emit({"focused": next((f for f in map(focused, apps) if f), None)})
    return True


listener = Atspi.EventListener.new(on_event)
listener.register("object:state-changed:focused")
listener.register("focus:")
loop = GLib.MainLoop()
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP,
                  on_input)
emit({"ready": True})
loop.run()
