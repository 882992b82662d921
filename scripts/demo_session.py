"""The helper serving the built-in demo desktop, with its control socket: what the scripts that make
the pictures and pages of docs/ drive.
"""
import json
import os
import socket
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOCS = os.path.join(ROOT, "docs")


class DemoSession:
    def __init__(self, build):
        self.sock = os.path.join(tempfile.mkdtemp(), "desktop.sock")
        self.helper = subprocess.Popen([os.path.join(build, "bin", "orvel-mac-helper"), "serve"],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                       env=dict(os.environ, ORVEL_SIM_CONTROL=self.sock))
        self.ready = json.loads(self.helper.stdout.readline())  # the ready event

    def control(self, command):
        """One control command; stops the script when the desktop refuses it."""
        with socket.socket(socket.AF_UNIX) as s:
            s.connect(self.sock)
            s.sendall((json.dumps(command) + "\n").encode())
            data = b""
            while not data.endswith(b"\n"):
                data += s.recv(1 << 16)
        reply = json.loads(data)
        if not reply.get("ok"):
            sys.exit(f"{command['cmd']}: {reply}")
        return reply

    def send(self, request):
        self.helper.stdin.write(json.dumps(request) + "\n")
        self.helper.stdin.flush()

    def next_line(self):
        return self.helper.stdout.readline().strip()

    def lines_until_reply(self):
        """The lines written up to and including the next reply (the events before it first)."""
        seen = []
        while True:
            seen.append(self.next_line())
            if "event" not in json.loads(seen[-1]):
                return seen

    def ask(self, request):
        self.send(request)
        return json.loads(self.lines_until_reply()[-1])

    def close(self):
        self.helper.stdin.close()
        self.helper.wait()


def session_from_arguments():
    return DemoSession(sys.argv[1] if len(sys.argv) > 1 else "build")
