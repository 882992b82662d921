#!/usr/bin/env python3
"""Makes docs/act-walkthrough.md and its picture: one act on the demo desktop, recorded as it runs.

Run from the project's root after a build: python3 scripts/act-walkthrough.py [build folder]
"""
import json
import os
import socket
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
work = tempfile.mkdtemp()
sock = os.path.join(work, "desktop.sock")
helper = subprocess.Popen([os.path.join(build, "bin", "orvel-mac-helper"), "serve"], stdin=subprocess.PIPE,
                          stdout=subprocess.PIPE, text=True, env=dict(os.environ, ORVEL_SIM_CONTROL=sock))
helper.stdout.readline()  # the ready event


def control(command):
    with socket.socket(socket.AF_UNIX) as s:
        s.connect(sock)
        s.sendall((json.dumps(command) + "\n").encode())
        data = b""
        while not data.endswith(b"\n"):
            data += s.recv(1 << 16)
    return json.loads(data)


def send(request):
    helper.stdin.write(json.dumps(request) + "\n")
    helper.stdin.flush()


def lines_until_reply():
    seen = []
    while True:
        line = helper.stdout.readline().strip()
        seen.append(line)
        if "event" not in json.loads(line):
            return seen


send({"id": 1, "cmd": "look", "args": {"app": "Safari"}})
look = json.loads(lines_until_reply()[-1])["result"]
link = next(n["n"] for n in look["nodes"] if n.get("name") == "More information...")
request = {"id": 2, "cmd": "act", "args": {"snapshot": look["snapshot"], "overlay": {},
                                           "steps": [{"do": "activate"}, {"do": "click", "element": link}]}}
send(request)
# Safari comes forward, the cursor glides to the link (under half a second) and the page loads for
# 1.5 s: a view taken in between shows the bar, the glow and the cursor on the link.
time.sleep(1.2)
picture = os.path.join(root, "docs", "act-walkthrough.png")
control({"cmd": "user-view", "path": picture})
run = lines_until_reply()
helper.stdin.close()
helper.wait()

events = [line for line in run if "event" in json.loads(line)]
reply = run[-1]
page = f"""# One act on the demo desktop

This page is made by the program (`python3 scripts/act-walkthrough.py` after a build): the helper serves
on the demo desktop, looks at Safari (which is behind TextEdit), brings it forward and clicks the page's
link "More information..." with the overlay shown. The link loads another page: the web area says it is busy for 1.5 seconds, and the change watch
keeps looking while it does, so the step is judged by the new page, not by the first quiet second.

## The look

A `look` at Safari gives the snapshot `{look["snapshot"]}`; the link is element {link}.

## The request

```json
{json.dumps(request)}
```

## What the desktop app reads

Each step event comes when its step has finished, before the reply:

```json
{chr(10).join(events)}
{reply}
```

The activation is "done" without evidence (it is not watched), and the run leaves Safari in front, as
the steps made it. For the click, `via` "ax" says it went as an accessibility press (nothing was posted,
the pointer stayed where the user left it); `outcome` and `evidence` say what the watch saw after it.

## What the user saw

Taken with the control channel's `user-view` while the page was loading: the stop bar at the top of the
screen, the glow at its edges and the agent cursor on the link.

![The demo desktop during the act](act-walkthrough.png)
"""
with open(os.path.join(root, "docs", "act-walkthrough.md"), "w") as f:
    f.write(page)
