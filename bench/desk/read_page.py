#!/usr/bin/python3
"""What a screen reader is given of the page shown in HalvexDesk's main window, through the
desktop's accessibility bus.

  read_page.py [--wait S]   the page's document (role "document web") under HalvexDesk's main
                            window: its number of children, its headings with their level and
                            name, its tables with their rows, row headers and cells; waits up to S
                            seconds (30) for the document to have children and stop changing, since
                            the engine sends its tree after the page has loaded. Exits 0 when the document has
                            children, 1 when it has none (the engine's accessibility is off), 2
                            when there is no document.

Uses Debian's python3 with python3-pyatspi, on the session bus of DBUS_SESSION_BUS_ADDRESS.
"""
import sys
import time

import pyatspi
from gi.repository import GLib

APPLICATION = "HalvexDesk"
MAIN_WINDOW_ENDS = "mode)"   # "... (local mode)" or a remote mode


def main_window():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != APPLICATION:
            continue
        for top in app:
            if top is not None and top.name.endswith(MAIN_WINDOW_ENDS):
                return top
    return None


def document(node):
    """The first web document below node; never looks inside the program's own lists and trees,
    whose children are their rows, nor inside the document itself."""
    for child in node:
        if child is None:
            continue
        role = child.getRole()
        if role == pyatspi.ROLE_DOCUMENT_WEB:
            return child
        if role not in (pyatspi.ROLE_LIST, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE):
            found = document(child)
            if found is not None:
                return found
    return None


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def heading_level(node):
    for attribute in node.getAttributes():
        key, _, value = attribute.partition(":")
        if key == "level":
            return value
    return ""


def report(doc):
    nodes = list(descendants(doc))
    print(f"document: '{doc.name}', {doc.childCount} children, {len(nodes)} objects in all")
    headings = [n for n in nodes if n.getRole() == pyatspi.ROLE_HEADING]
    print(f"headings: {len(headings)}")
    for h in headings:
        level = heading_level(h)
        print(f"  {'h' + level + ' ' if level else ''}'{h.name}'")
    tables = [n for n in nodes if n.getRole() == pyatspi.ROLE_TABLE]
    print(f"tables: {len(tables)}")
    for t in tables:
        inside = list(descendants(t))
        rows = sum(1 for n in inside if n.getRole() == pyatspi.ROLE_TABLE_ROW)
        headers = [n for n in inside if n.getRole() in (pyatspi.ROLE_ROW_HEADER, pyatspi.ROLE_TABLE_ROW_HEADER)]
        cells = sum(1 for n in inside if n.getRole() == pyatspi.ROLE_TABLE_CELL)
        row = next((n for n in inside if n.getRole() == pyatspi.ROLE_TABLE_ROW), None)
        shown = ""
        if row is not None:
            shown = ", first row: " + " | ".join(f"{c.getRoleName()} '{c.name}'" for c in row if c is not None)
        print(f"  {rows} rows, {len(headers)} row headers, {cells} cells{shown}")


def settled(wait):
    """The document once its tree has stopped changing (the same number of objects twice, a
    second apart; the program fills the page in after it has loaded), or as it is when `wait`
    seconds have passed; None when there is no document."""
    limit = time.monotonic() + wait
    doc, before = None, -1
    while True:
        try:
            top = main_window()
            doc = document(top) if top is not None else None
            count = len(list(descendants(doc))) if doc is not None and doc.childCount > 0 else -1
        except GLib.GError:   # an object that went while it was walked: the page is changing
            count = -1
        if (count > 0 and count == before) or time.monotonic() > limit:
            return doc
        before = count
        time.sleep(1.0)


def main(argv):
    wait = 30.0
    if len(argv) == 3 and argv[1] == "--wait":
        wait = float(argv[2])
    elif len(argv) != 1:
        sys.exit(__doc__)
    doc = settled(wait)
    if doc is None:
        print("no web document under HalvexDesk's main window")
        return 2
    report(doc)
    return 0 if doc.childCount > 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
