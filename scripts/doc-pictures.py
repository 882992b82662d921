#!/usr/bin/env python3
"""Makes the pictures of the demo desktop in docs/: both displays as screen capture sees them
(demo-desktop.png, demo-desktop-display2.png) and the main display as the user sees it while the
helper holds its overlay for TextEdit (overlay-desktop.png, taken while the glow is up).

Run from the project's root after a build: python3 scripts/doc-pictures.py [build folder]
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
docs = os.path.join(root, "docs")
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
    reply = json.loads(data)
    if not reply.get("ok"):
        sys.exit(f"{command['cmd']}: {reply}")
    return reply


def reply_to(request):
    helper.stdin.write(json.dumps(request) + "\n")
    helper.stdin.flush()
    while True:
        message = json.loads(helper.stdout.readline())
        if "event" not in message:
            return message


control({"cmd": "screenshot", "path": os.path.join(docs, "demo-desktop.png")})
control({"cmd": "screenshot", "display": 2, "path": os.path.join(docs, "demo-desktop-display2.png")})
reply_to({"id": 1, "cmd": "hold", "args": {"app": "TextEdit", "overlay": {}}})
time.sleep(0.5)  # the bar is shown at once; the glow stays up for two seconds
control({"cmd": "user-view", "path": os.path.join(docs, "overlay-desktop.png")})
reply_to({"id": 2, "cmd": "release", "args": {}})
helper.stdin.close()
helper.wait()
