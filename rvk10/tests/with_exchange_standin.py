#!/usr/bin/env python3
"""Runs a test program beside the marking server / keys update service stand-in.

Usage: with_exchange_standin.py <stand-in script> <marking|keys> <program> [<argument>...]
Meant to run under with_emulator.py: the stand-in listens on 127.0.0.1, and the program gets
its port in RVK10_EXCHANGE_PORT and its control port in RVK10_EXCHANGE_CONTROL. The stand-in
is stopped when the program ends; the exit code is the program's.
"""
import os
import subprocess
import sys


def main():
    script, service, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    standin = subprocess.Popen([sys.executable, script, "--service", service, "--port", "0", "--control-port", "0"],
                               stdout=subprocess.PIPE, text=True)
    port = control = None
    for line in standin.stdout:
        if line.startswith("CONTROL "):
            control = line.split()[1]
        if line.startswith("LISTENING "):
            port = line.split()[1]
            break
    if port is None or control is None:
        standin.kill()
        standin.wait()
        sys.exit("with_exchange_standin.py: the stand-in did not start")
    try:
        return subprocess.call(command, env=dict(os.environ, RVK10_EXCHANGE_PORT=port, RVK10_EXCHANGE_CONTROL=control))
    finally:
        standin.terminate()
        try:
            standin.wait(timeout=10)
        except subprocess.TimeoutExpired:
            standin.kill()
            standin.wait()


if __name__ == '__main__':
    sys.exit(main())
