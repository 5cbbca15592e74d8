"""A small window of another program to drag a link from, as from a desktop.

    dragsource.py URL   shows a button titled "drag source" offering URL as
                        text/uri-list and text/plain; ends when closed
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

url = sys.argv[1]
win = Gtk.Window(title="drag source")
win.set_default_size(220, 120)
button = Gtk.Button(label="drag me")
button.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY | Gdk.DragAction.LINK)
button.drag_source_add_uri_targets()
button.drag_source_add_text_targets()


def on_get(_widget, _context, data, info, _time):
    data.set_uris([url]) if data.get_target().name() == "text/uri-list" else data.set_text(url, -1)


button.connect("drag-data-get", on_get)
win.add(button)
win.connect("destroy", Gtk.main_quit)
win.move(0, 0)
win.show_all()
Gtk.main()
