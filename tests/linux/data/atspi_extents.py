#!/usr/bin/python3
# Prints, one JSON object a line, every showing element of the application with the given pid as
# the accessibility bus itself reports it (pyatspi): role, name and screen extents. The tests
# compare the helper's answers with these, read without the helper's code.
import json
import sys

import pyatspi

pid = int(sys.argv[1])


def walk(node, depth):
    if depth > 60:
        return
    try:
        states = node.getState()
        if not states.contains(pyatspi.STATE_SHOWING):
            return
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print(json.dumps({"role": node.getRoleName(), "name": node.name,
                          "x": extents.x, "y": extents.y, "w": extents.width, "h": extents.height}))
    except Exception:
        pass
    for child in node:
        if child is not None:
            walk(child, depth + 1)


for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.get_process_id() == pid:
        for window in app:
            walk(window, 0)
