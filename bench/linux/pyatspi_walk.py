"""The yardstick a look is measured against: a pyatspi walk of an application's windows reading,
for every element, what the helper's walk reads (role, name, description, states, children,
extents, actions, and the text or value where there is one), one synchronous call at a time.

Run with the system Python (pyatspi comes from Debian): /usr/bin/python3 pyatspi_walk.py PID
Prints the milliseconds of the walk and the number of elements read. libatspi keeps what it read
for the life of the process, so each measured walk is a process of its own, as a first look is.
"""
import sys
import time

import pyatspi


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def read(element):
    element.getRole()
    element.name
    element.description
    element.getState()
    try:
        element.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except NotImplementedError:
        pass
    try:
        action = element.queryAction()
        for i in range(action.nActions):
            action.getName(i)
    except NotImplementedError:
        pass
    try:
        text = element.queryText()
        text.getText(0, -1)
    except NotImplementedError:
        pass
    try:
        element.queryValue().currentValue
    except NotImplementedError:
        pass


def walk(element):
    count = 1
    read(element)
    for child in element:
        if child is not None:
            count += walk(child)
    return count


def main():
    pid = int(sys.argv[1])
    app = application(pid)
    if app is None:
        print("no application with pid %d" % pid, file=sys.stderr)
        sys.exit(1)
    start = time.monotonic()
    count = 0
    for window in app:
        if window is not None:
            count += walk(window)
    print("%.3f %d" % ((time.monotonic() - start) * 1000.0, count), flush=True)


main()
