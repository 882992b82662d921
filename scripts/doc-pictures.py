#!/usr/bin/env python3
"""Makes the pictures of the demo desktop in docs/: both displays as screen capture sees them
(demo-desktop.png, demo-desktop-display2.png) and the main display as the user sees it while the
helper holds its overlay for TextEdit (overlay-desktop.png, taken while the glow is up).

Run from the project's root after a build: python3 scripts/doc-pictures.py [build folder]
"""
import os
import time

from demo_session import DOCS, session_from_arguments

session = session_from_arguments()
session.control({"cmd": "screenshot", "path": os.path.join(DOCS, "demo-desktop.png")})
session.control({"cmd": "screenshot", "display": 2, "path": os.path.join(DOCS, "demo-desktop-display2.png")})
session.ask({"id": 1, "cmd": "hold", "args": {"app": "TextEdit", "overlay": {}}})
time.sleep(0.5)  # the bar is shown at once; the glow stays up for two seconds
session.control({"cmd": "user-view", "path": os.path.join(DOCS, "overlay-desktop.png")})
session.ask({"id": 2, "cmd": "release", "args": {}})
session.close()
