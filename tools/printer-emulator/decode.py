#!/usr/bin/env python3
"""Decodes recorded printer bytes (a job-NNNN.bin of the printer emulator, or
any file or standard input) into commands: one readable line per command, or
JSON with --json (for ZPL also the labels with --labels).

    python3 decode.py --kind escpos job-0001.bin
    python3 decode.py --kind zpl --json --labels job-0002.bin
"""

import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import escpos  # noqa: E402
import zpl  # noqa: E402


def main(argv=None):
    p = argparse.ArgumentParser(description="Decode ESC/POS or ZPL bytes into commands")
    p.add_argument("--kind", choices=("escpos", "zpl"), default="escpos")
    p.add_argument("--json", action="store_true", help="a JSON array of command objects")
    p.add_argument("--labels", action="store_true", help="ZPL: the labels with their fields (JSON)")
    p.add_argument("file", nargs="?", help="the bytes (default: standard input)")
    options = p.parse_args(argv)
    if options.file:
        with open(options.file, "rb") as f:
            data = f.read()
    else:
        data = sys.stdin.buffer.read()
    module = escpos if options.kind == "escpos" else zpl
    commands = module.decode(data)
    out = sys.stdout
    if options.labels and options.kind == "zpl":
        json.dump(zpl.labels(commands), out, ensure_ascii=False)
        out.write("\n")
    elif options.json:
        json.dump(commands, out, ensure_ascii=False)
        out.write("\n")
    else:
        for cmd in commands:
            out.write(module.command_line(cmd) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
