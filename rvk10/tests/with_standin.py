#!/usr/bin/env python3
"""Runs a test program beside a stand-in that serves the register emulator through our library.

Usage: with_standin.py <stand-in script> <librvk10> <program> [<argument>...]
Meant to run under with_emulator.py: the stand-in (the remote driver server's or the register
driver service's, from tools/) opens the emulator of RVK10_EMULATOR_PORT through the library,
and the program gets the stand-in's port in RVK10_STANDIN_PORT and its control port in
RVK10_STANDIN_CONTROL. The stand-in is stopped when the program ends; the exit code is the
program's.
"""
import json
import os
import sys

sys.dont_write_bytecode = True  # no cache files in the source folder
import launcher  # noqa: E402


def main():
    script, library, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    device = {"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": int(os.environ["RVK10_EMULATOR_PORT"]),
              "AutoReconnect": False}
    standin, announced = launcher.start([sys.executable, script, "--port", "0", "--library", library,
                                         "--device-settings", json.dumps(device)],
                                        "LISTENING", ["LISTENING"], "with_standin.py: the stand-in did not start")
    return launcher.run_beside(standin, command, {"RVK10_STANDIN_PORT": announced["LISTENING"],
                                                  "RVK10_STANDIN_CONTROL": announced.get("CONTROL", "")})


if __name__ == '__main__':
    sys.exit(main())
