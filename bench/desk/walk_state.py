#!/usr/bin/python3
"""What the keyboard walk of orca_speech.sh waits for and measures, asked of HalvexDesk through the
desktop's accessibility bus.

  walk_state.py page                 the name of the page (web document) the main window shows
  walk_state.py page-is NAME...      exits 0 when the main window shows a page named one of the
                                     NAMEs and its tree has objects (the page is loaded), 1 otherwise
  walk_state.py focus                the object that has the keyboard focus in the active window of
                                     HalvexDesk: "ROLE 'NAME' [checked]", a list or tree with its
                                     current row ("at 'ROW' [checked]"), or "none"
  walk_state.py focus-in-page        exits 0 when that object is the page, lies in it or holds it
  walk_state.py tab                  the shown tab of the tab strip in the active window of
                                     HalvexDesk (its name), or "none"
  walk_state.py boxes                the page's check boxes, one a line: "ticked NAME", "unticked
                                     NAME" or (disabled) "off NAME"
  walk_state.py button WINDOW NAME   exits 0 when HalvexDesk's window named WINDOW has a push
                                     button named NAME (or, one without a name, described so)
  walk_state.py run-over             exits 0 when the test window's run is over (its Abort button
                                     reads Close), 1 while it runs or with no test window
  walk_state.py scroll               where the page is scrolled to: "TOP BOTTOM", in pixels, TOP
                                     how far the page's top lies above the top of its view (0
                                     unscrolled) and BOTTOM how far its end lies below the bottom
                                     of its view (0 or less at the end); from the places the engine
                                     gives the page's objects, which follow its scrolling
  walk_state.py scroll-after TOP     after a key: waits up to 3 s for the page to leave TOP (as
                                     scroll printed it before the key), then until it rests; prints
                                     where it rests as scroll does

Uses Debian's python3 with python3-pyatspi, on the session bus of DBUS_SESSION_BUS_ADDRESS.
"""
import sys
import time

import pyatspi
from gi.repository import GLib

from read_page import APPLICATION, descendants, document, main_window

TEST_WINDOW = "Test"
# The button that ends a run reads Abort while it runs and Close once it is over: its name, or
# (a button without one) its description, the tip.
ABORT, CLOSE = "Abort", "Close"


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == APPLICATION:
            return app
    return None


def page():
    top = main_window()
    return document(top) if top is not None else None


def page_command():
    doc = page()
    print(doc.name if doc is not None else "(no page)")
    return 0


def page_is_command(names):
    doc = page()
    return 0 if doc is not None and doc.childCount > 0 and doc.name in names else 1


def focused(node, hosted=False, inside=False):
    """The focused objects below node, depth first, each with whether it lies in the page. A
    page's objects count only where an object holding the page has the focus: the engine marks
    its focused element as focused even while the focus is in another widget. Lists and trees are
    not entered (their children are rows)."""
    found = []
    for child in node:
        if child is None:
            continue
        page_here = child.getRole() == pyatspi.ROLE_DOCUMENT_WEB
        if page_here and not hosted:
            continue
        here = child.getState().contains(pyatspi.STATE_FOCUSED)
        if here:
            found.append((child, inside or page_here))
        if child.getRole() not in (pyatspi.ROLE_LIST, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE,
                                   pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST_BOX):
            found += focused(child, hosted or here, inside or page_here)
    return found


def described(node):
    """ROLE 'NAME', with the checked state and, for a tree or list, its current row."""
    text = f"{node.getRoleName()} '{node.name}'"
    if node.getState().contains(pyatspi.STATE_CHECKED):
        text += " [checked]"
    if node.getRole() in (pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX):
        row = next((c for c in node if c is not None and c.getState().contains(pyatspi.STATE_FOCUSED)), None)
        if row is not None:
            text += f" at '{row.name}'" + (" [checked]" if row.getState().contains(pyatspi.STATE_CHECKED) else "")
    return text


def focus_now():
    """(the focused object, whether it lies in the page), or (None, False)."""
    app = application()
    active = None
    if app is not None:
        active = next((top for top in app if top is not None and top.getState().contains(pyatspi.STATE_ACTIVE)), None)
    found = focused(active) if active is not None else []
    if not found:
        return None, False
    node, inside = found[-1]
    # The view that holds the page, focused with no element of the page focused: the page's
    # keys still go to the page.
    holder = page()
    while not inside and holder is not None:
        inside = holder == node
        holder = holder.parent
    return node, inside


def focus_command():
    node, _ = focus_now()
    print(described(node) if node is not None else "none")
    return 0


def focus_in_page_command():
    return 0 if focus_now()[1] else 1


def tab_command():
    """The shown tab of the active window's tab strip: Qt names the strip by its current tab (its
    tabs carry no selected state). The page's own tabs (links in the web page) are not among them."""
    app = application()
    active = None
    if app is not None:
        active = next((top for top in app if top is not None and top.getState().contains(pyatspi.STATE_ACTIVE)), None)
    strips = [node for node in (descendants(active) if active is not None else [])
              if node.getRole() == pyatspi.ROLE_PAGE_TAB_LIST]
    print(strips[0].name if strips else "none")
    return 0


def boxes_command():
    doc = page()
    for node in descendants(doc) if doc is not None else []:
        if node.getRole() == pyatspi.ROLE_CHECK_BOX:
            states = node.getState()
            tick = "ticked" if states.contains(pyatspi.STATE_CHECKED) else "unticked"
            print("off" if not states.contains(pyatspi.STATE_ENABLED) else tick, node.name)
    return 0


def button_faces(title):
    """The names and descriptions of the push buttons of HalvexDesk's window named title; None
    without that window."""
    app = application()
    top = next((top for top in app if top is not None and top.name == title), None) if app else None
    if top is None:
        return None
    return {face for node in descendants(top) if node.getRole() == pyatspi.ROLE_PUSH_BUTTON
            for face in (node.name, node.description)}


def button_command(title, name):
    faces = button_faces(title)
    return 0 if faces is not None and name in faces else 1


def run_over_command():
    faces = button_faces(TEST_WINDOW)
    return 0 if faces is not None and CLOSE in faces and ABORT not in faces else 1


def scroll_position():
    """(TOP, BOTTOM) of the page, as the scroll command prints them."""
    doc = page()
    if doc is None:
        sys.exit("no page in the main window")
    view = doc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    tops, bottoms = [], []
    for node in descendants(doc):
        try:
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        except NotImplementedError:
            continue
        if box.width > 0 and box.height > 0:
            tops.append(box.y)
            bottoms.append(box.y + box.height)
    if not tops:
        sys.exit(f"the page '{doc.name}' gives no object a place: the engine's tree is empty")
    return view.y - min(tops), max(bottoms) - (view.y + view.height)


def scroll_command():
    print(*scroll_position())
    return 0


def scroll_after_command(before, bound):
    """Once a key has been pressed: waits up to bound s for the page to leave TOP before, then
    until it rests (the same place twice, 0.3 s apart; the engine may scroll smoothly)."""
    limit = time.monotonic() + bound
    now = scroll_position()
    while now[0] == before and time.monotonic() < limit:
        time.sleep(0.2)
        now = scroll_position()
    while True:
        time.sleep(0.3)
        again = scroll_position()
        if again == now:
            break
        now = again
    print(*now)
    return 0


def main(argv):
    try:
        if len(argv) == 2 and argv[1] == "page":
            return page_command()
        if len(argv) >= 3 and argv[1] == "page-is":
            return page_is_command(argv[2:])
        if len(argv) == 2 and argv[1] == "focus":
            return focus_command()
        if len(argv) == 2 and argv[1] == "focus-in-page":
            return focus_in_page_command()
        if len(argv) == 2 and argv[1] == "boxes":
            return boxes_command()
        if len(argv) == 4 and argv[1] == "button":
            return button_command(argv[2], argv[3])
        if len(argv) == 2 and argv[1] == "tab":
            return tab_command()
        if len(argv) == 2 and argv[1] == "run-over":
            return run_over_command()
        if len(argv) == 2 and argv[1] == "scroll":
            return scroll_command()
        if len(argv) == 3 and argv[1] == "scroll-after":
            return scroll_after_command(int(argv[2]), 3.0)
    except GLib.GError as error:   # an object that went while it was asked: the window is changing
        print(f"(changing: {error.message})", file=sys.stderr)
        return 1
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
