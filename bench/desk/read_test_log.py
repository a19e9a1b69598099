#!/usr/bin/python3
"""What a screen reader is given of HalvexDesk through the desktop's accessibility bus.

  read_test_log.py app                  exits 0 when HalvexDesk is on the desktop's accessible
                                        tree (the bridge is on), 1 when it is not
  read_test_log.py centre WINDOW TIP    the centre of the button whose tool tip is TIP in the
                                        window titled WINDOW, in that window's own pixels ("x y")
  read_test_log.py list [--all]         the test window's line list: its role and states, its
                                        number of children, its last child, the selected children
                                        and the focused one (among the last 200 children; --all
                                        looks at every child, one call each)

Uses Debian's python3 with python3-pyatspi, on the session bus of DBUS_SESSION_BUS_ADDRESS.
Run it while HalvexDesk is idle (a run ended): every question is answered by the program's own
thread.
"""
import sys
import time

import pyatspi

APPLICATION = "HalvexDesk"
TEST_WINDOW = "Test"
TAIL = 200


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == APPLICATION:
            return app
    return None


def window(title):
    app = application()
    if app is None:
        sys.exit(f"{APPLICATION} is not on the accessible tree")
    for top in app:
        if top is not None and top.name == title:
            return top
    sys.exit(f"no window '{title}' of {APPLICATION} on the accessible tree")


def first(node, wanted):
    """The first descendant for which wanted() holds, depth first; never looks inside a list,
    a tree or a table, whose children are its rows."""
    for child in node:
        if child is None:
            continue
        if wanted(child):
            return child
        if child.getRole() not in (pyatspi.ROLE_LIST, pyatspi.ROLE_TREE, pyatspi.ROLE_TABLE):
            found = first(child, wanted)
            if found is not None:
                return found
    return None


def states(node):
    return " ".join(pyatspi.stateToString(s) for s in node.getState().getStates())


def app_command():
    names = [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None]
    print("applications on the accessible tree: " + (", ".join(names) or "none"))
    return 0 if APPLICATION in names else 1


def centre_command(title, tip):
    top = window(title)
    button = first(top, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.description == tip)
    if button is None:
        sys.exit(f"no button '{tip}' in '{title}'")
    # Both rectangles in the same coordinates, so the difference holds whatever the window
    # manager's frame adds around the window.
    outer = top.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    inner = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    print(inner.x - outer.x + inner.width // 2, inner.y - outer.y + inner.height // 2)
    return 0


def list_command(every):
    top = window(TEST_WINDOW)
    lines = first(top, lambda n: n.getRole() in (pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX))
    if lines is None:
        sys.exit("no list in the test window")
    count = lines.childCount
    print(f"role: {lines.getRoleName()}")
    print(f"name: '{lines.name}'")
    print(f"states: {states(lines)}")
    print(f"children: {count}")
    if count:
        last = lines.getChildAtIndex(count - 1)
        print(f"last child: {count - 1} '{last.name}' [{states(last)}]")
    try:
        selection = lines.querySelection()
        chosen = [selection.getSelectedChild(i) for i in range(selection.nSelectedChildren)]
        print("selected: " + (", ".join(f"{c.getIndexInParent()} '{c.name}'" for c in chosen) or "none"))
    except NotImplementedError:
        print("selected: the list offers no selection interface")
    start = 0 if every else max(0, count - TAIL)
    began = time.monotonic()
    focused = []
    for index in range(start, count):
        child = lines.getChildAtIndex(index)
        if child is not None and child.getState().contains(pyatspi.STATE_FOCUSED):
            focused.append(f"{index} '{child.name}'")
    print(f"focused child (of children {start}..{count - 1}, {time.monotonic() - began:.1f} s): "
          + (", ".join(focused) or "none"))
    return 0


def main(argv):
    if argv[1:2] == ["app"]:
        return app_command()
    if argv[1:2] == ["centre"] and len(argv) == 4:
        return centre_command(argv[2], argv[3])
    if argv[1:2] == ["list"]:
        return list_command("--all" in argv[2:])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
