#!/usr/bin/env python3
"""Self-test of the fiscal storage exchange stand-in (the marking server and
the keys update service): sends it messages as the driver does, byte for byte,
checking the answer, several messages on one connection, the header checks of
each service, refused connections and every answer mode. Standard library
only; no wait longer than 100 ms; time-outs are safety nets only."""

import hashlib
import json
import os
import socket
import struct
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
from standintest import SocketClient, start_standin  # noqa: E402

VERSIONS = {"marking": "82A20001", "keys": "82A10001"}


def message(service, body, fs="9999078900012345"):
    return (bytes.fromhex("DD80CAA1" + VERSIONS[service]) + fs.rjust(16, "0")[:16].encode()
            + struct.pack("<H", len(body)) + bytes.fromhex("14000000") + body)


class Client(SocketClient):
    def exchange(self, data):
        self.sock.sendall(data)
        head = self.read_exact(30)
        return head + self.read_exact(struct.unpack_from("<H", head, 24)[0]) if len(head) == 30 else head


class ExchangeStandinTest(unittest.TestCase):
    def start(self, service):
        cmd = [sys.executable, os.path.join(HERE, "standin.py"), "--service", service, "--read-timeout-ms", "2000"]
        ports, ctl = start_standin(self, cmd)
        return ports["LISTENING"], ctl

    def client(self, port):
        c = Client(port)
        self.addCleanup(c.close)
        return c

    def test_messages_byte_for_byte(self):
        for service, mark in (("marking", b"ISM1"), ("keys", b"KEY1")):
            with self.subTest(service):
                port, ctl = self.start(service)
                request = message(service, b"MARK 0104600439931256", fs="123456789012")
                self.assertEqual(request[:30].hex().upper(), "DD80CAA1" + VERSIONS[service] + "30303030"
                                 + b"123456789012".hex().upper() + "1500" + "1400" + "0000")
                body = mark + hashlib.sha256(request).digest()[:16]
                expected = request[:24] + struct.pack("<H", len(body)) + b"\0\0\0\0" + body
                c = self.client(port)
                self.assertEqual(c.exchange(request), expected)
                # The marking sender keeps its connection: a second message on it, and an empty body.
                empty = message(service, b"")
                self.assertEqual(len(empty), 30)
                self.assertEqual(c.exchange(empty)[24:26], struct.pack("<H", 20))
                ctl("answer-body 0102")
                self.assertEqual(c.exchange(empty)[24:], b"\x02\x00\0\0\0\0\x01\x02")
                ctl("answer-body default")
                record = [json.loads(l) for l in ctl("requests")]
                self.assertEqual([(r["conn"], r["message"], r["violations"]) for r in record],
                                 [(1, 1, []), (1, 2, []), (1, 3, [])])
                self.assertEqual(record[0]["fs_number"], "0000123456789012")

    def test_header_checks(self):
        port, ctl = self.start("marking")
        good = message("marking", b"x")
        cases = [("keys versions", message("keys", b"x"), "versions"),
                 ("signature", b"\0\0\0\0" + good[4:], "signature"),
                 ("flags", good[:26] + b"\0\0" + good[28:], "flags"),
                 ("check code", good[:28] + b"\1\0" + good[30:], "check code"),
                 ("storage number", good[:8] + b" " * 16 + good[24:], "storage number")]
        for name, data, word in cases:
            with self.subTest(name):
                ctl("clear")
                self.assertEqual(len(self.client(port).exchange(data)), 50)
                (entry,) = [json.loads(l) for l in ctl("requests")]
                self.assertEqual(len(entry["violations"]), 1)
                self.assertIn(word, entry["violations"][0])
        # A header or body cut by the sender is recorded, not answered.
        for cut in (good[:20], good[:30]):
            c = self.client(port)
            c.sock.sendall(cut)
            c.sock.shutdown(socket.SHUT_WR)
            self.assertTrue(c.at_end())
        self.assertEqual([json.loads(l)["result"] for l in ctl("requests")][-2:], ["incomplete", "incomplete"])

    def test_answer_modes(self):
        port, ctl = self.start("keys")
        request = message("keys", b"KEYS 0001")
        normal = self.client(port).exchange(request)
        cases = [("truncate 4", lambda c, h: (struct.unpack_from("<H", h, 24)[0] == 20 and len(h) == 34 and c.at_end())),
                 ("oversize 60000", lambda c, h: struct.unpack_from("<H", h, 24)[0] == 60000 and h[30:] == normal[30:]),
                 ("drip 1", lambda c, h: h == normal), ("split 5", lambda c, h: h == normal),
                 ("delay 20", lambda c, h: h == normal), ("long 3", lambda c, h: h == normal and c.read_exact(3) == b"\0" * 3),
                 ("close", lambda c, h: h == b""),
                 ("drop", lambda c, h: h == b"")]
        for command, check in cases:
            with self.subTest(command):
                ctl("mode " + command)
                c = self.client(port)
                c.sock.sendall(request)
                if command == "drop":
                    self.assertTrue(c.silent())
                    ctl("release")
                head = c.read_exact(30)
                if len(head) == 30:
                    n = struct.unpack_from("<H", head, 24)[0]
                    head += c.read_exact(min(n, len(normal) - 30))
                self.assertTrue(check(c, head), head.hex())
        ctl("mode normal")
        ctl("refuse 1")
        with self.assertRaises(OSError):
            if self.client(port).exchange(request) == b"":
                raise ConnectionResetError("closed")
        self.assertEqual(self.client(port).exchange(request), normal)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
