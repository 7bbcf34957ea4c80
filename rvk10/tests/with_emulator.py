#!/usr/bin/env python3
"""Runs a test program beside the register emulator.

Usage: with_emulator.py <rvk10-emulator> [--env NAME=VALUE]... [--emulator-arg ARG]...
                        <program> [<argument>...]
Starts the emulator on a free loopback port (with the --emulator-arg arguments, a --table file
or --pty for example), gives the program that port in the environment variable
RVK10_EMULATOR_PORT, its control port in RVK10_EMULATOR_CONTROL and, with --pty, the terminal
in RVK10_EMULATOR_PTY (and the --env variables, which neither this script nor the emulator
get: a sanitizer runtime to preload, for example), and stops the emulator when the program
ends; the exit code is the program's.
"""
import sys

sys.dont_write_bytecode = True  # no cache files in the source folder
import launcher  # noqa: E402


def main():
    emulator, command = sys.argv[1], sys.argv[2:]
    extra = {}
    arguments = []
    while len(command) >= 2 and command[0] in ('--env', '--emulator-arg'):
        if command[0] == '--env':
            name, _, value = command[1].partition('=')
            extra[name] = value
        else:
            arguments.append(command[1])
        command = command[2:]
    register, announced = launcher.start([emulator, '--tcp', '0'] + arguments, 'CONTROL', ['LISTENING'],
                                         'with_emulator.py: the emulator did not start')
    extra['RVK10_EMULATOR_PORT'] = announced['LISTENING']
    if 'PTY' in announced:
        extra['RVK10_EMULATOR_PTY'] = announced['PTY']
    if 'CONTROL' in announced:
        extra['RVK10_EMULATOR_CONTROL'] = announced['CONTROL']
    return launcher.run_beside(register, command, extra)


if __name__ == '__main__':
    sys.exit(main())
