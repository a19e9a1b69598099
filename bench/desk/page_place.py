#!/usr/bin/python3
"""Where the page shown in HalvexDesk's main window stands, as the desktop's accessibility bus
tells it: "Y FOCUS", Y the screen row of the page's first heading (it moves up as the page
scrolls down), FOCUS the role and name of the page's element that holds the keyboard focus ("-"
when none below the document does). Exits 1 when there is no page.

Uses Debian's python3 with python3-pyatspi, on the session bus of DBUS_SESSION_BUS_ADDRESS.
"""
import sys

import pyatspi

from read_page import descendants, document, main_window


def main():
    top = main_window()
    page = document(top) if top is not None else None
    if page is None:
        print("no page", file=sys.stderr)
        return 1
    first_heading = None
    focused = "-"
    for node in descendants(page):
        role = node.getRole()
        if first_heading is None and role == pyatspi.ROLE_HEADING:
            first_heading = node
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            focused = f"{node.getRoleName()}:{node.name}"
    y = first_heading.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y if first_heading else "-"
    print(y, focused.replace(" ", "_"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
