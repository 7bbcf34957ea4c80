#!/usr/bin/env python3
"""Self-test of the register emulator: starts it (TCP, TLS and pty transports)
and talks to it with a small client of both framings written here, checking the
framings, the register state and its refusals, the tables, the fiscal storage,
the exchange buffer, marking codes, printing, every fault and the control
interface. Standard library (and the openssl command for TLS) only; no wait
longer than 100 ms; time-outs are safety nets only."""

import os
import select
import shutil
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import time
import tty
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "standin-common"))
from linecontrol import ControlClient, ControlError  # noqa: E402
from standintest import day_of, read_documents  # noqa: E402
from wire import crc16  # noqa: E402

EMULATOR = None  # path, from the command line

ENQ, ACK, NAK, STX = 0x05, 0x06, 0x15, 0x02
OPERATOR, ADMIN = 1, 30
SAFETY = 10.0  # seconds; only ever reached when something is broken


def le(value, n):
    return value.to_bytes(n, "little")


def cmd(code, password=None, args=b""):
    """A command body: the code (one byte, or FF and the low byte), the password, the arguments."""
    head = bytes([0xFF, code & 0xFF]) if code > 0xFF else bytes([code])
    return head + (le(password, 4) if password is not None else b"") + args


def header(answer, code):
    """(error byte, fields) of an answer, checking the echoed code."""
    n = 2 if code > 0xFF else 1
    assert answer[:n] == cmd(code)[:n], (answer.hex(), hex(code))
    return answer[n], answer[n + 1:]


class Stream:
    """Reads from a socket-like object or a file descriptor with a safety time-out."""

    def __init__(self, sock=None, fd=None):
        self.sock, self.fd, self.buf = sock, fd, bytearray()

    def send(self, data):
        if self.sock is not None:
            self.sock.sendall(data)
        else:
            os.write(self.fd, data)

    def _fill(self, deadline):
        while True:
            if self.sock is not None and isinstance(self.sock, ssl.SSLSocket) and self.sock.pending():
                break
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no bytes from the emulator")
            r, _, _ = select.select([self.sock if self.sock is not None else self.fd], [], [], min(left, 0.1))
            if r:
                break
        chunk = self.sock.recv(65536) if self.sock is not None else os.read(self.fd, 65536)
        if not chunk:
            raise ConnectionError("closed by the emulator")
        self.buf += chunk

    def read(self, n, timeout=SAFETY):
        deadline = time.monotonic() + timeout
        while len(self.buf) < n:
            self._fill(deadline)
        out = bytes(self.buf[:n])
        del self.buf[:n]
        return out

    def silent(self, seconds=0.08):
        """True when nothing arrives within a short while (used only to see that nothing is sent)."""
        if self.buf:
            return False
        r, _, _ = select.select([self.sock if self.sock is not None else self.fd], [], [], seconds)
        return not r


class V1:
    """Host side of framing version 1."""

    def __init__(self, stream, plain=False):
        self.s, self.plain = stream, plain

    @staticmethod
    def frame(body):
        lrc = len(body)
        for b in body:
            lrc ^= b
        return bytes([STX, len(body)]) + body + bytes([lrc])

    def read_frame(self):
        assert self.s.read(1) == bytes([STX])
        n = self.s.read(1)[0]
        body = self.s.read(n)
        lrc = self.s.read(1)[0]
        x = n
        for b in body:
            x ^= b
        return body, lrc == x

    def command(self, body, ack=True):
        if self.plain:
            self.s.send(bytes([len(body)]) + body)
            n = self.s.read(1)[0]
            return self.s.read(n)
        self.s.send(self.frame(body))
        first = self.s.read(1)[0]
        while first == 0xFF:
            first = self.s.read(1)[0]
        assert first == ACK, hex(first)
        answer, good = self.read_frame()
        assert good
        if ack:
            self.s.send(bytes([ACK]))
        return answer


class V2:
    """Host side of framing version 2."""

    def __init__(self, stream):
        self.s, self.next_id = stream, 1

    @staticmethod
    def stuff(data):
        out = bytearray()
        for b in data:
            out += b"\x9f\x81" if b == 0x8F else b"\x9f\x83" if b == 0x9F else bytes([b])
        return bytes(out)

    def packet(self, body, ident):
        plain = le(len(body) + 2, 2) + le(ident, 2) + body
        return b"\x8f" + self.stuff(plain + le(crc16(plain), 2))

    def read_frame(self):
        """(identifier, body, crc good) of the next frame, skipping bytes before the marker."""
        while self.s.read(1) != b"\x8f":
            pass
        decoded = bytearray()

        def take():
            b = self.s.read(1)[0]
            if b == 0x9F:
                e = self.s.read(1)[0]
                assert e in (0x81, 0x83), hex(e)
                return 0x8F if e == 0x81 else 0x9F
            assert b != 0x8F
            return b

        while len(decoded) < 2:
            decoded.append(take())
        n = int.from_bytes(decoded[:2], "little")
        while len(decoded) < 2 + n + 2:
            decoded.append(take())
        good = int.from_bytes(decoded[2 + n:], "little") == crc16(bytes(decoded[:2 + n]))
        if n == 0:
            return None, b"", good
        return int.from_bytes(decoded[2:4], "little"), bytes(decoded[4:2 + n]), good

    def sync(self):
        self.s.send(b"\x8f\x00\x00\x0f\x1d")
        ident, body, good = self.read_frame()
        assert good and body == b""
        self.next_id = (ident + 1) & 0xFFFF
        return ident

    def command(self, body, ident=None):
        ident = self.next_id if ident is None else ident
        self.s.send(self.packet(body, ident))
        got, answer, good = self.read_frame()
        assert good and got == ident, (got, ident)
        self.next_id = (ident + 1) & 0xFFFF
        return answer


class Emulator:
    def __init__(self, *args, transport="tcp"):
        self.tmp = tempfile.mkdtemp(prefix="oxemu-test-")
        self.log = os.path.join(self.tmp, "frames.log")
        self.record = os.path.join(self.tmp, "commands.txt")
        self.proc = subprocess.Popen(
            [EMULATOR, "--transport", transport, "--log", self.log, "--record", self.record, *args],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.control_port = self.port = self.pty = None
        deadline = time.monotonic() + SAFETY
        while self.port is None and self.pty is None:
            if time.monotonic() > deadline:
                raise TimeoutError("the emulator did not start")
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("the emulator stopped: " + self.proc.stderr.read())
            word, value = line.split()
            if word == "CONTROL":
                self.control_port = int(value)
            elif word == "LISTENING":
                self.port = int(value)
            elif word == "PTY":
                self.pty = value
        self.control = ControlClient(self.control_port, SAFETY)

    def state(self):
        out = {}
        for line in self.control("state"):
            k, _, v = line.partition("=")
            out.setdefault(k, v) if k not in ("event",) else out.setdefault("events", []).append(v)
        return out

    def connect(self):
        sock = socket.create_connection(("127.0.0.1", self.port), timeout=SAFETY)
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        return Stream(sock)

    def stop(self):
        try:
            self.control("quit")
        except (OSError, ControlError):
            pass
        try:
            self.proc.wait(timeout=SAFETY)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.control.close()
        self.proc.stdout.close()
        self.proc.stderr.close()
        shutil.rmtree(self.tmp, ignore_errors=True)


class EmulatorCase(unittest.TestCase):
    ARGS = ()

    def setUp(self):
        self.emu = Emulator(*self.ARGS)
        self.streams = []

    def tearDown(self):
        for s in self.streams:
            s.sock.close()
        self.emu.stop()

    def v1(self):
        s = self.emu.connect()
        self.streams.append(s)
        return V1(s)

    def v2(self):
        s = self.emu.connect()
        self.streams.append(s)
        c = V2(s)
        c.sync()
        return c

    def ok(self, client, code, password=OPERATOR, args=b""):
        err, fields = header(client.command(cmd(code, password, args)), code)
        self.assertEqual(err, 0, "command %X refused with %02X" % (code, err))
        return fields

    def refused(self, client, code, password=OPERATOR, args=b""):
        err, fields = header(client.command(cmd(code, password, args)), code)
        self.assertEqual(fields, b"")
        return err

    def sell(self, client, price=10000, qty=1_000_000, name="Борщ".encode("cp1251"), op=1, tax=0x08):
        args = bytes([op]) + le(qty, 6) + le(price, 5) + b"\xff" * 5 + b"\xff" * 5 + bytes([tax, 1, 4, 1]) + name
        return self.ok(client, 0xFF46, args=args)

    @staticmethod
    def close_args(cash=0, card=0, text=b"", extra=b""):
        sums = [cash, card] + [0] * 14
        return b"".join(le(s, 5) for s in sums) + b"\x00" + le(0, 5) * 6 + b"\x00" + text + extra

    def close_receipt(self, client, cash=0, card=0, text=b"", extra=b""):
        return client.command(cmd(0xFF45, OPERATOR, self.close_args(cash, card, text, extra)))


class FramingV1Test(EmulatorCase):
    def test_idle_check_and_short_status(self):
        c = self.v1()
        c.s.send(bytes([ENQ]))
        self.assertEqual(c.s.read(1), bytes([NAK]))
        fields = self.ok(c, 0x10)
        self.assertEqual(len(fields), 15)      # 17-byte answer with the last-print byte
        self.assertEqual(fields[0], OPERATOR)  # operator that is working
        self.assertEqual(fields[3] & 0x0F, 4)  # shift closed
        c.s.send(bytes([ENQ]))
        self.assertEqual(c.s.read(1), bytes([NAK]), "an acknowledged answer is not offered again")

    def test_unacknowledged_answer_is_offered_on_enq(self):
        c = self.v1()
        first = c.command(cmd(0x10, OPERATOR), ack=False)
        c.s.send(bytes([ENQ]))
        self.assertEqual(c.s.read(1), bytes([ACK]))
        again, good = c.read_frame()
        self.assertTrue(good)
        self.assertEqual(again, first)
        c.s.send(bytes([ACK, ENQ]))
        self.assertEqual(c.s.read(1), bytes([NAK]))

    def test_bad_lrc_gets_nak_and_runs_nothing(self):
        c = self.v1()
        frame = bytearray(V1.frame(cmd(0x10, OPERATOR)))
        frame[-1] ^= 0xFF
        c.s.send(bytes(frame))
        self.assertEqual(c.s.read(1), bytes([NAK]))
        self.assertEqual(self.emu.control("commands"), [])

    def test_request_frame_layout(self):
        self.assertEqual(V1.frame(cmd(0xFC)), bytes.fromhex("0201FCFD"))
        c = self.v1()
        err, fields = header(c.command(cmd(0xFC)), 0xFC)
        self.assertEqual(err, 0)
        self.assertEqual(fields[:6], bytes([0, 0, 1, 14, 0, 0]))
        self.assertEqual(fields[6:].decode("cp1251"), "ЭМУЛЯТОР-Ф")

    def test_plain_transfer_switch(self):
        c = self.v1()
        err, _ = header(c.command(bytes.fromhex("FE0500000000")), 0xFE)
        self.assertEqual(err, 0)
        c.plain = True
        self.assertEqual(cmd(0xFC), b"\xfc")
        answer = c.command(cmd(0x10, OPERATOR))
        self.assertEqual(answer[:2], b"\x10\x00")
        self.assertTrue(c.s.silent(), "no acknowledgement in plain transfer")
        # A new connection starts in the standard framing again.
        d = self.v1()
        d.s.send(bytes([ENQ]))
        self.assertEqual(d.s.read(1), bytes([NAK]))

    def test_oversized_frame_parts_are_dropped_after_silence(self):
        emu = Emulator("--byte-timeout-ms", "30")
        try:
            s = emu.connect()
            s.send(bytes([STX, 5, 0x10]))  # a frame that never completes
            deadline = time.monotonic() + SAFETY
            while True:
                with open(emu.log) as f:
                    if "incomplete frame dropped" in f.read():
                        break
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.02)
            c = V1(s)
            self.assertEqual(header(c.command(cmd(0x10, OPERATOR)), 0x10)[0], 0)
            s.sock.close()
        finally:
            emu.stop()


class PlainStartTest(EmulatorCase):
    ARGS = ("--plain-transfer",)

    def test_connection_starts_in_plain_transfer(self):
        s = self.emu.connect()
        self.streams.append(s)
        c = V1(s, plain=True)
        self.assertEqual(header(c.command(cmd(0x11, OPERATOR)), 0x11)[0], 0)


class FramingV2Test(EmulatorCase):
    def test_crc_and_stuffing_of_the_client(self):
        self.assertEqual(crc16(b"123456789"), 0x29B1)
        self.assertEqual(crc16(b"\x00\x00"), 0x1D0F)
        self.assertEqual(V2(None).packet(b"\xfc", 1), bytes.fromhex("8F03000100FC7DE6"))
        self.assertEqual(V2.stuff(b"\x8f\x9f"), bytes.fromhex("9F819F83"))

    def test_sync_answer_and_identifiers(self):
        c = self.v2()
        self.assertEqual(c.next_id, 1)
        self.ok(c, 0x10)
        self.ok(c, 0x10)
        self.assertEqual(c.sync(), 2, "the sync answer carries the last identifier run")

    def test_stuffed_bytes_both_ways(self):
        c = self.v2()
        self.ok(c, 0xE0)
        self.ok(c, 0x50, args=le(0x9F8F, 5))  # cash in: the sum holds 8F and 9F
        fields = self.ok(c, 0x1A, args=b"\xf1")
        self.assertEqual(int.from_bytes(fields[1:7], "little"), 0x9F8F)
        with open(self.emu.log) as f:
            self.assertIn("8F 9F 00 00 00", f.read(), "the log shows frames unstuffed")

    def test_repeated_packet_is_answered_without_running_again(self):
        c = self.v2()
        self.ok(c, 0xE0)
        body = cmd(0x50, OPERATOR, le(1000, 5))
        first = c.command(body, ident=7)
        again = c.command(body, ident=7)
        self.assertEqual(first, again)
        self.assertEqual(self.emu.state()["cash"], "1000")
        self.assertEqual(len([l for l in self.emu.control("commands") if " 50 " in l]), 1)

    def test_noise_before_a_request_and_a_bad_crc(self):
        c = self.v2()
        packet = bytearray(c.packet(cmd(0x10, OPERATOR), 1))
        packet[-1] ^= 0x55
        c.s.send(b"\x00\x11" + bytes(packet))
        self.assertTrue(c.s.silent(), "a frame with a bad CRC is not answered")
        self.assertEqual(header(c.command(cmd(0x10, OPERATOR), ident=1), 0x10)[0], 0)

    def test_long_answer(self):
        c = self.v2()
        self.ok(c, 0xE0)
        for _ in range(30):
            self.sell(c)
        self.close_receipt(c, cash=300000)
        fields = self.ok(c, 0xFF30)
        size = int.from_bytes(fields[:2], "little")
        self.assertGreater(size, 30)


class RegisterTest(EmulatorCase):
    def test_receipt_refused_without_session_then_sold(self):
        c = self.v2()
        self.assertEqual(self.refused(c, 0x8D, args=b"\x00"), 0x3D)
        self.assertEqual(self.refused(c, 0xFF46, args=b"\x01" + le(1, 6) + le(1, 5) * 3 + b"\xff" * 0 + le(0, 5) + b"\x00" * 4), 0x3D)
        self.ok(c, 0xE0)
        self.assertEqual(self.refused(c, 0xE0), 0x3C)
        self.assertEqual(self.refused(c, 0x89), 0x55)  # subtotal without a receipt
        self.sell(c, price=12345, qty=2_000_000)
        self.sell(c, price=100, qty=1_500_000)
        fields = self.ok(c, 0x89)
        self.assertEqual(fields[0], OPERATOR)
        self.assertEqual(int.from_bytes(fields[1:6], "little"), 24690 + 150)
        self.assertEqual(self.refused(c, 0x41), 0x4A)  # Z report with a receipt open
        err, _ = header(self.close_receipt(c, cash=1000), 0xFF45)
        self.assertEqual(err, 0x45)                    # payments short
        err, _ = header(self.close_receipt(c, card=30000), 0xFF45)
        self.assertEqual(err, 0x4D)                    # cashless over the total
        err, fields = header(self.close_receipt(c, cash=30000, text="Спасибо".encode("cp1251")), 0xFF45)
        self.assertEqual(err, 0)
        change, fd, sign = int.from_bytes(fields[:5], "little"), *struct.unpack("<II", fields[5:13])
        self.assertEqual(change, 30000 - 24840)
        self.assertEqual(fd, 3)  # registration 1, session opening 2, this receipt 3
        self.assertNotEqual(sign, 0)
        st = self.emu.state()
        self.assertEqual(st["cash"], str(24840))
        self.assertEqual(st["receipts_in_session"], "1")
        self.assertEqual(st["receipt"], "none")
        self.assertIn("Спасибо", self.emu.control("paper"))
        fields = self.ok(c, 0x1A, args=b"\xc1")  # cash payments of sales in the shift (121 + 72)
        self.assertEqual(int.from_bytes(fields[1:7], "little"), 24840)
        self.ok(c, 0x41)
        self.assertEqual(self.emu.state()["session"], "closed")

    def test_operation_type_must_match_the_open_receipt(self):
        c = self.v2()
        self.ok(c, 0xE0)
        self.ok(c, 0x8D, args=b"\x00")
        err, _ = header(c.command(cmd(0xFF46, OPERATOR, b"\x03" + le(1_000_000, 6) + le(5, 5) + b"\xff" * 10 + b"\x00\x01\x04\x01")), 0xFF46)
        self.assertEqual(err, 0x49)
        self.ok(c, 0x88)
        self.assertEqual(self.refused(c, 0x88), 0x55)

    def test_correction_receipt(self):
        c = self.v2()
        self.ok(c, 0xE0)
        self.assertEqual(self.refused(c, 0x8D, args=b"\x84"), 0x33)  # no type 4, correction or not
        self.ok(c, 0x8D, args=b"\x80")                               # a correction of a sale
        self.assertEqual(self.emu.state()["receipt"], "0")
        self.sell(c, price=500)
        err, _ = header(self.close_receipt(c, cash=500), 0xFF45)
        self.assertEqual(err, 0)
        self.assertTrue(self.emu.state()["events"][-1].startswith("correction receipt"))
        self.assertIn("КОРРЕКЦИЯ ПРИХОД", self.emu.control("paper"))

    def test_cash_in_and_out(self):
        c = self.v2()
        self.assertEqual(self.refused(c, 0x50, args=le(100, 5)), 0x3D)
        self.ok(c, 0xE0)
        fields = self.ok(c, 0x50, args=le(10000, 5))
        self.assertEqual(fields[0], OPERATOR)
        document = int.from_bytes(fields[1:3], "little")
        self.assertEqual(self.refused(c, 0x51, args=le(10001, 5)), 0x46)
        fields = self.ok(c, 0x51, args=le(4000, 5))
        self.assertEqual(int.from_bytes(fields[1:3], "little"), document + 1)
        self.assertEqual(self.emu.state()["cash"], "6000")

    def test_refusals(self):
        c = self.v2()
        cases = [
            (cmd(0x10, 12345678), 0x10, 0x4F),                   # unknown password
            (cmd(0x1F, OPERATOR, b"\x01\x01\x00\x01"), 0x1F, 0x4F),  # tables take the administrator's
            (cmd(0x10, OPERATOR, b"\x00"), 0x10, 0x33),          # bytes left over
            (cmd(0x8D, OPERATOR), 0x8D, 0x33),                   # argument missing
            (cmd(0x77, OPERATOR), 0x77, 0x37),                   # unknown command
            (cmd(0xFF99, OPERATOR), 0xFF99, 0x37),
            (cmd(0xF7, None, b"\x02"), 0xF7, 0x33),
            (cmd(0xFE, None, b"\x04\x00\x00\x00\x00"), 0xFE, 0x33),
        ]
        for body, code, expected in cases:
            err, fields = header(c.command(body), code)
            self.assertEqual((err, fields), (expected, b""), body.hex())
        text = c.command(cmd(0x6B, None, b"\x4f"))
        self.assertEqual(text[1], 0)
        self.assertEqual(text[2:].decode("cp1251"), "Неверный пароль")
        last = c.command(cmd(0x6B))
        self.assertEqual(last[2:].decode("cp1251"), "Некорректные параметры в команде", "text of the last error")
        records = self.emu.control("commands")
        self.assertIn("pw=bad", records[0])
        self.assertNotIn("4E61BC00", " ".join(records), "passwords never appear in the record")

    def test_long_status_and_model_parameters(self):
        c = self.v2()
        f = self.ok(c, 0x11)
        self.assertEqual(len(f) + 2, 52)
        self.assertEqual(f[1:3], b"A4")
        serial = int.from_bytes(f[30:34], "little") + (int.from_bytes(f[48:50], "little") << 32)
        self.assertEqual(serial, 1234567890123)
        self.assertEqual(int.from_bytes(f[40:46], "little"), 7700000000)
        p = header(c.command(cmd(0xF7, None, b"\x01")), 0xF7)[1]
        flags = int.from_bytes(p[:8], "little")
        self.assertTrue(flags >> 23 & 1 and flags >> 36 & 1 and flags >> 44 & 1)
        self.assertEqual(int.from_bytes(p[19:23], "little"), ADMIN)
        self.assertEqual(int.from_bytes(p[25:27], "little"), 255)
        self.assertEqual(list(p[31:36]), [18, 19, 0, 17, 17])
        fonts = self.ok(c, 0x26, args=b"\x01")
        self.assertEqual(fonts[4], 2)
        self.assertEqual(self.refused(c, 0x26, args=b"\x03"), 0x33)
        printer = self.ok(c, 0xD1)
        self.assertEqual(printer[9] & 1, 1)
        with open(self.emu.log) as f:
            log = f.read()
        self.assertIn("11 ** ** ** **", log, "passwords are masked in the frame log")
        self.assertNotIn("1E 00 00 00", log)


class FiscalMemoryTest(EmulatorCase):
    """The fiscal documents the register made ("documents"), its power going
    ("reboot") and a restart at the close of the next receipt ("fault reboot")."""

    def documents(self):
        return read_documents(self, self.emu.control)

    def receipt(self, c, opening=b"\x00", op=1, close=True):
        """A receipt of one 100.00 item paid by card; the close's (fiscal document number, sign)."""
        self.ok(c, 0x8D, args=opening)
        self.sell(c, op=op)
        if not close:
            return None
        err, fields = header(self.close_receipt(c, card=10000), 0xFF45)
        self.assertEqual(err, 0)
        return struct.unpack("<II", fields[5:13])

    def test_documents_list_what_the_storage_made(self):
        c = self.v2()
        self.assertEqual([], self.documents())  # the registration (document 1) is not the run's
        self.ok(c, 0xE0)
        closes = [self.receipt(c, bytes([opening]), op) for opening, op in ((0, 1), (2, 2), (0x80, 1), (0x82, 2), (1, 3))]
        self.ok(c, 0x50, args=le(700, 5))      # cash in: no fiscal document
        self.ok(c, 0x8D, args=b"\x00")
        self.sell(c)
        self.ok(c, 0x88)                       # cancelled: none either
        self.ok(c, 0x41)
        self.ok(c, 0xE0)
        self.receipt(c)
        docs = self.documents()
        self.assertEqual([("openShift", 0, 1, 0), ("sell", 10000, 1, 1), ("sellReturn", 10000, 1, 2),
                          ("sellCorrection", 10000, 1, 3), ("sellReturnCorrection", 10000, 1, 4), ("other", 10000, 1, 5),
                          ("closeShift", 0, 1, 0), ("openShift", 0, 2, 0), ("sell", 10000, 2, 1)], day_of(docs))
        self.assertEqual([(d["number"], d["sign"]) for d in docs[1:6]], [(n, str(sign)) for n, sign in closes])
        self.assertEqual(int.from_bytes(self.ok(c, 0xFF01)[26:30], "little"), docs[-1]["number"])

    def test_an_open_receipt_outlives_its_connection(self):
        """A receipt left open when the host's connection goes (the host closes
        it, or the register drops it) is open for the next connection: the long
        status says mode 8, a new receipt is refused with 0x4A, until the
        receipt is cancelled; cancelling makes no document."""
        for ending in ("host", "register"):
            with self.subTest(ending=ending):
                c = self.v2()
                if self.emu.state()["session"] == "closed":
                    self.ok(c, 0xE0)
                self.receipt(c, close=False)
                if ending == "host":
                    c.s.sock.close()
                else:
                    self.emu.control("disconnect")
                d = self.v2()
                self.assertEqual(self.ok(d, 0x11)[13], 8)   # mode 8, a sale
                self.assertEqual(self.refused(d, 0x8D, args=b"\x00"), 0x4A)
                self.assertEqual(self.emu.state()["receipt"], "0")
                self.ok(d, 0x88)
                self.assertEqual(self.ok(d, 0x11)[13], 2)   # session open, no receipt
                self.assertEqual(self.refused(d, 0x88), 0x55)
                self.assertEqual(["openShift"], [doc["type"] for doc in self.documents()])

    def test_reboot_drops_the_connections_and_the_open_receipt(self):
        c = self.v2()
        self.ok(c, 0xE0)
        self.receipt(c, close=False)
        self.assertEqual(self.emu.state()["receipt"], "0")
        self.emu.control("reboot")
        with self.assertRaises((ConnectionError, TimeoutError)):
            c.s.read(1)
        st = self.emu.state()
        self.assertEqual((st["receipt"], st["session"]), ("none", "open"))
        self.assertEqual(["openShift"], [d["type"] for d in self.documents()])
        self.receipt(self.v2())
        self.assertEqual(["openShift", "sell"], [d["type"] for d in self.documents()])

    def test_reboot_fault_at_the_receipt_close(self):
        """before-close: no document, the receipt lost; after-close: the document
        made, its answer lost; the connection drops either way, on both framings.
        Without "once" every close until clear-faults."""
        cases = [("before-close", 0, "v2", True), ("after-close", 1, "v2", True), ("after-close", 1, "v1", True),
                 ("before-close", 0, "v2", False)]
        self.ok(self.v2(), 0xE0)
        for moment, made, framing, once in cases:
            with self.subTest(moment=moment, framing=framing, once=once):
                before = len(self.documents())
                self.emu.control("fault reboot %s%s" % (moment, " once" if once else ""))
                for _ in range(1 if once else 2):
                    c = self.v2() if framing == "v2" else self.v1()
                    self.receipt(c, close=False)
                    close = cmd(0xFF45, OPERATOR, self.close_args(card=10000))
                    c.s.send(c.packet(close, c.next_id) if framing == "v2" else c.frame(close))
                    with self.assertRaises((ConnectionError, TimeoutError)):
                        while True:  # framing 1 may have acknowledged the request before the power went
                            self.assertIn(c.s.read(1), (bytes([ACK]), b"\xff"))
                    self.assertEqual(self.emu.state()["receipt"], "none")
                self.assertEqual(before + made * (1 if once else 2), len(self.documents()))
                if not once:
                    self.emu.control("clear-faults")
                self.receipt(self.v2())
        for bad in ("fault reboot", "fault reboot later", "fault reboot after-close twice"):
            with self.subTest(bad=bad):
                with self.assertRaises(ControlError):
                    self.emu.control(bad)


class FirmwareDateTest(EmulatorCase):
    ARGS = ("--fw-date", "255.0.7")

    def test_long_status_carries_the_date_as_given(self):
        c = self.v1()
        f = self.ok(c, 0x11)
        self.assertEqual(f[3:5], le(12345, 2))       # firmware build just before it
        self.assertEqual(f[5:8], bytes([255, 0, 7]))  # day, month, year: no calendar check


class QuietTest(EmulatorCase):
    ARGS = ("--quiet",)

    def test_no_command_record(self):
        c = self.v2()
        self.ok(c, 0x10)
        self.assertEqual(self.emu.control("commands"), [])
        self.assertEqual(open(self.emu.record).read(), "")


class NoModelParamsTest(EmulatorCase):
    ARGS = ("--no-model-params", "--ffd", "1.05", "--session", "open", "--print-polls", "2")

    def test_switches(self):
        c = self.v1()
        err, _ = header(c.command(cmd(0xF7, None, b"\x01")), 0xF7)
        self.assertEqual(err, 0x37)
        results = self.ok(c, 0xFF09)
        self.assertEqual(len(results), 48)
        self.assertEqual(self.ok(c, 0x10)[3] & 0x0F, 2)
        self.ok(c, 0x29, args=b"\x02\x03")
        subs = [self.ok(c, 0x10)[4] for _ in range(3)]
        self.assertEqual(subs, [5, 5, 0])


class TablesTest(EmulatorCase):
    def test_structure_read_write(self):
        c = self.v2()
        f = self.ok(c, 0x2D, ADMIN, b"\x13")
        self.assertEqual(f[:40].rstrip(b"\0").decode("cp1251"), "Параметры ОФД")
        self.assertEqual(int.from_bytes(f[40:42], "little"), 1)
        self.assertEqual(f[42], 8)
        port = self.ok(c, 0x2E, ADMIN, b"\x13\x02")
        self.assertEqual((port[40], port[41]), (0, 2))
        self.assertEqual(int.from_bytes(port[44:46], "little"), 65535)
        host = self.ok(c, 0x2E, ADMIN, b"\x13\x01")
        self.assertEqual((host[40], host[41], len(host)), (1, 64, 42))
        self.assertEqual(self.ok(c, 0x1F, ADMIN, b"\x13\x01\x00\x01").rstrip(b"\0"), b"127.0.0.1")
        self.ok(c, 0x1E, ADMIN, b"\x13\x01\x00\x02" + le(9999, 2))
        self.assertEqual(self.ok(c, 0x1F, ADMIN, b"\x13\x01\x00\x02"), le(9999, 2))
        self.assertEqual(self.emu.control("table 19 1 2"), ["9999"])
        self.ok(c, 0x1E, ADMIN, b"\x13\x01\x00\x01" + b"localhost".ljust(64, b"\0"))
        cases = [
            (b"\x63\x01\x00\x01", 0x5D),                        # no table 99
            (b"\x13\x02\x00\x01" + b"x", 0x33),                 # row 2 of a one-row table
            (b"\x13\x01\x00\x02" + le(1, 1), 0x33),             # number of the wrong width
            (b"\x12\x01\x00\x04" + b"1", 0x7A),                 # storage number is read-only
            (b"\x13\x01\x00\x01" + b"x" * 65, 0x33),            # text longer than its field
        ]
        for args, expected in cases:
            self.assertEqual(self.refused(c, 0x1E, ADMIN, args), expected, args.hex())
        self.assertEqual(self.refused(c, 0x2D, ADMIN, b"\x63"), 0x5D)
        self.assertEqual(self.refused(c, 0x2E, ADMIN, b"\x13\x09"), 0x33)

    def test_password_change_and_masking(self):
        c = self.v2()
        self.ok(c, 0x1E, ADMIN, b"\x02\x01\x00\x01" + le(4321, 4))
        self.assertEqual(self.refused(c, 0x10, OPERATOR), 0x4F)
        self.assertEqual(self.ok(c, 0x10, 4321)[0], 1)
        records = " ".join(self.emu.control("commands"))
        self.assertNotIn("E1100000", records)
        self.assertIn("********", records)


class FiscalStorageTest(EmulatorCase):
    def test_status_and_information(self):
        c = self.v2()
        s = self.ok(c, 0xFF01)
        self.assertEqual(s[0], 3)
        self.assertEqual(s[3], 0)
        self.assertEqual(s[10:26], b"9999078900012345")
        self.assertEqual(int.from_bytes(s[26:30], "little"), 1)
        self.assertEqual(len(self.ok(c, 0xFF03)), 5)
        v = self.ok(c, 0xFF04)
        self.assertEqual(len(v), 17)
        r = self.ok(c, 0xFF09)
        self.assertEqual(len(r), 64)
        self.assertEqual(r[5:17].decode(), "7700000000  ")
        self.assertEqual(r[40:52].decode(), "7704358518  ")
        self.assertEqual(self.ok(c, 0xFF0E, args=b"\x01" + le(1189, 2)), le(1189, 2) + le(1, 2) + b"\x04")
        self.assertEqual(self.ok(c, 0xFF0E, args=b"\x01" + le(1290, 2)), le(1290, 2) + le(4, 2) + le(0, 4))
        tag = self.ok(c, 0xFF0E, args=b"\x01" + le(1018, 2))
        self.assertEqual(tag, le(1018, 2) + le(12, 2) + b"7700000000  ")
        self.assertEqual(self.refused(c, 0xFF0E, args=b"\x01" + le(1999, 2)), 0x08)
        self.assertEqual(self.ok(c, 0xFF74).decode("cp866"), "ФН-1.2 эмулятор")
        self.assertEqual(self.ok(c, 0xFF40), b"\x00\x00\x00\x00\x00")

    def test_session_with_tags_and_receipt_tags(self):
        c = self.v2()
        tlv = le(1021, 2) + le(6, 2) + "Иванов".encode("cp866")
        self.assertEqual(self.refused(c, 0xFF0C, args=tlv), 0x02)  # no open document
        self.ok(c, 0xFF41)
        self.assertEqual(self.ok(c, 0xFF01)[1], 0x02)
        self.ok(c, 0xFF0C, args=tlv)
        self.assertEqual(self.refused(c, 0xFF0C, args=tlv[:-1]), 0x33)  # broken TLV
        self.ok(c, 0xE0)
        self.assertEqual(self.ok(c, 0xFF40)[:3], b"\x01\x01\x00")
        self.assertEqual(self.refused(c, 0xFF4D, args=tlv), 0x02)       # no open receipt
        self.sell(c)
        self.ok(c, 0xFF4D, args=le(1197, 2) + le(2, 2) + "шт".encode("cp866"))  # waits for the next item
        self.ok(c, 0xFF0C, args=le(1008, 2) + le(5, 2) + b"a@b.c")
        self.ok(c, 0xDD, args=b"\x01\x00" + tlv)
        self.assertEqual(self.emu.state()["upload1"], tlv.hex().upper())
        self.ok(c, 0xFF64)
        st = self.emu.state()
        self.assertIn("tlvs:0", st["item1"])
        self.assertEqual(st["pending_item_tlvs"], "1")
        self.assertEqual(len(st["receipt_tlvs"].split(",")), 2)
        self.assertEqual(header(self.close_receipt(c, cash=10000), 0xFF45)[0], 0)
        self.assertEqual(self.emu.state()["pending_item_tlvs"], "0")  # dropped with the receipt
        self.ok(c, 0xFF42)
        self.assertEqual(self.ok(c, 0xFF01)[1], 0x08)
        self.ok(c, 0x41)

    def test_item_tags_land_on_their_item(self):
        default = sum(1 << b for b in (1, 3, 4, 6, 13, 15, 22, 23, 24, 25, 26, 36, 37, 42, 43, 44, 45, 46))
        unit = le(2108, 2) + le(1, 2) + b"\x0c"
        # (model flags, steps: "T" one FF4D, "I" an item FF46, "C" cancel; expected item tags, pending)
        cases = [
            (default, "T I TT I", [1, 2], 0),            # bit 23 set: tags go before their item
            (default & ~(1 << 23), "I T I TT", [1, 2], 0),  # bit 23 clear: tags follow their item
            (default & ~(1 << 23), "T I T", [2], 0),      # a receipt without an item keeps them
            (default, "I T", [0], 1),                     # waiting for an item that never came
            (default, "T C", [], 0),                      # dropped with the cancelled receipt
        ]
        for flags, steps, expected, pending in cases:
            with self.subTest(flags=hex(flags), steps=steps):
                emu = Emulator("--flags", "%X" % flags)
                try:
                    s = emu.connect()
                    c = V2(s)
                    c.sync()
                    self.ok(c, 0xE0)
                    self.ok(c, 0x8D, args=b"\x00")
                    for step in steps.replace(" ", ""):
                        if step == "T":
                            self.ok(c, 0xFF4D, args=unit)
                        elif step == "I":
                            self.sell(c)
                        else:
                            self.ok(c, 0x88)
                    st = emu.state()
                    self.assertEqual([int(st["item%d" % (n + 1)].split("tlvs:")[1].split()[0])
                                      for n in range(int(st["items"]))], expected)
                    self.assertEqual(st["pending_item_tlvs"], str(pending))
                    s.sock.close()
                finally:
                    emu.stop()

    def test_exchange_buffer_round_trip(self):
        c = self.v2()
        self.assertEqual(self.ok(c, 0xFF30)[:2], b"\x00\x00")
        self.ok(c, 0xE0)
        self.sell(c)
        self.close_receipt(c, cash=10000)
        data = self.ok(c, 0xFF30)
        size, block = int.from_bytes(data[:2], "little"), data[2]
        self.assertEqual(block, 128)
        message = b""
        for offset in range(0, size, block):
            n = min(block, size - offset)
            message += self.ok(c, 0xFF31, args=le(offset, 2) + bytes([n]))
        self.assertEqual(len(message), size)
        self.assertEqual(message[:4], bytes.fromhex("2A08410A"))
        self.assertEqual(int.from_bytes(message[24:26], "little") + 30, size)
        self.assertEqual(self.refused(c, 0xFF31, args=le(size, 2) + b"\x01"), 0x33)
        answer = message[:24] + le(3, 2) + b"\0" * 4 + b"ack"
        self.assertEqual(self.ok(c, 0xFF32, args=le(len(answer), 2)), bytes([128]))
        self.ok(c, 0xFF33, args=le(0, 2) + bytes([len(answer)]) + answer)
        lines = self.emu.control("ofd")
        self.assertIn("pending=0", lines)
        self.assertIn("delivered=2", lines)
        self.assertIn("answer=" + answer.hex().upper(), lines)
        self.assertEqual(self.ok(c, 0xFF30)[:2], b"\x00\x00")
        self.emu.control("set ofd-pending 1")
        self.ok(c, 0xFF32, args=le(31, 2))
        err, _ = header(c.command(cmd(0xFF33, OPERATOR, le(0, 2) + bytes([31]) + b"\0" * 31)), 0xFF33)
        self.assertEqual(err, 0x20, "an answer whose header disagrees with its length is refused")
        self.assertIn("pending=1", self.emu.control("ofd"))


class MarkingTest(EmulatorCase):
    CODE = b"010460043993125621JgXJ5.T\x1d8005112000"

    def test_check_accept_bind(self):
        c = self.v2()
        args = bytes([1, 0, len(self.CODE), 0]) + self.CODE
        self.assertEqual(self.ok(c, 0xFF61, args=args), bytes([3, 0, 5, 0]))
        self.ok(c, 0xFF69, args=b"\x01")
        self.assertEqual(self.refused(c, 0xFF69, args=b"\x01"), 0x02)
        self.emu.control("set mark-answer 15 0 5 3 0 7 A1B2")
        self.assertEqual(self.ok(c, 0xFF61, args=args), bytes([15, 0, 5, 3, 0, 7, 0xA1, 0xB2]))
        self.emu.control("set mark-answer 15 0 5 3 32 7 A1B2")
        self.assertEqual(self.ok(c, 0xFF61, args=args), bytes([15, 0, 5, 3, 32, 7]))
        self.emu.control("set mark-answer 15 0 5 3 1 7 A1B2")
        self.assertEqual(self.ok(c, 0xFF61, args=args), bytes([15, 0, 5, 3, 1]))
        self.assertEqual(self.refused(c, 0xFF61, args=bytes([0, 0, len(self.CODE), 0]) + self.CODE), 0x33)
        bind = bytes([len(self.CODE)]) + self.CODE
        self.assertEqual(self.refused(c, 0xFF67, args=bind), 0x02)  # no item to bind to
        self.ok(c, 0xE0)
        self.sell(c)
        self.assertEqual(self.ok(c, 0xFF67, args=bind + b"\xff\x00\x00\x00"), b"\x00\x05\x00")
        self.emu.control("set assign-answer 0x444D 2 1 2 3 2 0 9")
        self.assertEqual(self.ok(c, 0xFF67, args=bind), bytes([0x44, 0x4D, 2, 1, 2, 3, 2, 0, 9]))
        self.assertEqual(self.refused(c, 0xFF67, args=bind + b"\x00"), 0x33)
        self.ok(c, 0xFF69, args=b"\x00")
        events = self.emu.state()["events"]
        self.assertTrue(any(e.startswith("accepted 0104600439931256") for e in events))
        self.assertTrue(any(e.endswith("mco-su") for e in events))
        self.assertTrue(any(e.startswith("declined") for e in events))


class PrintingTest(EmulatorCase):
    def test_lines_barcodes_graphics_and_paper(self):
        c = self.v2()
        self.assertEqual(self.refused(c, 0x2F, args=b"\x02\x01ABC"), 0x33)  # shorter than 40 bytes
        self.ok(c, 0x2F, args=b"\x02\x01" + "Суп дня".encode("cp1251").ljust(40, b"\0"))
        self.ok(c, 0xC2, args=le(460123456789, 5))
        self.assertEqual(self.refused(c, 0xDE, args=b"\x00" + le(10, 2) + b"\x00" + b"\x00" * 5 + b"\x01"), 0x33)
        self.ok(c, 0xDD, args=b"\x00\x00" + b"QRDATA1234")
        f = self.ok(c, 0xDE, args=b"\x43" + le(10, 2) + b"\x00" + bytes([1, 2, 3, 4, 5]) + b"\x01")
        self.assertEqual(f[1:6], bytes([1, 2, 3, 4, 5]))
        self.assertEqual(self.refused(c, 0xDD, args=b"\x00\x80x"), 0x33)
        self.assertEqual(self.refused(c, 0xDD, args=b"\x00\x00" + b"x" * 65), 0x33)
        self.ok(c, 0x4E, args=b"\x02" + le(0, 2) + le(2, 2) + b"\x00" + b"\xff" * 4)
        self.assertEqual(self.refused(c, 0x4E, args=b"\x02" + le(0, 2) + le(2, 2) + b"\x00" + b"\xff" * 3), 0x33)
        self.ok(c, 0x4D, args=le(0, 2) + le(1, 2) + b"\x01\x01\x02")
        self.assertEqual(self.refused(c, 0x4D, args=le(0, 2) + le(5, 2) + b"\x01\x01\x02"), 0x33)
        self.ok(c, 0x4D, args=le(0, 2) + le(1, 2) + b"\x00\x00\x02")                        # scale 0: unscaled
        self.assertEqual(self.refused(c, 0x4D, args=le(0, 2) + le(1, 2) + b"\x01\x07\x02"), 0x33)
        self.ok(c, 0x53, args=b"\x00")
        paper = self.emu.control("paper")
        self.assertEqual(paper[0], "Суп дня")
        self.assertIn("[barcode 460123456789]", paper)
        self.assertTrue(any("QRDATA1234" in line and "delayed" in line for line in paper))

        self.emu.control("set paper out")
        self.assertEqual(self.ok(c, 0x10)[4], 1)
        self.assertEqual(self.refused(c, 0x29, args=b"\x02\x01"), 0x6B)
        self.assertEqual(self.ok(c, 0x10)[4], 2)
        self.emu.control("set paper in")
        self.assertEqual(self.ok(c, 0x10)[4], 3)
        self.assertEqual(self.refused(c, 0x29, args=b"\x02\x01"), 0x58)
        self.ok(c, 0xB0)
        self.assertEqual(self.ok(c, 0x10)[4], 0)
        self.ok(c, 0x29, args=b"\x02\x01")


class FaultsTest(EmulatorCase):
    def test_answer_faults_v2(self):
        c = self.v2()
        body = cmd(0x10, OPERATOR)

        def send_read(ident):
            c.s.send(c.packet(body, ident))
            return c.read_frame()

        self.emu.control("fault corrupt")
        ident, answer, good = send_read(1)
        self.assertFalse(good)
        ident, answer, good = send_read(1)  # asked again: the same answer, not run twice
        self.assertTrue(good)
        self.emu.control("fault stale-id")
        self.assertEqual(send_read(2)[0], 1)
        self.assertEqual(send_read(2)[0], 2)
        self.emu.control("fault drop-answer")
        c.s.send(c.packet(body, 3))
        self.assertTrue(c.s.silent())
        self.assertEqual(send_read(3)[0], 3)
        self.emu.control("fault split ms=1")
        self.emu.control("fault noise bytes=4")
        self.emu.control("fault delay ms=20")
        ident, answer, good = send_read(4)
        self.assertTrue(good and answer[:2] == b"\x10\x00")
        self.emu.control("fault truncate bytes=3")
        ident, answer, good = send_read(5)
        self.assertTrue(good)
        self.assertEqual(len(answer), 14)
        self.assertEqual(len([l for l in self.emu.control("commands") if " 10 " in l]), 5)

    def test_request_faults(self):
        c = self.v2()
        self.emu.control("fault busy 2 code=10")
        self.assertEqual(self.refused(c, 0x10), 0x50)
        self.assertEqual(self.refused(c, 0x10), 0x50)
        self.ok(c, 0x11)
        self.ok(c, 0x10)
        self.emu.control("fault error err=7E code=FF01")
        self.assertEqual(self.refused(c, 0xFF01), 0x7E)
        self.emu.control("fault drop-request")
        c.s.send(c.packet(cmd(0x10, OPERATOR), c.next_id))
        self.assertTrue(c.s.silent())
        self.ok(c, 0x10)
        self.emu.control("mute")
        c.s.send(c.packet(cmd(0x10, OPERATOR), c.next_id))
        c.s.send(b"\x8f\x00\x00\x0f\x1d")
        self.assertTrue(c.s.silent())
        self.emu.control("unmute")
        self.ok(c, 0x10)
        self.assertEqual(self.emu.control("faults"), [])
        self.emu.control("fault close")
        c.s.send(c.packet(cmd(0x10, OPERATOR), c.next_id))
        with self.assertRaises(ConnectionError):
            c.s.read(1)
        with self.assertRaises(ControlError):
            self.emu.control("fault explode")

    def test_v1_faults_and_repeat(self):
        emu = Emulator("--v1-repeat-ms", "30", "--v1-repeats", "1")
        try:
            s = emu.connect()
            c = V1(s)
            emu.control("fault nak")
            s.send(V1.frame(cmd(0x10, OPERATOR)))
            self.assertEqual(s.read(1), bytes([NAK]))
            emu.control("fault corrupt")
            s.send(V1.frame(cmd(0x10, OPERATOR)))
            self.assertEqual(s.read(1), bytes([ACK]))
            _, good = c.read_frame()
            self.assertFalse(good)
            self.assertEqual(s.read(1), bytes([ACK]), "the register repeats its answer, ACK first")
            body, good = c.read_frame()
            self.assertTrue(good and body[:2] == b"\x10\x00")
            s.send(bytes([ACK]))
            emu.control("fault noise bytes=2")
            s.send(V1.frame(cmd(0x10, OPERATOR)))
            self.assertEqual(s.read(3), bytes([0xFF, 0xFF, ACK]))
            c.read_frame()
            s.send(bytes([ACK]))
            emu.control("fault drop-answer")
            s.send(V1.frame(cmd(0x10, OPERATOR)))
            self.assertEqual(s.read(1), bytes([ACK]))
            self.assertEqual(s.read(1), bytes([ACK]), "the lost answer comes again after the repeat time")
            self.assertTrue(c.read_frame()[1])
            s.send(bytes([ACK, ENQ]))
            self.assertEqual(s.read(1), bytes([NAK]))
            s.sock.close()
        finally:
            emu.stop()


class TransportsTest(unittest.TestCase):
    def test_tls(self):
        if not shutil.which("openssl"):
            self.skipTest("openssl is not installed")
        tmp = tempfile.mkdtemp(prefix="oxemu-tls-")
        try:
            key, cert = os.path.join(tmp, "key.pem"), os.path.join(tmp, "cert.pem")
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                            "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                           check=True, capture_output=True)
            emu = Emulator("--cert", cert, "--key", key, transport="tls")
            try:
                context = ssl.create_default_context(cafile=cert)
                raw = socket.create_connection(("127.0.0.1", emu.port), timeout=SAFETY)
                sock = context.wrap_socket(raw, server_hostname="127.0.0.1")
                c = V2(Stream(sock))
                c.sync()
                self.assertEqual(header(c.command(cmd(0x10, OPERATOR)), 0x10)[0], 0)
                sock.close()
                with open(emu.log) as f:
                    self.assertIn("tls 127.0.0.1", f.read())
            finally:
                emu.stop()
        finally:
            shutil.rmtree(tmp, ignore_errors=True)

    def test_pty(self):
        emu = Emulator(transport="pty")
        try:
            fd = os.open(emu.pty, os.O_RDWR | os.O_NOCTTY)
            try:
                tty.setraw(fd)
                c = V1(Stream(fd=fd))
                c.s.send(bytes([ENQ]))
                self.assertEqual(c.s.read(1), bytes([NAK]))
                self.assertEqual(header(c.command(cmd(0x10, OPERATOR)), 0x10)[0], 0)
            finally:
                os.close(fd)
            # The host goes and comes back; the register is still there.
            fd = os.open(emu.pty, os.O_RDWR | os.O_NOCTTY)
            try:
                tty.setraw(fd)
                c = V1(Stream(fd=fd))
                self.assertEqual(header(c.command(cmd(0x11, OPERATOR)), 0x11)[0], 0)
            finally:
                os.close(fd)
        finally:
            emu.stop()

    def test_bad_switches(self):
        for args in (["--bind", "10.0.0.1"], ["--transport", "tls"], ["--port", "x"], ["--nope"],
                     ["--fw-date", "15.3"], ["--fw-date", "1.2.3.4"], ["--fw-date", "256.1.1"],
                     ["--fw-date", "1..3"], ["--fw-date", "a.b.c"], ["--fw-date"]):
            r = subprocess.run([EMULATOR, *args], capture_output=True, text=True, timeout=SAFETY)
            self.assertEqual(r.returncode, 2, args)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: selftest.py <emulator>")
    EMULATOR = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
