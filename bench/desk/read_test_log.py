#!/usr/bin/python3
"""What a screen reader is given of HalvexDesk through the desktop's accessibility bus.

  read_test_log.py app                  exits 0 when HalvexDesk is on the desktop's accessible
                                        tree (the bridge is on), 1 when it is not
  read_test_log.py centre WINDOW TIP    the centre of the button whose tool tip (or name) is TIP in
                                        the window titled WINDOW, in that window's own pixels ("x y")
  read_test_log.py line-point           a point on a line of the test window's line list, a quarter
                                        down its middle, in that window's own pixels ("x y")
  read_test_log.py page-point           a point 8 pixels inside the top left corner of the main
                                        window's page (its document), in that window's own pixels
  read_test_log.py list [--all]         the test window's line list: its role and states, its
                                        number of children, its last child, the selected children
                                        and the focused one (among the last 200 children; --all
                                        looks at every child, one call each)
  read_test_log.py count                the number of the list's children
  read_test_log.py names                the names of all the list's children, one a line
  read_test_log.py listen FILE          until ended (SIGTERM), what a reader is told of focus and
                                        selection: a line in FILE for each event (see listen_command);
                                        its first line, "# listening", once the events are asked for
  read_test_log.py hold [--walk N] [--child I]
                                        holds the list's focused child, walks N other children
                                        (500; every child named is an item the program keeps until
                                        the lines are cleared), then asks the held child again;
                                        exits 0 when it still answers with the same name, focused;
                                        --child holds child I instead, one the program need not keep
  read_test_log.py told EVENTS PRESSES  what listen wrote while End was pressed (PRESSES: a line
                                        "TIME COUNT" for each press, COUNT the list's children
                                        asked just before it, or "TIME skipped WINDOW"): the events
                                        of each kind, and what each press's Focus event named

Uses Debian's python3 with python3-pyatspi, on the session bus of DBUS_SESSION_BUS_ADDRESS.
Run list, hold and told while HalvexDesk is idle (a run ended): every question is answered by the
program's own thread, and what they name changes what it keeps. count and listen also run during
a run; each of their questions waits for the program's next turn of its event loop.
"""
import signal
import sys
import time

import pyatspi
from gi.repository import GLib

APPLICATION = "HalvexDesk"
TEST_WINDOW = "Test"
TAIL = 200
# The events a reader follows the focus and the selection by.
FOLLOWED = ("focus:", "object:state-changed:focused", "object:state-changed:selected",
            "object:active-descendant-changed")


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


def state_names(state_set):
    return " ".join(pyatspi.stateToString(s) for s in state_set.getStates())


def states(node):
    return state_names(node.getState())


def app_command():
    names = [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None]
    print("applications on the accessible tree: " + (", ".join(names) or "none"))
    return 0 if APPLICATION in names else 1


def centre_command(title, tip):
    top = window(title)
    # The tip is the button's description, or its name where it names the button.
    button = first(top, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and tip in (n.description, n.name))
    if button is None:
        sys.exit(f"no button '{tip}' in '{title}'")
    print(*point_in(top, button, 2))
    return 0


def point_in(top, node, down):
    """The point at the middle of node's width and 1/down of its height, in top's own pixels. Both
    rectangles are asked in the same coordinates, so the difference holds whatever the window
    manager's frame adds around the window."""
    outer = top.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    inner = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return inner.x - outer.x + inner.width // 2, inner.y - outer.y + inner.height // down


def page_point_command():
    app = application()
    if app is None:
        sys.exit(f"{APPLICATION} is not on the accessible tree")
    main = next((top for top in app if top is not None and top.name.endswith("(local mode)")), None)
    if main is None:
        sys.exit("no main window on the accessible tree")
    page = first(main, lambda n: n.getRole() in (pyatspi.ROLE_DOCUMENT_WEB, pyatspi.ROLE_DOCUMENT_FRAME))
    if page is None:
        sys.exit("no page in the main window")
    # A document without a place of its own (one that reaches assistive technology empty) lies
    # where the view holding it lies.
    while page is not None and "Component" not in page.get_interfaces():
        page = page.parent
    outer = main.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    inner = page.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    print(inner.x - outer.x + 8, inner.y - outer.y + 8)
    return 0


def line_point_command():
    print(*point_in(window(TEST_WINDOW), test_list(), 4))
    return 0


def is_list(node):
    return node.getRole() in (pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX)


def test_list():
    lines = first(window(TEST_WINDOW), is_list)
    if lines is None:
        sys.exit("no list in the test window")
    return lines


def focused_child(lines, count):
    """The focused child and its index, searching from the end (the current line is mostly the
    newest); (None, -1) when no child is focused."""
    for index in range(count - 1, -1, -1):
        child = lines.getChildAtIndex(index)
        if child is not None and child.getState().contains(pyatspi.STATE_FOCUSED):
            return child, index
    return None, -1


def list_command(every):
    lines = test_list()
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


def names_command():
    lines = test_list()
    for index in range(lines.childCount):
        child = lines.getChildAtIndex(index)
        print(flat(child.name) if child is not None else "")
    return 0


def count_command():
    print(test_list().childCount)
    return 0


def flat(text):
    return " ".join(str(text).split())


def answer(ask):
    """What the program answers, or "!" and the reason when it does not answer."""
    try:
        return flat(ask())
    except Exception as error:   # a gone object raises whatever the bus gave back
        return "!" + type(error).__name__


def listen_command(path):
    """A tab-separated line per event: the time it was handled here (the clock of date +%s.%N),
    the event's type (with its value for a state change), and of its source: role, index in its
    parent, the parent's number of children and name. The parent's count is asked first, two calls
    to the program after the event was sent (the parent, then its count); lines may have come in
    between, so an index one below that count names the newest line when the event was sent; a
    lower one leaves open whether the line was the newest then or lines had come before it."""
    out = open(path, "w", buffering=1)

    def told(event):
        at = time.time()
        kind = event.type
        if kind.startswith("object:state-changed:"):
            kind += f" {event.detail1}"
        source = event.source
        count = answer(lambda: source.parent.childCount)
        index = answer(source.getIndexInParent)
        role = answer(source.getRoleName)
        name = answer(lambda: source.name)
        out.write(f"{at:.6f}\t{kind}\t{role}\t{index}\t{count}\t{name}\n")

    for kind in FOLLOWED:
        pyatspi.Registry.registerEventListener(told, kind)
    out.write("# listening\n")
    GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal.SIGTERM, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    out.close()
    return 0


def hold_command(walk, chosen):
    lines = test_list()
    count = lines.childCount
    held, at = focused_child(lines, count) if chosen is None else (lines.getChildAtIndex(chosen), chosen)
    if held is None:
        print(f"hold: none of the list's {count} children is focused")
        return 1
    name, before = held.name, states(held)
    print(f"held: child {at} of {count} '{name}' [{before}]")
    # Children far from the held one, each named as a reader names what it reads.
    began = time.monotonic()
    walked = [i for i in range(count) if i != at][:walk]
    for index in walked:
        child = lines.getChildAtIndex(index)
        if child is not None:
            child.name, child.getState()
    print(f"walked: children {walked[0] if walked else '-'}..{walked[-1] if walked else '-'}, "
          f"{len(walked)} of them, {time.monotonic() - began:.1f} s")
    # Asked again of the program, not of what this side cached of the child.
    held.clear_cache()
    try:
        again, after = held.name, held.getState()
    except Exception as error:
        print(f"held after: does not answer ({type(error).__name__}: {flat(error)})")
        return 1
    defunct = after.contains(pyatspi.STATE_DEFUNCT)
    after = state_names(after)
    print(f"held after: '{again}' [{after}]")
    same = again == name and not defunct and (chosen is not None or "focused" in after.split())
    print("held: " + ("the same name, still answering" if same else
                      "CHANGED" + (" (defunct)" if defunct else "")))
    lines.clear_cache()
    now, index = focused_child(lines, lines.childCount)
    print("focused child after the walk: "
          + (f"{index} '{now.name}'" + (", the held one" if index == at else ", NOT the held one")
             if now is not None else "none"))
    return 0 if same and (chosen is not None or index == at) else 1


def read_table(path, fields):
    with open(path) as f:
        return [line.rstrip("\n").split(None if fields is None else "\t", fields or -1)
                for line in f if not line.startswith("#")]


def told_command(events_path, presses_path):
    events = read_table(events_path, 5)
    presses = read_table(presses_path, None)
    # The press after the run's end, when no more lines come, is looked at on its own.
    after_run = [p for p in presses if p[2:] == ["end"]]
    presses = [p for p in presses if p[2:] != ["end"]]
    kinds = {}
    for event in events:
        kinds[event[1]] = kinds.get(event[1], 0) + 1
    print(f"events told to the listener: {len(events)}")
    for kind in sorted(kinds):
        print(f"  {kinds[kind]:6d} {kind}")
    sent = [(float(p[0]), p[1]) for p in presses if p[1] != "skipped"]
    skipped = len(presses) - len(sent)
    print(f"End presses sent: {len(sent)}" + (f" ({skipped} not sent: the test window was not active)"
                                             if skipped else ""))
    # Each press's Focus events: the ones on a line between it and the next press.
    focus = [(float(e[0]), int(e[3]), int(e[4]), e[5]) for e in events
             if e[1] == "focus:" and e[2] == "list item" and e[3].lstrip("-").isdigit()
             and e[4].isdigit()]
    lines = test_list()
    first_press = sent[0][0] if sent else float(after_run[0][0]) if after_run else float("inf")
    for event in events:
        if event[1] == "focus:" and float(event[0]) < first_press:
            print(f"  Focus before the first press: {event[2]} {event[3]} of {event[4]}, '{event[5]}'")
    last_named = -1
    none = none_no_line = more = newest = between = older = text_equal = 0
    for k, (at, before) in enumerate(sent):
        until = (sent[k + 1][0] if k + 1 < len(sent) else
                 float(after_run[0][0]) if after_run else float("inf"))
        mine = [f for f in focus if at < f[0] < until]
        if not mine:
            none += 1
            # No line came since the line the previous press named: End moves nothing, tells nothing.
            if before.isdigit() and int(before) - 1 == last_named:
                none_no_line += 1
            continue
        more += len(mine) - 1
        when, index, count, name = mine[0]
        last_named = index
        print(f"  press at {at:.3f}: {before} lines before it; told {when - at:.3f} s after it:"
              f" line {index}, {count} lines when asked; '{name}'")
        if index == count - 1:
            newest += 1
        elif before.isdigit() and int(before) - 1 <= index < count:
            between += 1
        else:
            older += 1
        if name == flat(lines.getChildAtIndex(index).name):
            text_equal += 1
    told = len(sent) - none
    print(f"presses followed by a Focus event on a line: {told} ({more} more Focus events on lines);"
          f" by none: {none} (of which {none_no_line} with no line come since the line last named)")
    print(f"  named the list's last child when the listener asked, right after the event"
          f" (so the newest line when End was handled): {newest} of {told}")
    print(f"  named a line no older than the newest when End was sent, lines came before the"
          f" listener asked (newest at the press not proven): {between} of {told}")
    print(f"  named a line older than the newest when End was sent: {older} of {told}")
    print(f"  name equal to the text of the line at its index, read after the run: {text_equal} of {told}")
    for at, before, _ in after_run:
        mine = [f for f in focus if f[0] > float(at)]
        if not mine:
            known = (f"; none due: line {last_named}, the last, was told by the press before"
                     if before.isdigit() and int(before) - 1 == last_named else "")
            print(f"End pressed after the run's end ({before} lines): no Focus event on a line{known}")
            continue
        _, index, count, name = mine[0]
        total = lines.childCount
        verdict = ("the last line" if index == count - 1 == total - 1 else
                   f"NOT the last line ({total} lines now)")
        print(f"End pressed after the run's end ({before} lines): told line {index}, {count} lines when"
              f" asked: {verdict}; name equal to that line's text: {name == flat(lines.getChildAtIndex(index).name)}")
    return 0


def main(argv):
    if argv[1:2] == ["app"]:
        return app_command()
    if argv[1:2] == ["centre"] and len(argv) == 4:
        return centre_command(argv[2], argv[3])
    if argv[1:2] == ["list"]:
        return list_command("--all" in argv[2:])
    if argv[1:] == ["page-point"]:
        return page_point_command()
    if argv[1:] == ["line-point"]:
        return line_point_command()
    if argv[1:] == ["names"]:
        return names_command()
    if argv[1:] == ["count"]:
        return count_command()
    if argv[1:2] == ["listen"] and len(argv) == 3:
        return listen_command(argv[2])
    if argv[1:2] == ["hold"]:
        options = dict(zip(argv[2::2], argv[3::2]))
        if len(argv) % 2 == 0 and set(options) <= {"--walk", "--child"}:
            child = options.get("--child")
            return hold_command(int(options.get("--walk", 500)), None if child is None else int(child))
    if argv[1:2] == ["told"] and len(argv) == 4:
        return told_command(argv[2], argv[3])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
