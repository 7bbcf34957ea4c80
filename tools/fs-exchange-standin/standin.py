#!/usr/bin/env python3
"""Fiscal storage exchange stand-in: a local counterpart, over TCP on
127.0.0.1, of the two servers to which the driver library carries blocks of a
register's fiscal storage itself: the marking server (requests about marking
codes, for the validation run by the driver) and the keys update service of the
fiscal storage. Both speak one exchange: a 30-byte header (signature
DD 80 CA A1, versions, the storage number as 16 characters, the body length
little-endian at offset 24, flags, check code) and the body, answered with a
message of the same form. One process is one service (--service). Its control
interface records every message, checks the header and spoils answers: a
dropped answer, a truncated body, an oversized length, a slow drip, a closed
connection, refused connections. Standard library only. See README.md.

    python3 standin.py --service marking --port 0
"""

import argparse
import hashlib
import os
import socket
import struct
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
from linecontrol import ControlError  # noqa: E402
from tcpstandin import TcpStandin, add_limit_arguments, drip  # noqa: E402
from wire import add_common_arguments, run  # noqa: E402

HEADER = 30
SIGNATURE = bytes.fromhex("DD80CAA1")
# The versions each service expects at offsets 4-7.
VERSIONS = {"marking": bytes.fromhex("82A20001"), "keys": bytes.fromhex("82A10001")}
FLAGS = bytes.fromhex("1400")
MODES = ("normal", "drop", "close", "truncate", "oversize", "drip", "delay", "split", "long")


def answer_message(request, body):
    """The answer: the request's first 24 bytes (signature, versions, storage
    number), the body's length, flags 0, check code 0, then the body."""
    head = request[:24].ljust(24, b"\0") + struct.pack("<HHH", len(body), 0, 0)
    return head + body


def default_body(service, request):
    """A body that tells which request it answers: a service mark and the first
    16 bytes of the request's SHA-256."""
    mark = b"ISM1" if service == "marking" else b"KEY1"
    return mark + hashlib.sha256(request).digest()[:16]


class Standin(TcpStandin):
    REFUSED_KEY = "result"
    RECORDS_ASCII = True
    CONTROL = ("refuse", "drop-connections", "release")

    def __init__(self, args):
        self.service = args.service
        self.mode = ("normal", 0)
        self.answer_body = None
        super().__init__(args, refuse_first=args.refuse_first)

    def serve(self):
        super().serve(["SERVICE %s" % self.service])

    def _read(self, sock, n, timeout):
        data = b""
        sock.settimeout(timeout)
        while len(data) < n:
            try:
                chunk = sock.recv(n - len(data))
            except (socket.timeout, OSError):
                return data
            if not chunk:
                return data
            data += chunk
        return data

    def serve_connection(self, sock, number):
        index = 0
        while not self.done.is_set():
            head = self._read(sock, 1, self.args.idle_timeout_ms / 1000.0)
            if not head:
                return
            head += self._read(sock, HEADER - 1, self.args.read_timeout_ms / 1000.0)
            index += 1
            entry = {"conn": number, "message": index, "service": self.service, "violations": []}
            if len(head) < HEADER:
                entry.update({"result": "incomplete", "request": head.hex().upper()})
                entry["violations"].append("header cut after %d bytes" % len(head))
                self.record(entry)
                return
            length = struct.unpack_from("<H", head, 24)[0]
            body = self._read(sock, length, self.args.read_timeout_ms / 1000.0)
            request = head + body
            self._check(head, entry)
            entry.update({"request": request.hex().upper(), "length": length, "body": body.hex().upper(),
                          "fs_number": head[8:24].decode("latin-1")})
            if len(body) < length:
                entry["result"] = "incomplete"
                entry["violations"].append("body cut after %d of %d bytes" % (len(body), length))
                self.record(entry)
                return
            with self.lock:
                mode, custom = self.mode, self.answer_body
            answer = answer_message(request, default_body(self.service, request) if custom is None else custom)
            entry["answer"] = answer.hex().upper()
            entry["mode"] = mode[0]
            # Recorded before the answer goes out, so that a client that has it finds it.
            entry["result"] = "answering"
            self.record(entry)
            keep = self._answer(sock, answer, mode, entry)
            if not keep:
                return

    def _check(self, head, entry):
        v = entry["violations"]
        if head[:4] != SIGNATURE:
            v.append("signature %s" % head[:4].hex().upper())
        if head[4:8] != VERSIONS[self.service]:
            v.append("versions %s, %s expected" % (head[4:8].hex().upper(), VERSIONS[self.service].hex().upper()))
        number = head[8:24]
        if not all(0x30 <= b <= 0x39 or 0x41 <= b <= 0x5A or 0x61 <= b <= 0x7A for b in number):
            v.append("storage number %s is not 16 letters or digits" % number.hex().upper())
        if head[26:28] != FLAGS:
            v.append("flags %s" % head[26:28].hex().upper())
        if head[28:30] != b"\0\0":
            v.append("check code %s" % head[28:30].hex().upper())

    def _answer(self, sock, answer, mode, entry):
        """Writes the answer as the mode says; False when the connection is to end.

        The record tells what is sent before it goes out: a client that has the
        answer already finds it so (a failed send overwrites it)."""
        name, value = mode
        try:
            if name == "drop":
                entry["result"] = "no answer"
                self.released.wait(self.args.read_timeout_ms / 1000.0)
                return False
            if name == "close":
                entry["result"] = "closed without an answer"
                return False
            if name == "truncate":
                entry["result"] = "answered with %d body bytes of %d" % (value, len(answer) - HEADER)
                sock.sendall(answer[:HEADER + value])
                return False
            if name == "oversize":
                entry["result"] = "answered with a length of %d" % value
                sock.sendall(answer[:24] + struct.pack("<H", value) + answer[26:])
                return True
            if name == "long":
                entry["result"] = "answered with %d bytes more" % value
                sock.sendall(answer + b"\0" * value)
                return True
            if name == "delay":
                time.sleep(value / 1000.0)
            if name == "drip":
                entry["result"] = "answered byte by byte"
                drip(sock.sendall, answer, value)
                return True
            if name == "split":
                entry["result"] = "answered in two parts"
                sock.sendall(answer[:value])
                time.sleep(0.02)
                sock.sendall(answer[value:])
                return True
            entry["result"] = "answered"
            sock.sendall(answer)
            return True
        except OSError as e:
            entry["result"] = "error: %s" % e
            return False

    def command(self, command, args, line):
        if command == "mode":
            if not args or args[0] not in MODES:
                raise ControlError("mode " + "|".join(MODES) + " [N]")
            defaults = {"truncate": 3, "oversize": 0xFFFF, "drip": 20, "delay": 200, "split": 10, "long": 5}
            value = int(args[1]) if len(args) > 1 else defaults.get(args[0], 0)
            with self.lock:
                self.mode = (args[0], value)
            return []
        if command == "answer-body" and len(args) == 1:
            with self.lock:
                self.answer_body = None if args[0] == "default" else bytes.fromhex(args[0])
            return []
        if command == "stats":
            with self.lock:
                return ["connections=%d" % self.count, "open=%d" % len(self.connections),
                        "refuse_left=%d" % self.refuse_left, "service=%s" % self.service]
        raise ControlError("unknown command " + command)


def main():
    p = argparse.ArgumentParser(description="Marking server or keys update service stand-in (TCP on 127.0.0.1)")
    add_common_arguments(p)
    p.add_argument("--service", choices=sorted(VERSIONS), default="marking", help="which server it is")
    p.add_argument("--refuse-first", type=int, default=0, help="reset the first N connections")
    add_limit_arguments(p, "how long a begun message may take", 60000)
    run(Standin, p.parse_args())


if __name__ == "__main__":
    main()
