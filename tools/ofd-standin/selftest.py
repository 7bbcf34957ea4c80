#!/usr/bin/env python3
"""Self-test of the fiscal data operator stand-in: starts it and sends it
messages as the driver's sender does, checking the acknowledgement, every answer
mode, refused connections, stopping and resuming listening and the record. With
the register emulator's path as argument it also relays one real exchange-buffer
message from the emulator to the stand-in and its answer back. Standard library
only; no wait longer than 100 ms; time-outs are safety nets only."""

import hashlib
import json
import os
import socket
import struct
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
import standin  # noqa: E402
from linecontrol import ControlClient, ControlError  # noqa: E402
from wire import crc16  # noqa: E402

SAFETY = 10.0
EMULATOR = None


def message(body=b"documents", fs=b"9999078900012345"):
    head = bytes.fromhex("2A08410A81A20120") + fs + struct.pack("<HH", len(body), 0x14)
    return head + struct.pack("<H", crc16(head)) + body


def wait_for(predicate):
    """Polls predicate until it holds (the safety time-out only guards against a hang)."""
    deadline = time.monotonic() + SAFETY
    while not predicate():
        if time.monotonic() > deadline:
            raise TimeoutError("condition not reached")
        time.sleep(0.01)


def start(program, *args):
    proc = subprocess.Popen([*program, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    ports = {}
    deadline = time.monotonic() + SAFETY
    while "LISTENING" not in ports and "PTY" not in ports:
        if time.monotonic() > deadline:
            raise TimeoutError("did not start")
        line = proc.stdout.readline()
        if not line:
            raise RuntimeError("stopped: " + proc.stderr.read())
        word, value = line.split()
        ports[word] = int(value)
    return proc, ports


def stop(proc, ctl):
    try:
        ctl("quit")
    except (OSError, ControlError):
        pass
    ctl.close()
    try:
        proc.wait(timeout=SAFETY)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    proc.stdout.close()
    proc.stderr.close()


class OfdStandinTest(unittest.TestCase):
    ARGS = ()

    def setUp(self):
        self.proc, ports = start([sys.executable, os.path.join(HERE, "standin.py")], *self.ARGS)
        self.port = ports["LISTENING"]
        self.ctl = ControlClient(ports["CONTROL"], SAFETY)

    def tearDown(self):
        stop(self.proc, self.ctl)

    def exchange(self, data, split=None):
        """Sends one message like the sender does and reads the answer as the header declares it."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=SAFETY) as s:
            if split:
                s.sendall(data[:split])
                s.sendall(data[split:])
            else:
                s.sendall(data)
            got = b""
            expected = None
            while expected is None or len(got) < expected:
                chunk = s.recv(65536)
                if not chunk:
                    break
                got += chunk
                if expected is None and len(got) >= 30:
                    expected = struct.unpack_from("<H", got, 24)[0] + 30
            return got, expected

    def expect_reset(self):
        """A connection the stand-in refuses: reset at once, nothing answered."""
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=SAFETY) as s:
                s.sendall(message())
                self.assertEqual(s.recv(100), b"")
        except ConnectionResetError:
            pass

    def records(self):
        """The record in the order the connections came."""
        return sorted((json.loads(l) for l in self.ctl("requests")), key=lambda r: r["connection"])

    def wait_records(self, n):
        wait_for(lambda: len(self.records()) >= n)
        return self.records()

    def test_acknowledges_a_message(self):
        request = message()
        answer, expected = self.exchange(request, split=7)
        self.assertEqual(len(answer), expected)
        self.assertEqual(answer, standin.acknowledgement(request))
        self.assertEqual(answer[:24], request[:24])
        self.assertEqual(answer[30:], b"\x01" + hashlib.sha256(request).digest()[:16])
        rec = self.wait_records(1)[0]
        self.assertEqual(rec["result"], "answered")
        self.assertEqual(rec["fs_number"], "9999078900012345")
        self.assertEqual(rec["length"], 9)
        self.assertEqual(rec["request"], request.hex().upper())
        self.assertEqual(rec["answer"], answer.hex().upper())
        self.assertEqual(rec["violations"], [])

    def test_answer_modes(self):
        request = message()
        full = standin.acknowledgement(request)
        self.ctl("mode split 10")
        self.assertEqual(self.exchange(request)[0], full)
        self.ctl("mode short 4")
        answer, expected = self.exchange(request)
        self.assertEqual((len(answer), expected), (len(full), len(full) + 4))
        self.ctl("mode long 3")
        with socket.create_connection(("127.0.0.1", self.port), timeout=SAFETY) as s:
            s.sendall(request)
            got = b""
            while len(got) < len(full) + 3:
                got += s.recv(65536)
        self.assertEqual(got, full + b"\0\0\0")
        self.ctl("mode close")
        self.assertEqual(self.exchange(request)[0], b"")
        self.ctl("mode none")
        with socket.create_connection(("127.0.0.1", self.port), timeout=0.1) as s:
            s.sendall(request)
            with self.assertRaises(socket.timeout):
                s.recv(1)
        self.ctl("release")
        self.ctl("mode delay 20")
        self.assertEqual(self.exchange(request)[0], full)
        self.ctl("answer-body 0102")
        self.ctl("mode normal")
        self.assertEqual(self.exchange(request)[0][24:26], b"\x02\x00")
        with self.assertRaises(ControlError):
            self.ctl("mode sideways")
        results = [r["result"] for r in self.wait_records(7)]
        self.assertIn("answered short by 4 bytes", results)
        self.assertIn("closed without an answer", results)
        self.assertIn("no answer", results)

    def test_incomplete_and_odd_messages(self):
        with socket.create_connection(("127.0.0.1", self.port), timeout=SAFETY) as s:
            s.sendall(message()[:20])
        odd = b"\x00" * 24 + struct.pack("<HHH", 2, 0, 0) + b"ab"
        self.assertEqual(len(self.exchange(odd + b"zz")[0]), 47)
        records = self.wait_records(2)
        self.assertEqual(records[0]["result"], "incomplete")
        self.assertIn("signature 00000000", records[1]["violations"])
        self.assertIn("2 bytes after the message", records[1]["violations"])

    def test_down_and_up(self):
        self.ctl("down")
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", self.port), timeout=SAFETY).close()
        self.assertIn("listening=0", self.ctl("stats"))
        self.ctl("up")
        self.assertEqual(len(self.exchange(message())[0]), 47)


class RefuseFirstTest(OfdStandinTest):
    ARGS = ("--refuse-first", "2")

    def test_refuses_the_first_connections(self):
        for _ in range(2):
            self.expect_reset()
        self.assertEqual(len(self.exchange(message())[0]), 47)
        stats = self.ctl("stats")
        self.assertIn("refused=2", stats)
        self.assertIn("connections=3", stats)
        self.assertEqual([r["result"] for r in self.wait_records(3)][:2], ["refused", "refused"])
        self.ctl("refuse 1")
        self.expect_reset()

    test_acknowledges_a_message = test_answer_modes = test_incomplete_and_odd_messages = test_down_and_up = None


class WithEmulatorTest(unittest.TestCase):
    """The exchange buffer of the register emulator relayed to the stand-in and back."""

    def test_relay(self):
        if not EMULATOR:
            self.skipTest("no emulator given")
        sys.path.insert(0, os.path.join(HERE, "..", "oxdrvjson-emulator"))
        import selftest as emu  # the emulator's own client of framing version 2
        emu.EMULATOR = EMULATOR
        ofd, ofd_ports = start([sys.executable, os.path.join(HERE, "standin.py")])
        ofd_ctl = ControlClient(ofd_ports["CONTROL"], SAFETY)
        register = emu.Emulator("--session", "open", "--ofd-port", str(ofd_ports["LISTENING"]))
        try:
            c = emu.V2(register.connect())
            c.sync()

            def ok(code, args=b"", password=30):
                err, fields = emu.header(c.command(emu.cmd(code, password, args)), code)
                self.assertEqual(err, 0, hex(code))
                return fields

            port = int.from_bytes(ok(0x1F, b"\x13\x01\x00\x02"), "little")
            host = ok(0x1F, b"\x13\x01\x00\x01").rstrip(b"\0").decode()
            data = ok(0xFF30)
            size, block = int.from_bytes(data[:2], "little"), data[2]
            msg = b"".join(ok(0xFF31, emu.le(o, 2) + bytes([min(block, size - o)])) for o in range(0, size, block))
            with socket.create_connection((host, port), timeout=SAFETY) as s:
                s.sendall(msg)
                answer = b""
                while len(answer) < 30 or len(answer) < 30 + int.from_bytes(answer[24:26], "little"):
                    answer += s.recv(65536)
            block = ok(0xFF32, emu.le(len(answer), 2))[0]
            for o in range(0, len(answer), block):
                part = answer[o:o + block]
                ok(0xFF33, emu.le(o, 2) + bytes([len(part)]) + part)
            self.assertIn("pending=0", register.control("ofd"))
            self.assertIn("delivered=1", register.control("ofd"))
            wait_for(lambda: ofd_ctl("requests"))
            rec = json.loads(ofd_ctl("requests")[0])
            self.assertEqual(rec["request"], msg.hex().upper())
            self.assertEqual(rec["violations"], [])
            c.s.sock.close()
        finally:
            register.stop()
            stop(ofd, ofd_ctl)


if __name__ == "__main__":
    if len(sys.argv) > 1:
        EMULATOR = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
