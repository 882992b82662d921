#!/usr/bin/env python3
"""A first session with the helper on the built-in demo desktop, run by examples/first-session.sh:
it speaks the serve protocol the way Orvel's desktop app does, saves every picture it gets, and says
in plain words what each answer shows, so that you see what the assistant sees.

    python3 examples/first_session.py [pictures folder] [build folder]

Only Python's standard library; the helper and its control socket come from scripts/demo_session.py.
"""
import base64
import json
import os
import sys
import textwrap
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "scripts"))
from demo_session import DemoSession  # noqa: E402  (found through the path above)

FOLDER = sys.argv[1] if len(sys.argv) > 1 else "first-session"
BUILD = sys.argv[2] if len(sys.argv) > 2 else "build"

# Roles as a person would name them.
ROLE_WORDS = {"AXButton": "button", "AXTextField": "text field", "AXLink": "link", "AXMenuBarItem": "menu",
              "AXStaticText": "text", "AXHeading": "heading", "AXCheckBox": "check box", "AXSlider": "slider",
              "AXWindow": "window", "AXWebArea": "web page", "AXGroup": "group", "AXToolbar": "toolbar",
              "AXMenuBar": "menu bar", "AXTextArea": "text area", "AXRow": "row"}
next_id = 0


def say(text="", indent=0):
    prefix = " " * indent
    for paragraph in text.split("\n"):
        print(textwrap.fill(paragraph, 100, initial_indent=prefix, subsequent_indent=prefix) if paragraph else "")


def heading(number, title):
    print()
    say(f"{number}. {title}")
    say("-" * (len(title) + len(str(number)) + 2))


def request(cmd, args, timeout_ms=None):
    """The next request line, as the desktop app would write it."""
    global next_id
    next_id += 1
    line = {"id": next_id, "cmd": cmd, "args": args}
    if timeout_ms:
        line["timeoutMs"] = timeout_ms
    return line


def shown(line, limit=300):
    text = json.dumps(line, ensure_ascii=False)
    return text if len(text) <= limit else text[:limit] + " …"


def ask(session, cmd, args):
    line = request(cmd, args)
    say(f"The desktop app sends:  {shown(line)}", 3)
    reply = session.ask(line)
    if not reply.get("ok"):
        sys.exit(f"first-session: {cmd} failed: {json.dumps(reply)}")
    return reply["result"]


def save_image(image, name):
    """Writes an image record's base64 data as a file; answers its path."""
    path = os.path.join(FOLDER, name)
    with open(path, "wb") as f:
        f.write(base64.b64decode(image["data"]))
    return path


def describe(node):
    words = ROLE_WORDS.get(node["role"], node["role"])
    label = node.get("name") or node.get("desc") or ""
    text = f'{words} "{label}"' if label else words
    if "value" in node:
        text += f' holding "{node["value"]}"' if node["value"] != "" else " (empty)"
    return text


def number_of(look, name):
    return next(n["n"] for n in look["nodes"] if n.get("name") == name and "n" in n)


def main():
    os.makedirs(FOLDER, exist_ok=True)
    session = DemoSession(BUILD)
    ready = session.ready
    say("A first session with orvel-mac-helper on the demo desktop")
    say("=========================================================")
    say(f"The helper runs as `{os.path.join(BUILD, 'bin', 'orvel-mac-helper')} serve` (process {ready['pid']}), "
        f"on a simulated Mac with macOS {ready['macos']}. Its first line is the ready event: {json.dumps(ready)}. "
        f"Pictures go to {os.path.abspath(FOLDER)}/.")

    heading(1, "apps: what runs on this Mac")
    apps = ask(session, "apps", {})
    for app in apps["apps"]:
        front = ", in front" if app.get("front") else ""
        say(f'{app["name"]} (process {app["pid"]}{front})', 3)
        for window in app.get("windows", []):
            where = "minimized or off screen" if window.get("offScreen") else f'on display {window.get("display")}'
            say(f'window {window["number"]} "{window["title"]}", {where}', 6)
    for display in apps["displays"]:
        x, y, w, h = display["frame"]
        say(f'Display {display["id"]}: {w:.0f} x {h:.0f} points{" (main)" if display["main"] else ""}', 3)
    say("The assistant picks an application and a window from this list.", 3)

    heading(2, "screen: the whole main display, as a picture")
    screen = ask(session, "screen", {})
    path = save_image(screen["image"], "1-screen.jpg")
    say(f'A {screen["image"]["width"]} x {screen["image"]["height"]} JPEG of display {screen["display"]["id"]}: '
        f"{path}. TextEdit's window is in front and covers most of Safari's. The helper's own overlay is "
        "never in a screenshot.", 3)

    heading(3, "look: Safari's window, as numbered elements and a screenshot")
    look = ask(session, "look", {"app": "Safari", "screenshot": True})
    window = look["window"]
    path = save_image(look["image"], "2-look-safari.jpg")
    say(f'Snapshot {look["snapshot"]} of window {window["number"]} "{window["title"]}" at {look.get("url", "")}. '
        f'The screenshot ({look["image"]["width"]} x {look["image"]["height"]}, {path}) shows the window alone, '
        f'even where TextEdit covers it; its pixels are the snapshot\'s coordinates ({look["scale"]:g} pixels '
        "per point).", 3)
    say("What the assistant can name in an act (element numbers, and where each lies in the picture):", 3)
    for node in look["nodes"]:
        if "n" in node:
            at = f' at {node["at"][0]},{node["at"][1]}' if "at" in node else ""
            say(f'{node["n"]:>3}  {describe(node)}{at}', 5)
    say("Unnumbered entries (the window, the page, texts) are context: they cannot be acted on.", 3)
    name_field, sign_up = number_of(look, "Name"), number_of(look, "Sign up")
    button_at = next(n["at"] for n in look["nodes"] if n.get("n") == sign_up)

    heading(4, "peek: are those still the same elements?")
    peek = ask(session, "peek", {"snapshot": look["snapshot"], "elements": [name_field, sign_up],
                                 "points": [button_at]})
    for element in peek["elements"]:
        if element.get("stale"):
            say(f'Element {element["n"]} is gone or changed: the assistant would look again.', 3)
        else:
            say(f'Element {element["n"]} is still the {describe(element)}.', 3)
    for point in peek["points"]:
        owner = point.get("app", {}).get("name", "no application")
        say(f'At {point["x"]},{point["y"]} of the picture lies the {describe(point)} of {owner}, on {point.get("url")}.',
            3)
    say("A peek is cheap: no walk of the window, no picture.", 3)

    heading(5, "act: fill in the form and send it, with the overlay shown")
    steps = [{"do": "activate"},
             {"do": "type", "element": name_field, "text": "Ann"},
             {"do": "click", "element": sign_up},
             {"do": "wait", "for": "Thanks, Ann", "seconds": 5}]
    line = request("act", {"snapshot": look["snapshot"], "overlay": {}, "steps": steps})
    say(f"The desktop app sends:  {shown(line, 400)}", 3)
    say("Four steps: bring Safari forward, type a name into the Name field, click Sign up, and wait until the page "
        "thanks Ann. Each finished step is announced at once:", 3)
    session.send(line)
    user_view = os.path.join(FOLDER, "3-user-view-during-act.png")
    while True:
        message = json.loads(session.next_line())
        if message.get("event") != "step":
            break
        say(f'step {message["step"]} finished (delivered via "{message["via"]}")', 5)
        if message["step"] == 2:
            # While the cursor glides to the button and the page sends the form.
            time.sleep(0.6)
            session.control({"cmd": "user-view", "path": os.path.abspath(user_view)})
    if not message.get("ok"):
        sys.exit(f"first-session: act failed: {json.dumps(message)}")
    say("The reply, step by step:", 3)
    for record in message["result"]["steps"]:
        outcome = record.get("outcome", record.get("error"))
        evidence = f': {record["evidence"]}' if record.get("evidence") else ""
        say(f'step {record["n"]}: {outcome}{evidence}', 5)
    say(f"What the user saw during the act ({user_view}): the bar at the top that says Orvel is using Safari, with "
        "its Stop button, the glow at the screen's edges, and the agent cursor on the button. Only the control "
        "channel's user-view draws these; screenshots leave them out.", 3)

    heading(6, "look again: what the page shows now")
    after = ask(session, "look", {"app": "Safari", "screenshot": True})
    path = save_image(after["image"], "4-look-after.jpg")
    texts = [n.get("value") for n in after["nodes"] if n["role"] == "AXStaticText" and n.get("value")]
    filled = next((n.get("value") for n in after["nodes"] if n.get("name") == "Name"), "")
    say(f'Safari is in front now. The Name field holds "{filled}", and the page reads: '
        + "; ".join(f'"{t}"' for t in texts) + f". The new screenshot: {path}.", 3)

    session.close()
    print()
    say(f"Done. The helper ended with status {session.helper.returncode} when its input closed. The pictures:")
    for name in sorted(os.listdir(FOLDER)):
        say(os.path.join(FOLDER, name), 3)


if __name__ == "__main__":
    main()
