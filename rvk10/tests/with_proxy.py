#!/usr/bin/env python3
"""Runs a test program with the fault proxy between it and the register emulator.

Usage: with_proxy.py <proxy script> <framing> <program> [<argument>...]
Meant to run under with_emulator.py: the proxy of tools/netfault-proxy cuts the register's
answers into whole replies of the given framing (orbek50, oxdrv, ...) and forwards to
RVK10_EMULATOR_PORT; the program gets the proxy's port in RVK10_EMULATOR_PORT instead (so that
it opens the register through the proxy), the register's own port in RVK10_REGISTER_PORT (for a
second host beside it) and the proxy's control port in RVK10_PROXY_CONTROL.
Exits with 77 (a skipped test) when the proxy does not know reply framings yet.
"""
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no cache files in the source folder
import launcher  # noqa: E402

SKIPPED = 77


def main():
    script, framing, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    usage = subprocess.run([sys.executable, script, "--help"], capture_output=True, text=True).stdout
    if "--framing" not in usage:
        print("with_proxy.py: the fault proxy has no reply framing (--framing) yet: skipped")
        return SKIPPED
    proxy, announced = launcher.start([sys.executable, script, "--port", "0", "--framing", framing,
                                       "--target-port", os.environ["RVK10_EMULATOR_PORT"]],
                                      "LISTENING", ["LISTENING", "CONTROL"], "with_proxy.py: the proxy did not start")
    return launcher.run_beside(proxy, command, {"RVK10_EMULATOR_PORT": announced["LISTENING"],
                                                "RVK10_REGISTER_PORT": os.environ["RVK10_EMULATOR_PORT"],
                                                "RVK10_PROXY_CONTROL": announced["CONTROL"]})


if __name__ == '__main__':
    sys.exit(main())
