#!/usr/bin/env python3
"""Runs a test program beside the marking server / keys update service stand-in.

Usage: with_exchange_standin.py <stand-in script> <marking|keys> <program> [<argument>...]
Meant to run under with_emulator.py: the stand-in listens on 127.0.0.1, and the program gets
its port in RVK10_EXCHANGE_PORT and its control port in RVK10_EXCHANGE_CONTROL. The stand-in
is stopped when the program ends; the exit code is the program's.
"""
import sys

sys.dont_write_bytecode = True  # no cache files in the source folder
import launcher  # noqa: E402


def main():
    script, service, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    standin, announced = launcher.start([sys.executable, script, "--service", service, "--port", "0",
                                         "--control-port", "0"],
                                        "LISTENING", ["LISTENING", "CONTROL"],
                                        "with_exchange_standin.py: the stand-in did not start")
    return launcher.run_beside(standin, command, {"RVK10_EXCHANGE_PORT": announced["LISTENING"],
                                                  "RVK10_EXCHANGE_CONTROL": announced["CONTROL"]})


if __name__ == '__main__':
    sys.exit(main())
