"""Starting a test counterpart from a self-test: runs it, reads the start-up
lines ("WORD <port>") until "LISTENING <port>", and returns the process and
the ports by word. Standard library only."""

import subprocess
import time


def start_counterpart(command, safety=20.0, last="LISTENING"):
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    ports = {}
    deadline = time.monotonic() + safety
    while last not in ports:
        if time.monotonic() > deadline:
            proc.kill()
            raise TimeoutError("did not start")
        line = proc.stdout.readline()
        if not line:
            raise RuntimeError("stopped: " + proc.stderr.read())
        words = line.split()
        if len(words) == 2 and words[1].isdigit():
            ports[words[0]] = int(words[1])
    return proc, ports
