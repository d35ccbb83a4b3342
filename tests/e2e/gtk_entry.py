#!/usr/bin/python3
"""A GTK 3 window with one text entry: a real typing target for Send and Paste tests.

Usage: /usr/bin/python3 gtk_entry.py LOG [TITLE]   (Debian's python3, which has python3-gi)
After every change LOG holds exactly the entry's text (UTF-8, replaced atomically). Enter appends the
text and a newline to LOG.enter and empties the entry. The window is titled TITLE ("gtk-entry-target")
and is shown with the keyboard focus in the entry. Works on X11 and on Wayland (GDK_BACKEND picks).
"""
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def write_atomically(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: gtk_entry.py LOG [TITLE]")
    log = sys.argv[1]
    title = sys.argv[2] if len(sys.argv) > 2 else "gtk-entry-target"
    write_atomically(log, "")

    window = Gtk.Window(title=title)
    window.set_default_size(400, 60)
    entry = Gtk.Entry()
    window.add(entry)

    entry.connect("changed", lambda e: write_atomically(log, e.get_text()))

    def on_activate(e):
        with open(log + ".enter", "a", encoding="utf-8") as f:
            f.write(e.get_text() + "\n")
        e.set_text("")

    entry.connect("activate", on_activate)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    entry.grab_focus()
    Gtk.main()


if __name__ == "__main__":
    main()
