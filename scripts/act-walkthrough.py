#!/usr/bin/env python3
"""Makes docs/act-walkthrough.md and its picture: one act on the demo desktop, recorded as it runs.

Run from the project's root after a build: python3 scripts/act-walkthrough.py [build folder]
"""
import json
import os
import time

from demo_session import DOCS, session_from_arguments

session = session_from_arguments()
look = session.ask({"id": 1, "cmd": "look", "args": {"app": "Safari"}})["result"]


def number(name):
    return next(n["n"] for n in look["nodes"] if n.get("name") == name)


request = {"id": 2, "cmd": "act", "args": {"snapshot": look["snapshot"], "overlay": {}, "steps": [
    {"do": "activate"},
    {"do": "type", "element": number("Name"), "text": "Ann"},
    {"do": "click", "element": number("Sign up")},
    {"do": "wait", "for": "Thanks, Ann", "seconds": 5}]}}
session.send(request)
# The picture is taken while the form is sent: after the typing step's event, the cursor glides to
# the button (under half a second) and the page is busy for 0.8 s.
run = []
picture = os.path.join(DOCS, "act-walkthrough.png")
while True:
    line = session.next_line()
    run.append(line)
    message = json.loads(line)
    if message.get("event") == "step" and message["step"] == 2:
        time.sleep(0.6)
        session.control({"cmd": "user-view", "path": picture})
    if "event" not in message:
        break
session.close()

events = [line for line in run if "event" in json.loads(line)]
reply = run[-1]
page = f"""# One act on the demo desktop

This page is made by the program (`python3 scripts/act-walkthrough.py` after a build): the helper serves
on the demo desktop, looks at Safari (which is behind TextEdit), and with the overlay shown brings it
forward, types a name into the sign-up form of its page, clicks "Sign up" and waits for the page to
thank the user by name.

## The look

A `look` at Safari gives the snapshot `{look["snapshot"]}`; the name field is element {number("Name")} and the
button element {number("Sign up")}.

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
the steps made it. The name went in as key events to Safari's process (`via` "app"): a field in a web
page takes no text through accessibility, and the step waited until the field showed the text's end.
The click went as an accessibility press (`via` "ax": nothing was posted, the pointer stayed where the
user left it). The page said it was busy for 0.8 seconds after it, and the change watch kept looking
while it did; what changed was the page's text, not the button, the focus or the window, so the click
is only "unsure". That is what the wait is for: it searched the window until the thanks appeared, and
its "done" is the evidence that the form went through.

## What the user saw

Taken with the control channel's `user-view` while the form was being sent: the stop bar at the top of
the screen, the glow at its edges and the agent cursor on the button.

![The demo desktop during the act](act-walkthrough.png)
"""
with open(os.path.join(DOCS, "act-walkthrough.md"), "w") as f:
    f.write(page)
