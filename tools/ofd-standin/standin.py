#!/usr/bin/env python3
"""Fiscal data operator stand-in: a local counterpart, over plain TCP on
127.0.0.1, of the operator's server to which the driver library's sender relays
the messages of a register's fiscal storage. A message is a 30-byte header whose
bytes 24 and 25 hold the body length (little-endian) and that body; the stand-in
reads one message per connection, records it and acknowledges it with a message
of the same form, as the operator does. It can refuse the first connections,
stop listening, and answer short, long, late, split or not at all. Standard
library only. See README.md.

    python3 standin.py --port 0
"""

import argparse
import hashlib
import json
import os
import socket
import struct
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
from linecontrol import ControlError, LineControlServer  # noqa: E402
from wire import add_common_arguments, announce, crc16, run  # noqa: E402

LISTEN_HOST = "127.0.0.1"
HEADER = 30
SIGNATURE = bytes.fromhex("2A08410A")
MODES = ("normal", "split", "short", "long", "none", "close", "delay")


def acknowledgement(request, body=None):
    """The operator's answer to one message: the request's first 24 bytes (signature,
    versions, storage number), the answer body's length, flags 0, a CRC-16 of the
    first 28 bytes, then the body (default: 01 and the first 16 bytes of the
    request's SHA-256, so that every answer tells which message it acknowledges)."""
    if body is None:
        body = b"\x01" + hashlib.sha256(request).digest()[:16]
    head = request[:24].ljust(24, b"\0") + struct.pack("<HH", len(body), 0)
    return head + struct.pack("<H", crc16(head)) + body


class Standin:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.requests = []
        self.mode = ("normal", 0)
        self.refuse_left = args.refuse_first
        self.answer_body = None
        self.connections = 0
        self.refused = 0
        self.read_timeout = args.read_timeout_ms / 1000.0
        self.released = threading.Event()
        self.done = threading.Event()
        self.listener = self._socket()
        self.listener.bind((LISTEN_HOST, args.port))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.placeholder = None  # holds the port while the stand-in does not listen
        self.control = LineControlServer(args.control_port, self.dispatch, self.stop)

    @staticmethod
    def _socket():
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
        return s

    # -- serving

    def serve(self):
        threading.Thread(target=self._accept_loop, daemon=True).start()
        self.control.start()
        announce(["CONTROL %d" % self.control.port], self.port, self.args.port_file)
        self.done.wait()

    def _accept_loop(self):
        while not self.done.is_set():
            with self.lock:
                listener = self.listener
            if listener is None:
                time.sleep(0.02)
                continue
            listener.settimeout(0.05)
            try:
                conn, peer = listener.accept()
            except (socket.timeout, OSError):
                continue
            # Refusals are decided here, in the order the connections came.
            with self.lock:
                self.connections += 1
                number = self.connections
                refuse = self.refuse_left > 0
                if refuse:
                    self.refuse_left -= 1
                    self.refused += 1
            if refuse:
                # A reset, so that the sender sees the connection fail at once.
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                conn.close()
                self._record({"connection": number, "peer": "%s:%d" % peer, "result": "refused"})
                continue
            threading.Thread(target=self._serve_one, args=(conn, peer, number), daemon=True).start()

    def _serve_one(self, conn, peer, number):
        with self.lock:
            mode = self.mode
            body = self.answer_body
        entry = {"connection": number, "peer": "%s:%d" % peer, "mode": mode[0]}
        try:
            conn.settimeout(self.read_timeout)
            request = self._read_message(conn, entry)
            if request is None:
                return
            answer = acknowledgement(request, body)
            entry["answer"] = answer.hex().upper()
            self._answer(conn, answer, mode, entry)
        except OSError as e:
            entry["result"] = "error: %s" % e
        finally:
            self._record(entry)
            try:
                if entry.get("result", "").startswith("answered in") or entry.get("result") == "answered":
                    conn.recv(1)  # the sender closes once it has the whole answer
                conn.close()
            except OSError:
                pass

    def _read_message(self, conn, entry):
        data = b""
        violations = []
        entry["violations"] = violations
        want = HEADER
        while len(data) < want:
            try:
                chunk = conn.recv(65536)
            except socket.timeout:
                chunk = b""
            if not chunk:
                entry["result"] = "incomplete"
                entry["request"] = data.hex().upper()
                return None
            data += chunk
            if len(data) >= HEADER:
                want = HEADER + struct.unpack_from("<H", data, 24)[0]
        if len(data) > want:
            violations.append("%d bytes after the message" % (len(data) - want))
        request = data[:want]
        if request[:4] != SIGNATURE:
            violations.append("signature %s" % request[:4].hex().upper())
        entry.update({
            "request": request.hex().upper(),
            "length": want - HEADER,
            "fs_number": request[8:24].decode("ascii", "replace").strip(),
        })
        return request

    def _answer(self, conn, answer, mode, entry):
        name, value = mode
        if name == "close":
            entry["result"] = "closed without an answer"
            return
        if name == "none":
            entry["result"] = "no answer"
            self.released.wait(self.read_timeout)
            return
        if name == "delay":
            time.sleep(value / 1000.0)
        # Each answer is on the record before its bytes go: a sender that has
        # the answer finds it recorded (a failed send then shows as an error
        # in the same record).
        if name == "short":
            # The header declares the body; less of it comes before the connection closes.
            declared = answer[:24] + struct.pack("<H", len(answer) - HEADER + value) + answer[26:]
            entry["result"] = "answered short by %d bytes" % value
            self._record(entry)
            conn.sendall(declared)
            return
        if name == "long":
            entry["result"] = "answered with %d bytes more" % value
            self._record(entry)
            conn.sendall(answer + b"\0" * value)
            return
        if name == "split":
            entry["result"] = "answered in two parts"
            self._record(entry)
            conn.sendall(answer[:value])
            time.sleep(0.02)
            conn.sendall(answer[value:])
        else:
            entry["result"] = "answered"
            self._record(entry)
            conn.sendall(answer)

    def _record(self, entry):
        with self.lock:
            if "seq" in entry:
                return  # recorded already, before its answer went
            entry["seq"] = len(self.requests) + 1
            self.requests.append(entry)

    def stop(self):
        self.released.set()
        self.done.set()
        self.control.shutdown()

    # -- control

    def dispatch(self, command, args, line):
        if command == "ping":
            return []
        if command == "requests":
            since = int(args[0]) if args else 0
            with self.lock:
                return [json.dumps(r) for r in self.requests if r["seq"] > since]
        if command == "clear":
            with self.lock:
                self.requests.clear()
            return []
        if command == "stats":
            with self.lock:
                return ["connections=%d" % self.connections, "refused=%d" % self.refused,
                        "refuse_left=%d" % self.refuse_left, "listening=%d" % (self.listener is not None)]
        if command == "mode":
            if not args or args[0] not in MODES:
                raise ControlError("mode " + "|".join(MODES) + " [N]")
            defaults = {"split": 10, "short": 5, "long": 5, "delay": 200}
            value = int(args[1]) if len(args) > 1 else defaults.get(args[0], 0)
            with self.lock:
                self.mode = (args[0], value)
            return []
        if command == "refuse" and len(args) == 1:
            with self.lock:
                self.refuse_left = int(args[0])
            return []
        if command == "answer-body" and len(args) == 1:
            with self.lock:
                self.answer_body = None if args[0] == "default" else bytes.fromhex(args[0])
            return []
        if command == "down":
            with self.lock:
                if self.listener is not None:
                    self.placeholder = self._socket()
                    self.placeholder.bind((LISTEN_HOST, self.port))
                    self.listener.shutdown(socket.SHUT_RDWR)  # also ends an accept in progress
                    self.listener.close()
                    self.listener = None
            return []
        if command == "up":
            with self.lock:
                if self.listener is None:
                    self.placeholder.listen(16)
                    self.listener, self.placeholder = self.placeholder, None
            return []
        if command == "release":
            self.released.set()
            self.released = threading.Event()
            return []
        if command == "quit":
            return []
        raise ControlError("unknown command " + command)


def main():
    p = argparse.ArgumentParser(description="Fiscal data operator stand-in (TCP on 127.0.0.1)")
    add_common_arguments(p)
    p.add_argument("--refuse-first", type=int, default=0, help="reset the first N connections")
    p.add_argument("--read-timeout-ms", type=int, default=5000, help="how long a message may take to arrive")
    run(Standin, p.parse_args())


if __name__ == "__main__":
    main()
