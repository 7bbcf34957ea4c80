#!/usr/bin/env python3
"""Self-test of the register emulator: starts the program given on
the command line and talks to it as a host would, with a framing of its own
(TCP on 127.0.0.1 and a pseudo terminal): the detection probe in both protocol
modes, channels and answer ids, acknowledgements, repeat requests, frame
numbering, the answer table, every fault switch and the frame log.
The register's state is driven through its fiscal and system commands (shifts,
receipts, payments, taxes, attributes, cash, reports, printing, scripts,
settings, storage counters and documents read in pieces, the journal image,
firmware flashing, the network tunnel) and checked through the control port's
queries, with the fault switches of the printer, the fiscal storage and the
firmware transfer.
With --protocol 2 the older link (selftest2x.py: its framing, queue packets and
packed decimals) drives the 2.x register: status, shift and reports with their
printing waits, receipts and their taxes, cash, tables, pictures, printed lines
read back, tag writes, TLV data, fiscal documents, firmware blocks and the
online update's backup and restore, barcodes, the tunnel and its fault switches.
Standard library only; no wait over 100 ms."""

import datetime
import json
import os
import random
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time
import tty
import unittest
import zlib

from selftest2x import Host2x, bcd, crc8, from_bcd, frame as frame2x

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "standin-common"))
from standintest import read_documents  # noqa: E402

BINARY = None
PROBE = bytes.fromhex("24400D002001F7407465737465FE010000C402")
FISCAL, SYSTEM, TRAPP, BOOT, LOG = 0xC3, 0xC5, 0xC2, 0xE0, 0xF5


def host_frame(frame_id, channel, payload, ask_ack=False):
    length = len(payload) + 9
    raw = bytes([0x40, length & 0xFF, length >> 8, frame_id, 0x01, channel, 0x44 if ask_ack else 0x40]) + payload
    raw += bytes([sum(raw) & 0xFF])
    out = bytearray([0x24])
    for b in raw:
        if b in (0x24, 0x26):
            out.append(0x26)
        out.append(b)
    return bytes(out)


def fields(*texts):
    return b"".join(t.encode() + b";" for t in texts)


class FrameReader:
    """Cuts the register's bytes into frames (dicts), as a host does."""

    def __init__(self, read):
        self.read = read
        self.buf = bytearray()

    def _byte(self, deadline):
        while not self.buf:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no frame")
            self.buf += self.read(left)
        return self.buf.pop(0)

    def next(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while self._byte(deadline) != 0x24:
            pass
        frame = bytearray([0x24])

        def body():
            b = self._byte(deadline)
            return self._byte(deadline) if b == 0x26 else b
        for _ in range(3):
            frame.append(body())
        length = frame[2] + 256 * frame[3]
        while len(frame) < length:
            frame.append(body())
        return {"id": frame[4], "channel": frame[5], "flags": frame[7], "payload": bytes(frame[8:-1]),
                "checksum_ok": sum(frame[1:-1]) & 0xFF == frame[-1], "raw": bytes(frame)}


class Emulator:
    def __init__(self, *args):
        self.proc = subprocess.Popen([BINARY, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = {}
        while "CONTROL" not in self.lines:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("the emulator did not start: " + self.proc.stderr.read())
            key, _, value = line.strip().partition(" ")
            self.lines[key] = value
        self.control = socket.create_connection(("127.0.0.1", int(self.lines["CONTROL"])), timeout=10)
        self.answers = self.control.makefile("r")

    def __call__(self, line):
        self.control.sendall(line.encode() + b"\n")
        return self.answers.readline().strip()

    def stop(self):
        try:
            self("shutdown")
        except OSError:
            self.proc.terminate()
        self.control.close()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()
        self.proc.stderr.close()


class Host:
    """A host on one TCP link: frame ids 32, 33, ...; answer ids 0, 1, ... per channel."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.reader = FrameReader(self._read)
        self.frame_id = 31
        self.answer_ids = {}

    def _read(self, timeout):
        self.sock.settimeout(timeout)
        try:
            data = self.sock.recv(4096)
        except socket.timeout:
            return b""
        if not data:
            raise ConnectionError("closed")
        return data

    def next_frame_id(self):
        self.frame_id = 32 if self.frame_id < 32 else (33 if self.frame_id >= 255 else self.frame_id + 1)
        return self.frame_id

    def send(self, channel, command, app_flags=0x40, ask_ack=False, frame_id=None, answer_id=None):
        if answer_id is None:
            answer_id = self.answer_ids[channel] = (self.answer_ids.get(channel, 255) + 1) % 256
        fid = self.next_frame_id() if frame_id is None else frame_id
        self.sock.sendall(host_frame(fid, channel, bytes([answer_id, app_flags]) + command, ask_ack))
        return fid, answer_id

    def query(self, channel, command, **kw):
        _, answer_id = self.send(channel, command, **kw)
        frame = self.reader.next()
        assert frame["payload"][0] == answer_id or channel == BOOT, frame
        return frame

    def close(self):
        self.sock.close()


def split_fields(data):
    out, cur, i = [], bytearray(), 0
    while i < len(data):
        if data[i] == 0x7E and i + 1 < len(data):
            cur.append(data[i + 1])
            i += 2
            continue
        if data[i] == 0x3B:
            out.append(bytes(cur))
            cur = bytearray()
        else:
            cur.append(data[i])
        i += 1
    if cur:
        out.append(bytes(cur))
    return out


OK = 0x3030


def tlv(tag, value):
    return struct.pack("<HH", tag, len(value)) + value


def escaped(*values):
    """The command form: each field escaped ('~' before '~' and ';') and ended by ';'."""
    out = b""
    for v in values:
        v = v.encode("cp866") if isinstance(v, str) else v
        out += v.replace(b"~", b"~~").replace(b";", b"~;") + b";"
    return out


class Fiscal:
    """Commands of the register's own state: fiscal("b1", "1", "0", "1") -> (result code, fields)."""

    def __init__(self, host):
        self.host = host

    def __call__(self, command, *values, channel=FISCAL):
        head = command.encode("latin1") if isinstance(command, str) else command
        frame = self.host.query(channel, head + escaped(*values))
        p = frame["payload"]
        return p[1] | p[2] << 8, split_fields(p[3:])

    def ok(self, command, *values, channel=FISCAL):
        code, fields = self(command, *values, channel=channel)
        assert code == OK, "%s answered %04X" % (command, code)
        return fields

    def open_shift(self):
        self.ok("c1", "0")
        self.ok("c2", "0")

    def item(self, name, price, quantity, total, tax, tax_sum="0", method="4", *more):
        self.ok("bA", "0")
        self.ok("bB", name, price, quantity, total, tax, tax_sum, method, *more)

    def script(self, name, data=b""):
        return self("Q2", name, data) if data else self("Q2", name)


def pty_link(test, path):
    """The emulator's pseudo terminal opened raw for a test: its descriptor and read(timeout)."""
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    test.addCleanup(os.close, fd)
    tty.setraw(fd, termios.TCSANOW)

    def read(timeout):
        r, _, _ = select.select([fd], [], [], min(timeout, 0.1))
        return os.read(fd, 4096) if r else b""
    return fd, read


def pty_host(test, path):
    """The pseudo terminal's descriptor and a frame reader."""
    fd, read = pty_link(test, path)
    return fd, FrameReader(read)


def journal_records(fiscal):
    """The last document's journal read in pieces (R1, R2 until an empty piece, R3): [(kind, record bytes)], each
    record's checksum checked."""
    fiscal.ok("R1")
    image = b""
    for _ in range(1000):
        piece = fiscal.ok("R2")[0]
        if not piece:
            break
        image += piece
    fiscal.ok("R3")
    records, at = [], 0
    while at < len(image):
        kind, length = struct.unpack("<HH", image[at:at + 4])
        record = image[at:at + length]
        assert length >= 5 and (53 + sum(record)) % 256 == 0, "record %d at %d" % (kind, at)
        records.append((kind, record))
        at += length
    return records


def fiscal_documents(testcase, emu):
    """The register's fiscal documents ("documents", whose answer is many lines up to the closing OK)."""
    def lines(command):
        emu.control.sendall(command.encode() + b"\n")
        out = []
        while True:
            line = emu.answers.readline().strip()
            if line == "OK" or line.startswith("ERR"):
                return out
            out.append(line)
    return read_documents(testcase, lines)


def control_json(emu, command):
    answer = emu(command)
    assert answer.startswith("OK "), answer
    return json.loads(answer[3:])


class EmulatorTest(unittest.TestCase):
    def start(self, *args):
        emu = Emulator(*args)
        self.addCleanup(emu.stop)
        return emu

    def folder(self):
        """A folder of the test's own, removed after it (after the emulators it started)."""
        path = tempfile.mkdtemp(prefix="rvk10-emulator-test-")
        self.addCleanup(shutil.rmtree, path, True)
        return path

    def host(self, emu):
        host = Host(int(emu.lines["LISTENING"]))
        self.addCleanup(host.close)
        return host

    def test_probe_answer_tells_the_protocols_apart(self):
        for mode, first in (("5", 0x24), ("2", 0xFE)):
            with self.subTest(mode=mode):
                emu = self.start("--protocol", mode)
                with socket.create_connection(("127.0.0.1", int(emu.lines["LISTENING"])), timeout=10) as s:
                    s.sendall(PROBE)
                    answer = s.recv(64)
                    self.assertEqual(answer[0], first)
                    if mode == "5":
                        chunks = [answer]
                        got = FrameReader(lambda t: chunks.pop(0) if chunks else s.recv(64)).next()
                        self.assertEqual((got["channel"], got["payload"], got["checksum_ok"]), (0xF7, b"test", True))
                    else:
                        while len(answer) < 6:
                            answer += s.recv(64)
                        # the abort packet of the probe is confirmed in the older framing
                        self.assertEqual(answer, bytes([0xFE, 0x01, 0x00, 0x00, 0xA2, crc8(b"\x00\xA2")]))
        self.assertEqual(crc8(b"123456789"), 0xF7)
        self.assertEqual(crc8(b"\x00\xC4"), 0x02)   # the probe's own older frame

    def test_opening_queries_answer_from_the_table(self):
        emu = self.start()
        host = self.host(emu)
        cases = [
            (FISCAL, b"22", [b"69", b"7410", b"1", b"0", b"VL-EMU-69", b"0"]),
            (FISCAL, b"21", [b"0149000000000001", b"ORBEK-69"]),
            (FISCAL, b"23" + fields("0"), [b"9999078900012345"]),
            (FISCAL, b"01", [b"0", b"2", b"0", b"0", b"0"]),
            (FISCAL, b"P1", [b"576"]),
            (TRAPP, bytes([0xA9, 0xAB]) + b"194", [b"0"]),
            (TRAPP, bytes([0xA9, 0xA9]) + b"195", [b"1024"]),
            (TRAPP, bytes([0xA9, 0xA9]) + b"194", [b"2048"]),
            (SYSTEM, b'"1' + fields("1"), [b"1.4"]),
            (SYSTEM, b'"1' + fields("8"), [bytes.fromhex("02005E100001")]),
            (SYSTEM, b'"A' + fields("0", "1024"), [b'{"ver":2}']),
            (SYSTEM, b'"A' + fields("9", "1024"), [b""]),
            (SYSTEM, b'"1' + fields("5"), [b"3700"]),
            (SYSTEM, b'"1' + fields("11"), [bytes([1, 2, 3, 4])]),
            (SYSTEM, b'"3' + fields("2"), [b"30", b"0", b"127.0.0.1", b"255.0.0.0", b"127.0.0.1", b"5555", b"127.0.0.1", b"1"]),
            (SYSTEM, b"+K", [b"EMU-FRAM", b"8192"]),
            (FISCAL, b"31", [b"0000000001012345", b"7701234567"]),
            (FISCAL, b"C3" + fields("1"), [b"65535"]),
        ]
        for channel, command, expected in cases:
            with self.subTest(channel=hex(channel), command=command):
                frame = host.query(channel, command)
                self.assertTrue(frame["checksum_ok"])
                self.assertEqual(frame["channel"], channel)
                self.assertEqual(frame["payload"][1:3], b"00")
                self.assertEqual(split_fields(frame["payload"][3:]), expected)
        status = host.query(FISCAL, b"40")  # fiscal storage status through the pass-through command
        record = split_fields(status["payload"][3:])[0]
        self.assertEqual(record[10:26], b"9999078900012345")
        self.assertEqual(int.from_bytes(record[26:30], "little"), 42)
        templates = host.query(FISCAL, b"Q3" + fields("0", "1024"))
        self.assertEqual(templates["payload"][1:3], bytes([0x81, 0x33]))   # 3381h, low byte first
        unknown = host.query(FISCAL, b"zz")
        self.assertEqual(unknown["payload"][1:3], bytes([0x33, 0x42]))     # 4233h: not supported

    def test_data_frame_ids_acknowledgements_and_no_answer(self):
        emu = self.start()
        host = self.host(emu)
        ids = [host.query(FISCAL, b"01")["id"] for _ in range(10)]
        self.assertEqual(ids, [24, 25, 26, 27, 28, 29, 30, 31, 24, 25])
        fid, answer_id = host.send(FISCAL, b"01", ask_ack=True)
        ack = host.reader.next()
        self.assertEqual((ack["flags"], ack["id"], ack["payload"]), (0x42, fid, b""))
        self.assertEqual(host.reader.next()["payload"][0], answer_id)
        host.send(FISCAL, b"01", app_flags=0x41)        # no answer wanted
        self.assertEqual(host.query(FISCAL, b"P1")["payload"][3:], b"576;")
        self.assertIn("queries=13", emu("stats"))

    def test_repeat_request_and_resent_frame_give_the_last_answer(self):
        emu = self.start()
        host = self.host(emu)
        first = host.query(FISCAL, b"P1")
        host.send(FISCAL, b"", app_flags=0x42)          # repeat request: a fresh answer id of its own
        again = host.reader.next()
        self.assertEqual(again["payload"], first["payload"])
        fid, _ = host.send(FISCAL, b"01")
        status = host.reader.next()
        host.sock.sendall(host_frame(fid, FISCAL, bytes([host.answer_ids[FISCAL], 0x40]) + b"01"))
        self.assertEqual(host.reader.next()["payload"], status["payload"])
        self.assertIn("queries=2", emu("stats"))        # the resent frame did not run the command again

    def test_frame_numbering_is_checked(self):
        emu = self.start()
        host = self.host(emu)
        host.query(FISCAL, b"01")                         # frame 32
        host.send(FISCAL, b"01", frame_id=40)            # 33 expected
        report = host.reader.next()
        self.assertEqual((report["flags"], report["id"]), (0x41, 40))
        self.assertEqual(report["payload"][1:4], bytes([0x38, 0x41, 33]))
        host.frame_id = 31                               # the host restarts its numbering: 32 is taken
        self.assertTrue(host.query(FISCAL, b"01")["checksum_ok"])
        host.sock.sendall(host_frame(33, FISCAL, b"\x09\x40" + b"01")[:-1] + b"\x00")  # bad checksum
        crc_report = host.reader.next()
        self.assertEqual((crc_report["flags"], crc_report["payload"][1:3]), (0x41, bytes([0x34, 0x41])))
        emu("reboot keep-links")
        host.frame_id = 40                              # after a reboot the register expects 32
        host.send(FISCAL, b"01")
        report = host.reader.next()
        self.assertEqual((report["flags"], report["payload"][3]), (0x41, 32))

    def test_error_answers_and_transport_errors_on_command(self):
        emu = self.start()
        host = self.host(emu)
        self.assertEqual(emu("error fiscal 3031 3432 2"), "OK")
        for _ in range(2):
            self.assertEqual(host.query(FISCAL, b"01")["payload"][1:3], bytes([0x32, 0x34]))
        self.assertEqual(host.query(FISCAL, b"01")["payload"][1:3], b"00")
        emu("transport-error 4137")
        fid, _ = host.send(FISCAL, b"01")
        busy = host.reader.next()
        self.assertEqual((busy["flags"], busy["id"], busy["payload"][1:3]), (0x41, fid, bytes([0x37, 0x41])))
        host.frame_id = fid - 1                         # the host sends the refused frame again
        self.assertTrue(host.query(FISCAL, b"01", answer_id=host.answer_ids[FISCAL])["checksum_ok"])
        self.assertEqual(emu("answer fiscal 5031 * 3030 384;"), "OK")
        self.assertEqual(host.query(FISCAL, b"P1")["payload"][3:], b"384;")
        self.assertTrue(emu("error nowhere 0000 3030").startswith("ERR"))
        self.assertTrue(emu("frobnicate").startswith("ERR"))

    def test_drop_corrupt_delay_split(self):
        emu = self.start()
        host = self.host(emu)
        emu("drop-answer 1")
        host.send(FISCAL, b"01")
        host.send(FISCAL, b"", app_flags=0x42)           # the host asks again: the answer was kept
        self.assertEqual(host.reader.next()["payload"][3:], b"0;2;0;0;0;")
        emu("corrupt 1")
        self.assertFalse(host.query(FISCAL, b"01")["checksum_ok"])
        self.assertTrue(host.query(FISCAL, b"01")["checksum_ok"])
        emu("drop 1")
        host.send(FISCAL, b"01")
        with self.assertRaises(TimeoutError):
            host.reader.next(timeout=0.1)
        host.frame_id = 31                              # the register never saw that frame: start again
        # a delayed answer: meanwhile the thread status says the fiscal channel is busy
        emu("delay 60000 1")
        host.send(FISCAL, b"01")
        status = host.query(TRAPP, bytes([0xA9, 0xAB]) + b"195")
        self.assertEqual(status["payload"][3:], b"2;")
        self.assertEqual(host.query(TRAPP, bytes([0xA9, 0xAB]) + b"197")["payload"][3:], b"0;")
        emu("delay 20 1")
        self.assertEqual(host.query(FISCAL, b"P1")["payload"][3:], b"576;")
        # pieces: the frame comes whole all the same
        emu("split 3 5 1")
        self.assertEqual(host.query(FISCAL, b"21")["payload"][3:], b"0149000000000001;ORBEK-69;")

    def test_faults_that_keep_a_host_waiting(self):
        emu = self.start()
        host = self.host(emu)
        # executing: no answer, no repeat, the thread status says "still executing"
        self.assertEqual(emu("executing fiscal"), "OK")
        host.send(FISCAL, b"01")
        self.assertEqual(host.query(TRAPP, bytes([0xA9, 0xAB]) + b"195")["payload"][3:], b"2;")
        self.assertEqual(host.query(TRAPP, bytes([0xA9, 0xAB]) + b"197")["payload"][3:], b"0;")
        host.send(FISCAL, b"", app_flags=0x42)
        with self.assertRaises(TimeoutError):
            host.reader.next(timeout=0.1)
        self.assertTrue(" timers=1" in emu("stats"))
        self.assertTrue(emu("executing nowhere").startswith("ERR"))
        # flood: unsolicited frames of a channel, one every few milliseconds
        self.assertEqual(emu("flood log 5 3"), "OK")
        frames = [host.reader.next() for _ in range(3)]
        self.assertEqual({(f["channel"], f["payload"]) for f in frames}, {(LOG, b"FLOOD")})
        # drip: one byte at a time, the frame whole all the same
        self.assertEqual(emu("drip 2 1"), "OK")
        self.assertEqual(host.query(SYSTEM, b"\x221", )["channel"], SYSTEM)
        # ack-storm: the last frame acknowledged again and again, never answered
        self.assertEqual(emu("ack-storm 5"), "OK")
        fid, _ = host.send(SYSTEM, b"\x221")
        acks = [host.reader.next() for _ in range(3)]
        self.assertEqual({(f["id"], f["flags"] & 0x3F, f["payload"]) for f in acks}, {(fid, 0x02, b"")})
        self.assertEqual(emu("clear"), "OK")
        while True:  # acknowledgements already on their way, then nothing
            try:
                host.reader.next(timeout=0.1)
            except TimeoutError:
                break

    def test_unsolicited_frames_and_log(self):
        log = os.path.join(self.folder(), "frames.log")
        emu = self.start("--log", log, "--fault", "corrupt 0")
        host = self.host(emu)
        host.query(FISCAL, b"01")
        host.sock.sendall(host_frame(host.next_frame_id(), LOG, b"\x01"))   # log reader start: no answer
        host.query(FISCAL, b"01")                        # answered after the log frame was taken
        self.assertEqual(emu("send log 41 42 43"), "OK")
        chunk = host.reader.next()
        self.assertEqual((chunk["channel"], chunk["payload"]), (LOG, b"ABC"))
        emu("stats")   # the log is flushed before the loop waits again
        with open(log, encoding="ascii") as f:
            lines = [line.split(" ", 1) for line in f.read().splitlines() if not line.startswith("#")]
        self.assertEqual([d for d, _ in lines], ["RX", "TX", "RX", "RX", "TX", "TX"])
        self.assertEqual(bytes.fromhex(lines[0][1]), host_frame(32, FISCAL, b"\x00\x4001"))

    def test_pty_link_and_bad_switches(self):
        emu = self.start("--no-tcp", "--pty")
        self.assertNotIn("LISTENING", emu.lines)
        fd, reader = pty_host(self, emu.lines["PTY"])
        os.write(fd, host_frame(32, FISCAL, b"\x00\x40" + b"22", ask_ack=True))
        ack = reader.next()
        self.assertEqual((ack["flags"], ack["id"]), (0x42, 32))
        self.assertEqual(split_fields(reader.next()["payload"][3:])[0], b"69")
        bad = subprocess.run([BINARY, "--protocol", "3"], capture_output=True, text=True)
        self.assertEqual(bad.returncode, 2)
        bad = subprocess.run([BINARY, "--fault", "delay soon"], capture_output=True, text=True)
        self.assertEqual(bad.returncode, 2)

    def test_table_file_takes_precedence(self):
        path = os.path.join(self.folder(), "table.txt")
        with open(path, "w", encoding="ascii") as f:
            f.write("# another model\nfiscal 3232 - 3030 84;8000;1;0;CFG;0;\n")
        emu = self.start("--table", path)
        host = self.host(emu)
        self.assertEqual(split_fields(host.query(FISCAL, b"22")["payload"][3:])[0], b"84")
        with open(path, "w", encoding="ascii") as f:
            f.write("fiscal 32 - 3030\n")
        bad = subprocess.run([BINARY, "--table", path], capture_output=True, text=True)
        self.assertEqual(bad.returncode, 2)
        self.assertIn("line 1", bad.stderr)


class RegisterStateTest(unittest.TestCase):
    """The register behind the commands: state, counters, documents and faults."""

    def register(self, *args):
        emu = Emulator(*args)
        self.addCleanup(emu.stop)
        host = Host(int(emu.lines["LISTENING"]))
        self.addCleanup(host.close)
        return emu, Fiscal(host)

    @staticmethod
    def paid_receipt(fiscal):
        """An open shift and a sell receipt of one 10.00 position paid in cash, not ended yet."""
        fiscal.open_shift()
        fiscal.ok("b1", "1", "0", "1")
        fiscal.item("A", "10", "1", "10", "1")
        fiscal.ok("bD", "0", "10")

    def sell(self, fiscal, code="1"):
        fiscal.ok("b1", code, "0", "1")
        fiscal.item("Молоко", "89.9", "2", "179.8", "2", "16.35")
        fiscal.item("Хлеб", "45", "1", "45", "1")               # tax sum computed by the register
        fiscal.item("Вода", "30.5", "1.5", "45.75", "6", "45.75", "4", "1")

    def test_sale_with_two_tax_rates_two_payments_and_attributes(self):
        emu, fiscal = self.register()
        fiscal.open_shift()
        self.sell(fiscal)
        self.assertEqual(fiscal.ok("13"), [b"270.55", b"270.55", b"0"])
        self.assertEqual(fiscal.ok("16")[:6], [b"7.5", b"16.35", b"0", b"0", b"0", b"45.75"])
        fiscal.ok("bD", "1", "100.55")                          # electronically
        fiscal.ok("bD", "0", "200")                              # cash, 30 back
        fiscal.ok("aA", tlv(1008, "buyer@example.org".encode("cp866")), "0")
        fiscal.ok("aA", tlv(4, b"\x07\x00\x00\x00"), "3")        # a user attribute, not printed
        fiscal.ok("aA", tlv(1102, b"\xd0\x07"), "0")                # receipt tax: 20.00 at 20 %
        fiscal.ok("aA", tlv(1119, tlv(1199, b"\x07") + tlv(1120, b"\x05")), "0")   # 0.05 at 5 % (code 7)
        self.assertEqual(fiscal.ok("13"), [b"270.55", b"0", b"30"])
        fiscal.ok("b2", "0")
        receipt = control_json(emu, "receipt")
        self.assertEqual((receipt["kind"], receipt["stage"], receipt["number"], receipt["receipt"], receipt["shift"]),
                         ("sell", "done", 44, 1, 1))   # 42 before, 43 the shift opening
        self.assertEqual((receipt["sum"], receipt["paid"], receipt["change"]), ("270.55", "300.55", "30.00"))
        self.assertEqual([(i["name"], i["price"], i["quantity"], i["sum"], i["tax"], i["taxSum"]) for i in receipt["items"]],
                         [("Молоко", "89.90", "2", "179.80", 2, "16.35"), ("Хлеб", "45.00", "1", "45.00", 1, "7.50"),
                          ("Вода", "30.50", "1.5", "45.75", 6, "45.75")])
        self.assertEqual([i["object"] for i in receipt["items"]], [0, 0, 1])
        self.assertEqual([(p["type"], p["sum"]) for p in receipt["payments"]], [(1, "100.55"), (0, "200.00")])
        self.assertEqual(receipt["taxes"], {"1": "20.00", "2": "16.35", "6": "45.75", "7": "0.05"})
        self.assertEqual([(a["tag"], a["user"], a["printed"], a["text"]) for a in receipt["attributes"][:2]],
                         [(1008, False, True, "buyer@example.org"), (4, True, False, "\u0007\u0000\u0000\u0000")])
        self.assertEqual(receipt["attributes"][2]["hex"], "D0 07")
        self.assertNotEqual(receipt["fiscalSign"], 0)
        self.assertEqual(fiscal.ok("11"), [b"1", b"44", b"1", b"2"])        # and documents of the shift
        self.assertEqual(fiscal.ok("14", "1"), [b"1", b"170", b"100.55", b"0", b"0", b"0"])  # cash less the change
        self.assertEqual(fiscal.ok("15", "1")[:2], [b"20", b"16.35"])
        records = journal_records(fiscal)                        # the journal of the last document
        self.assertEqual((records[0][0], struct.unpack("<H", records[0][1][15:17])[0], records[0][1][19]),
                         (1, len(records) - 1, 1))
        items = [r for kind, r in records if kind == 13]
        self.assertIn("Хлеб".encode("cp866"), [r[126:126 + struct.unpack("<H", r[124:126])[0]] for r in items])
        totals = next(r for kind, r in records if kind == 12)
        self.assertEqual((struct.unpack("<I", totals[239:243])[0], struct.unpack("<Q", totals[19:27])[0]),
                         (44, 17000 * 100))                       # its number and the cash less the change
        fn = fiscal.ok("40")[0]
        self.assertEqual((fn[3], fn[10:26], int.from_bytes(fn[26:30], "little")), (1, b"9999078900012345", 44))
        self.assertEqual(fiscal.ok("01"), [b"0", b"6", b"0", b"0", b"0"])   # fiscal, shift open, no document
        self.assertEqual(control_json(emu, "state")["cash"], "170.00")
        printed = control_json(emu, "printed")
        self.assertEqual((printed[-1]["kind"], printed[-1]["number"], printed[-1]["sum"]), ("document", 44, 27055))

    def test_merged_positions_count_once(self):
        emu, fiscal = self.register()
        fiscal.open_shift()
        fiscal.ok("b1", "1", "0", "1")
        for _ in range(3):                                        # registered in the storage only
            fiscal.ok("bA", "4")
            fiscal.ok("bB", "Сок", "80", "1", "80", "2", "0", "4")
        fiscal.ok("bA", "8")                                      # printed only: the three merged
        fiscal.ok("bB", "Сок", "80", "3", "240", "2", "0", "4")
        self.assertEqual(fiscal.ok("13"), [b"240", b"240", b"0"])
        self.assertEqual(fiscal.ok("16")[1], b"21.81")            # 3 x 7.27 (80 x 10 / 110)
        fiscal.ok("bD", "1", "240")
        fiscal.ok("b2", "0")
        receipt = control_json(emu, "receipt")
        self.assertEqual(([i["form"] for i in receipt["items"]], receipt["sum"]), ([4, 4, 4, 8], "240.00"))

    def test_status_follows_the_document(self):
        emu, fiscal = self.register()
        steps = [
            (("c1", "0"), [b"0", b"2", b"5", b"34", b"0"]),     # shift opening being formed
            (("c2", "0"), [b"0", b"6", b"0", b"0", b"0"]),
            (("b1", "2", "1", "1"), [b"0", b"6", b"2", b"38", b"1"]),   # electronic sell return, positions may come
            (("bA", "0"), [b"0", b"6", b"2", b"38", b"1"]),
            (("bB", "X", "10", "1", "10", "6", "10", "4"), [b"0", b"6", b"2", b"38", b"1"]),
            (("bC", "10"), [b"0", b"6", b"2", b"42", b"1"]),    # total registered: no more positions
            (("a1",), [b"0", b"6", b"0", b"0", b"0"]),
        ]
        for command, status in steps:
            with self.subTest(command=command):
                fiscal.ok(*command)
                self.assertEqual(fiscal.ok("01"), status)
        self.assertEqual(fiscal.ok("14", "8")[:2], [b"1", b"10"])  # the cancelled receipt
        self.assertEqual(control_json(emu, "receipt")["stage"], "cancelled")

    def test_commands_refused_with_the_registers_codes(self):
        def receipt_open(f):
            f.open_shift()
            f.ok("b1", "1", "0", "1")

        def item_registered(f):
            receipt_open(f)
            f.item("A", "10", "1", "10", "6", "10")

        cases = [
            ("sell on a closed shift", lambda f: None, ("b1", "1", "0", "1"), 0x6136),
            ("shift opening on an open shift", lambda f: f.open_shift(), ("c1", "0"), 0x6137),
            ("shift closing on a closed shift", lambda f: None, ("cA", "0"), 0x6136),
            ("second document", receipt_open, ("b1", "20", "0", "0"), 0x6131),
            ("unknown document code", lambda f: f.open_shift(), ("b1", "9", "0", "1"), 0x4451),
            ("bad taxation system", lambda f: f.open_shift(), ("b1", "1", "0", "3"), 0x4232),
            ("position not begun", receipt_open, ("bB", "A", "1", "1", "1", "6", "1", "4"), 0x3634),
            ("end of an unpaid receipt", item_registered, ("b2", "0"), 0x6131),
            ("total above the positions", item_registered, ("bC", "11"), 0x4454),
            ("card over the rest", item_registered, ("bD", "1", "10.01"), 0x6233),
            ("payment of nothing", item_registered, ("bD", "0", "0"), 0x4455),
            ("payment type 5", item_registered, ("bD", "5", "1"), 0x4232),
            ("cancel without a document", lambda f: None, ("a1",), 0x6131),
            ("attribute without a document", lambda f: None, ("aA", tlv(1008, b"x"), "0"), 0x6131),
            ("attribute cut short", receipt_open, ("aA", tlv(1008, b"xy")[:-1], "0"), 0x4232),
            ("clock set in an open shift", lambda f: f.open_shift(), ("A2", "010125120000"), 0x6137),
            ("unknown user script", lambda f: None, ("Q2", "9999"), 0x3380),
            ("QR of version 41", lambda f: None, ("PD", "41", "2", "0", "1", "0", "x", "0"), 0x5032),
            ("picture lines not a whole row", lambda f: None, ("PB", "0", "1", b"\xff\xff\xff", "10"), 0x4232),
            ("picture wider than the line", lambda f: None, ("PB", "8", "1", b"\xff" * 72, "576"), 0x4232),
        ]
        for name, setup, command, code in cases:
            with self.subTest(name):
                _, fiscal = self.register()
                setup(fiscal)
                self.assertEqual("%04X" % fiscal(*command)[0], "%04X" % code)

        positions = [
            ("comma", "1,5", "1", "1", "1", 0x4232),
            ("price over precision", "1.005", "1", "1", "1", 0x4232),
            ("trailing zeros", "1.50000", "1.0000000", "1.5", "1.5", OK),
            ("quantity over precision", "1", "0.0000001", "1", "1", 0x4232),
            ("sign", "-1", "1", "1", "1", 0x4232),
            ("price over the storage's limit", "2814749767106.56", "1", "1", "1", 0x4455),
            ("sum at the limit", "1", "1", "2814749767106.55", "0", OK),
            ("quantity over 99999999", "1", "100000000", "1", "1", 0x4232),
            ("tax over the sum", "1", "1", "1", "1.01", 0x4464),
        ]
        for name, price, quantity, total, tax, code in positions:
            with self.subTest(name):
                _, fiscal = self.register()
                receipt_open(fiscal)
                fiscal.ok("bA", "0")
                self.assertEqual("%04X" % fiscal("bB", "A", price, quantity, total, "6", tax, "4")[0], "%04X" % code)
        with self.subTest("a field cut short"):
            _, fiscal = self.register()
            frame = fiscal.host.query(FISCAL, b"PA0;text")   # no ';' after the last field
            self.assertEqual(frame["payload"][1:3], bytes([0x32, 0x42]))

    def test_return_cash_in_and_out(self):
        emu, fiscal = self.register()
        fiscal.open_shift()

        def cash(tag, amount):
            fiscal.ok("b1", "20", "0", "0")
            code, _ = fiscal.script("1003", tlv(tag, amount.encode()))
            if code != OK:
                fiscal.ok("a1")
                return code
            fiscal.ok("b2", "0")
            return code

        self.assertEqual(cash(1, "100"), OK)
        fiscal.ok("b1", "1", "0", "1")
        fiscal.item("A", "50", "1", "50", "1")
        fiscal.ok("bD", "0", "50")
        fiscal.ok("b2", "0")
        fiscal.ok("b1", "2", "0", "1")                          # the return pays cash out
        fiscal.item("A", "30", "1", "30", "1")
        fiscal.ok("bD", "0", "30")
        fiscal.ok("b2", "0")
        self.assertEqual(cash(2, "500.5"), 0x6232)               # more than the drawer holds
        self.assertEqual(cash(2, "20.25"), OK)
        registers = [(0x8000, b"99.75"), (0x8001, b"1"), (0x8002, b"100"), (0x8003, b"1"), (0x8004, b"20.25"),
                     (0x0000, b"50"), (0x0001, b"30")]
        for code, value in registers:
            with self.subTest(register=hex(code)):
                self.assertEqual(fiscal.script("1002", tlv(code, b"")), (OK, [value]))
        self.assertEqual(fiscal.ok("14", "2"), [b"1", b"30", b"0", b"0", b"0", b"0"])
        self.assertEqual([r["kind"] for r in control_json(emu, "receipts")], ["sell", "sell-return"])
        self.assertEqual([control_json(emu, "receipt %d" % n)["kind"] for n in (44, 45)], ["sell", "sell-return"])
        self.assertIsNone(control_json(emu, "receipt 99"))
        self.assertEqual([e["kind"] for e in control_json(emu, "printed") if e["kind"].startswith("cash")],
                         ["cash-in", "cash-out"])
        self.assertEqual(fiscal.ok("q1"), [b"0"])
        fiscal.ok("q2", "0", "0")
        self.assertEqual(fiscal.ok("q1"), [b"1"])

    def test_x_and_z_reports_and_the_next_shift(self):
        emu, fiscal = self.register()
        self.paid_receipt(fiscal)
        fiscal.ok("b2", "0")
        fiscal.ok("b1", "20", "0", "0")
        fiscal.ok("Q2", "1004")
        fiscal.ok("b2", "8")
        fiscal.ok("cA", "0")
        fiscal.ok("cB", "0")
        self.assertEqual(fiscal.ok("01")[1], b"2")                 # shift closed
        printed = control_json(emu, "printed")
        kinds = [(e["kind"], e["text"]) for e in printed]
        self.assertIn(("report", "X"), kinds)
        self.assertEqual(kinds[-1], ("document", "shift closing report"))
        self.assertEqual((printed[-1]["number"], printed[-1]["group1"]), (45, 1))
        self.assertEqual([d["kind"] for d in control_json(emu, "kept")],
                         ["shift-opening", "sell", "shift-closing"])
        self.assertEqual(fiscal("b1", "1", "0", "1")[0], 0x6136)
        fiscal.open_shift()
        self.assertEqual(fiscal.ok("11"), [b"2", b"46", b"0", b"1"])
        self.assertEqual(fiscal.ok("14", "1")[0], b"0")

    def test_printer_faults_interrupt_the_document_and_the_next_end_completes_it(self):
        for switch, code in (("paper-out", 0x3231), ("cover-open", 0x3232)):
            with self.subTest(switch):
                emu, fiscal = self.register()
                self.paid_receipt(fiscal)
                self.assertEqual(emu(switch + " on"), "OK")
                self.assertEqual(fiscal("b2", "0")[0], code)
                self.assertEqual(fiscal.ok("01"), [b"0", b"6", b"257", b"1", b"0"])   # closed in storage, not printed
                self.assertEqual(control_json(emu, "receipt")["stage"], "printing")
                self.assertEqual(fiscal.ok("11")[1], b"44")
                self.assertEqual(fiscal("b1", "1", "0", "1")[0], 0x6131)
                self.assertEqual(fiscal("a1")[0], 0x6131)
                self.assertEqual(fiscal("PA", "0", "x", "1", "0")[0], code)
                self.assertEqual(emu(switch + " off"), "OK")
                fiscal.ok("b2", "0")
                self.assertEqual(fiscal.ok("01")[2:4], [b"0", b"0"])
                self.assertEqual(control_json(emu, "receipt")["stage"], "done")
                self.assertEqual(fiscal.ok("11")[1], b"44")               # not a second document
        with self.subTest("paper runs out after two lines"):
            emu, fiscal = self.register()
            emu("paper-out on 2")
            self.assertEqual([fiscal("PA", "0", "line", "1", "0")[0] for _ in range(3)], [OK, OK, 0x3231])
            self.assertEqual(fiscal.ok("02")[0], b"4")

    def test_storage_errors_fatal_bits_and_the_24_hour_shift(self):
        emu, fiscal = self.register()
        emu("fn-error 3432 2")
        self.assertEqual([fiscal("c1", "0")[0] for _ in range(3)], [0x3432, 0x3432, OK])
        fiscal.ok("c2", "0")
        emu("shift-expired on")
        self.assertEqual(fiscal.ok("01")[1], b"14")
        self.assertEqual(fiscal("b1", "1", "0", "1")[0], 0x6135)
        fiscal.ok("cA", "0")                                        # closing is still allowed
        fiscal.ok("cB", "0")
        fiscal.open_shift()                                         # a new shift is not expired
        emu("clock 90000")                                          # the register's clock runs 25 hours on
        self.assertEqual(fiscal.ok("01")[1], b"14")
        emu("clock -90000")
        emu("fatal 256")
        self.assertEqual(fiscal.ok("01")[0], b"256")
        self.assertEqual(fiscal("b1", "1", "0", "1")[0], 0x6131)
        emu("clear")
        self.assertEqual(fiscal.ok("01")[0], b"0")
        fiscal.ok("b1", "1", "0", "1")
        self.assertEqual(emu("fn-error 34"), "ERR usage: fn-error CODE [COUNT|-1] | fn-error off")

    def test_printing_text_pictures_and_barcodes(self):
        emu, fiscal = self.register()
        fiscal.ok("PA", "193", "Итог; ~ конец", "1", "1")
        fiscal.ok("PB", "8", "1", b"\xff\xc0" * 6, "10")           # 10 pixels, six rows in two commands
        fiscal.ok("PB", "8", "2", b"\x80\x00", "10")
        fiscal.ok("PD", "3", "2", "1", "4", "1", "https://example.org/?a=1;b=2", "0")
        fiscal.ok("Q2", "1006", tlv(0, tlv(1, b"\x01") + tlv(3, b"QRDATA") + tlv(4, "Сдача".encode("cp866"))))
        fiscal.ok("PE", "1")
        printed = control_json(emu, "printed")
        self.assertEqual((printed[0]["kind"], printed[0]["text"], printed[0]["font"], printed[0]["doubleWidth"],
                          printed[0]["doubleHeight"], printed[0]["journal"]), ("text", "Итог; ~ конец", 1, 1, 1, 1))
        self.assertEqual((printed[1]["kind"], printed[1]["width"], printed[1]["offset"], printed[1]["rows"],
                          printed[1]["black"]), ("picture", 10, 8, 8, 62))
        self.assertEqual((printed[2]["kind"], printed[2]["text"], printed[2]["version"], printed[2]["scale"]),
                         ("barcode", "https://example.org/?a=1;b=2", 3, 4))
        self.assertEqual((printed[3]["text"], printed[3]["overlayTexts"]), ("QRDATA", 1))
        self.assertEqual(printed[4]["kind"], "cliche")
        self.assertEqual([e["n"] for e in control_json(emu, "printed 3")], [3, 4])

    def test_settings_cells_memory_and_restart(self):
        emu, fiscal = self.register()
        self.assertEqual(fiscal.ok(b")A", channel=SYSTEM), [b"0"] * 8)
        fiscal.ok(b")a", "70", "0", "2", "0", "0", "0", "0", "0", channel=SYSTEM)
        self.assertEqual(fiscal.ok(b")A", channel=SYSTEM)[:3], [b"70", b"0", b"2"])
        fiscal.ok(b")\x80", channel=SYSTEM)
        self.assertEqual(fiscal.script("1002", tlv(0x8005, b"")), (OK, [b"1"]))   # taxation system
        fiscal.ok("Q2", "1001", tlv(0x8005, b"2"))
        self.assertEqual(fiscal.script("1002", tlv(0x8005, b"")), (OK, [b"2"]))
        registration = [(1002, (OK, [tlv(1002, b"\x00")])), (1209, (OK, [tlv(1209, b"\x04")])),
                        (1037, (OK, [tlv(1037, b"0000000001012345")])), (9999, (0x3438, []))]
        for tag, expected in registration:
            with self.subTest(tag=tag):
                self.assertEqual(fiscal(b"4D", bytes([1]) + struct.pack("<H", tag)), expected)
        fiscal.ok("QF", "7", "a;b~c")
        self.assertEqual(fiscal.ok("QE", "7"), [b"a;b~c"])
        frame = fiscal.host.query(FISCAL, b"QE" + escaped("7"))
        self.assertEqual(frame["payload"][3:], b"a~;b~~c;")                       # escaped on the way back
        fiscal.ok(b"+!", "1", channel=SYSTEM)                                      # restart after the answer
        fiscal.host.frame_id = 40
        fiscal.host.send(FISCAL, b"01")
        report = fiscal.host.reader.next()
        self.assertEqual((report["flags"], report["payload"][3]), (0x41, 32))      # numbering starts again

    def test_answers_aimed_at_one_command_are_lost_or_late(self):
        emu, fiscal = self.register()
        self.paid_receipt(fiscal)
        self.assertEqual(emu("drop-answer-to fiscal 6232"), "OK")
        host = fiscal.host
        host.send(FISCAL, b"b2" + escaped("0"))
        with self.assertRaises(TimeoutError):
            host.reader.next(timeout=0.1)
        self.assertEqual(fiscal.ok("11")[1], b"44")               # the receipt was closed all the same
        self.assertEqual(control_json(emu, "receipt")["stage"], "done")
        self.assertEqual(fiscal.ok("01")[2], b"0")                # the next commands are answered
        self.assertEqual(emu("delay-answer-to fiscal 3031 60000"), "OK")
        host.send(FISCAL, b"01")
        self.assertEqual(host.query(TRAPP, bytes([0xA9, 0xAB]) + b"195")["payload"][3:], b"2;")
        self.assertEqual(host.query(TRAPP, bytes([0xA9, 0xAB]) + b"197")["payload"][3:], b"0;")
        for bad in ("drop-answer-to fiscal 62", "delay-answer-to fiscal 6232", "drop-answer-to nowhere 6232 1",
                    "delay-answer-to fiscal 6232 0"):
            with self.subTest(bad):
                self.assertTrue(emu(bad).startswith("ERR usage"))

    def test_a_late_answer_never_reaches_a_later_connection(self):
        """An answer held back for a link that closed meanwhile is lost with it,
        also when a new connection gets the same descriptor."""
        emu, fiscal = self.register()
        self.assertEqual(emu("delay-answer-to fiscal 3031 50"), "OK")
        fiscal.host.send(FISCAL, b"01")
        self.assertEqual(emu("disconnect"), "OK")
        host = Host(int(emu.lines["LISTENING"]))
        self.addCleanup(host.close)
        with self.assertRaises(TimeoutError):
            host.reader.next(timeout=0.1)                         # the held answer would be due within this
        self.assertEqual(Fiscal(host).ok("01")[2], b"0")

    def test_malformed_commands_are_refused_and_lose_nothing(self):
        emu, fiscal = self.register()
        fiscal.open_shift()
        commands = [b"01", b"13", b"14", b"15", b"40", b"4D", b"4C", b"A2", b"B1", b"b1", b"b2", b"a1", b"aA", b"bA", b"bQ",
                    b"bB", b"bR", b"bC", b"bD", b"bE", b"c1", b"cA", b"e1", b"PA", b"PB", b"PD", b"PE", b"Q2", b"QB",
                    b"QC", b"QE", b"QF", b"R1", b"R2", b"q2", b"r1", b"C1", b"C2", b"C3", b"UR", b"US", b"bS", b"31",
                    b"35", b"4\xd0", b"4\xd1", b"4\xd7"]
        pieces = [b"", b"0", b"1", b"20", b"-1", b"99999999999", b"1.5", b"~", b";", b"\x00", b"\xff" * 3,
                  tlv(1, b"5"), tlv(0, b""), b"1003", b"1006", b"1002", b"\x01\xea\x03"]
        rng = random.Random(5)
        for _ in range(600):
            command = rng.choice(commands)
            body = b"".join(rng.choice(pieces).replace(b";", b"~;") + b";" for _ in range(rng.randrange(0, 9)))
            if rng.random() < 0.1:
                body = body[:-1]                                  # cut short
            fiscal.host.query(FISCAL, command + body)
        for tail in (b"", b"1", b"~"):                            # the last field without its ';'
            with self.subTest(tail=tail):
                self.assertEqual(fiscal.host.query(FISCAL, b"b1" + tail)["payload"][1:3], bytes([0x32, 0x42]))
        fiscal("a1")
        fiscal.ok("b1", "1", "0", "1")                           # the register still works
        fiscal.item("A", "1", "1", "1", "6", "1")
        fiscal.ok("bD", "0", "1")
        fiscal.ok("b2", "0")
        self.assertEqual(control_json(emu, "receipt")["sum"], "1.00")

    def test_one_register_behind_the_tcp_link_and_the_pseudo_terminal(self):
        emu, fiscal = self.register("--pty")
        fiscal.open_shift()
        fd, reader = pty_host(self, emu.lines["PTY"])
        frame_id = fiscal.host.frame_id + 1                     # one numbering for the register
        os.write(fd, host_frame(frame_id, FISCAL, b"\x00\x40" + b"11"))
        self.assertEqual(split_fields(reader.next()["payload"][3:]), [b"1", b"43", b"0", b"1"])

    def test_added_rows_win_over_the_state(self):
        emu, fiscal = self.register()
        emu("answer fiscal 3031 * 3030 9;9;9;9;")
        self.assertEqual(fiscal.ok("01"), [b"9", b"9", b"9", b"9"])
        emu("error fiscal 6231 6132")
        self.assertEqual(fiscal("b1", "1", "0", "1")[0], 0x6132)
        self.assertEqual(fiscal("b1", "1", "0", "1")[0], 0x6136)   # the state again: no shift


MINIPOS = 0xC9


class FiscalMemoryTest(unittest.TestCase):
    """The fiscal documents the register made ("documents"), its power going
    ("reboot") and a restart at the end of the next receipt ("fault reboot")."""

    register = RegisterStateTest.register

    def documents(self, emu):
        return fiscal_documents(self, emu)

    @staticmethod
    def receipt(fiscal, code="1", end=True):
        """A receipt of one 10.00 position paid electronically."""
        fiscal.ok("b1", code, "0", "1")
        fiscal.item("A", "10", "1", "10", "1")
        fiscal.ok("bD", "1", "10")
        if end:
            fiscal.ok("b2", "0")

    def test_documents_list_what_the_storage_made(self):
        emu, fiscal = self.register()
        self.assertEqual([], self.documents(emu))  # what the storage held before (up to 42) is not the run's
        fiscal.open_shift()
        for code in ("1", "2", "12", "13", "3"):
            self.receipt(fiscal, code)
        fiscal.ok("b1", "1", "0", "1")
        fiscal.item("A", "10", "1", "10", "1")
        fiscal.ok("a1")                                          # cancelled: no document
        fiscal.ok("b1", "20", "0", "0")
        fiscal.ok("b2", "0")                                     # non-fiscal: no document
        fiscal.ok("cA", "0")
        fiscal.ok("cB", "0")
        docs = self.documents(emu)
        self.assertEqual([("openShift", 0, 1, 0), ("sell", 1000, 1, 1), ("sellReturn", 1000, 1, 2),
                          ("sellCorrection", 1000, 1, 3), ("sellReturnCorrection", 1000, 1, 4), ("other", 1000, 1, 5),
                          ("closeShift", 0, 1, 0)],
                         [(d["type"], d["total"], d["shift"], d["receipt"]) for d in docs])
        self.assertEqual(43, docs[0]["number"])
        self.assertEqual(fiscal.ok("12")[6].decode(), docs[-1]["sign"])  # the last document's fiscal sign
        self.assertEqual(str(control_json(emu, "receipt 44")["fiscalSign"]), docs[1]["sign"])

    def test_reboot_drops_the_links_and_the_receipt_being_formed(self):
        emu, fiscal = self.register()
        fiscal.open_shift()
        self.receipt(fiscal, end=False)
        self.assertEqual("OK", emu("reboot"))
        with self.assertRaises((ConnectionError, TimeoutError, OSError)):
            fiscal.host.reader.next(timeout=10)  # the link is closed: nothing more comes
        fiscal = Fiscal(self.register_host(emu))
        status = fiscal.ok("01")
        self.assertEqual((int(status[1]) & 4, status[3]), (4, b"0"))  # the shift stays, no document is formed
        self.assertEqual(["openShift"], [d["type"] for d in self.documents(emu)])
        self.receipt(fiscal)
        self.assertEqual(["openShift", "sell"], [d["type"] for d in self.documents(emu)])
        self.assertEqual("ERR usage: reboot [keep-links]", emu("reboot softly"))

    def test_reboot_fault_at_the_end_of_a_receipt(self):
        """before-close: no document; after-close: the document made and printed,
        its answer never sent; the links drop either way. Without "once" until clear."""
        emu, fiscal = self.register()
        fiscal.open_shift()
        for moment, made in (("before-close", 0), ("after-close", 1)):
            for once in (True, False):
                with self.subTest(moment=moment, once=once):
                    before = len(self.documents(emu))
                    self.assertEqual("OK", emu("fault reboot %s%s" % (moment, " once" if once else "")))
                    for attempt in range(1 if once else 2):
                        self.receipt(fiscal, end=False)
                        fiscal.host.send(FISCAL, b"b2" + escaped("0"))
                        with self.assertRaises((ConnectionError, TimeoutError, OSError)):
                            fiscal.host.reader.next(timeout=10)
                        fiscal = Fiscal(self.register_host(emu))
                        self.assertEqual(fiscal.ok("01")[3], b"0")  # nothing half made is left
                    self.assertEqual(before + made * (1 if once else 2), len(self.documents(emu)))
                    if not once:
                        emu("clear")
                    self.receipt(fiscal)
        for bad in ("fault reboot", "fault reboot later", "fault reboot after-close twice"):
            with self.subTest(bad=bad):
                self.assertTrue(emu(bad).startswith("ERR"))

    def register_host(self, emu):
        host = Host(int(emu.lines["LISTENING"]))
        self.addCleanup(host.close)
        return host


class DeviceServicesTest(unittest.TestCase):
    """Settings by number, the registration's parameters, the picture memory, the
    key update and marked positions, driven through their commands and checked
    through the control port."""

    register = RegisterStateTest.register

    def test_settings_by_number_follow_their_groups_and_commits(self):
        emu, fiscal = self.register()
        # number, channel, group read command, field, its value after a reset
        cases = [(8, SYSTEM, b")A", 0, "0"), (285, SYSTEM, b")A", 2, "0"), (276, SYSTEM, b"(A", 0, "1"),
                 (377, SYSTEM, b")B", 5, "0000"), (1002, SYSTEM, b")C", 6, "127.0.0.1"), (52, MINIPOS, b"(D", 4, "4")]
        for number, channel, read, field, initial in cases:
            with self.subTest(number=number):
                group = fiscal.ok(read, channel=channel)
                self.assertEqual((group[field].decode(), emu("setting %d" % number)), (initial, "OK " + initial))
                group[field] = b"7"
                fiscal.ok(read[:1] + bytes([read[1] + 0x20]), *group, channel=channel)   # written back whole
                self.assertEqual(control_json(emu, "settings")[str(number)], {"value": "7", "committed": False})
                fiscal.ok(read[:1] + b"\x80", channel=channel)                              # made permanent
                self.assertTrue(control_json(emu, "settings")[str(number)]["committed"])
                self.assertEqual(emu("setting %d 9" % number), "OK")                      # set by the test ...
                self.assertEqual(fiscal.ok(read, channel=channel)[field], b"9")            # ... read by the host
        fiscal.ok("Q2", "1001", tlv(0x8005, b"16"))                                         # user cell: setting 50
        self.assertEqual(control_json(emu, "settings")["50"], {"value": "16", "committed": False})
        fiscal.ok("QD")
        self.assertEqual(control_json(emu, "settings")["50"], {"value": "16", "committed": True})
        fiscal.ok("r\x80")                                                                  # settings reset
        for number, channel, read, field, initial in cases:
            with self.subTest(reset=number):
                self.assertEqual(fiscal.ok(read, channel=channel)[field].decode(), initial)
        self.assertEqual(emu("setting 50"), "OK 1")
        for bad in ("setting", "setting x", "setting 99999", "setting 8 1 2"):
            with self.subTest(bad=bad):
                self.assertTrue(emu(bad).startswith("ERR"))
        self.assertEqual(fiscal(b")a", channel=SYSTEM)[0], 0x4232)                           # a group is written whole
        # the cliche: its markup read and written whole, up to 2048 bytes
        self.assertEqual(fiscal.ok(b")D", channel=SYSTEM), [b""])
        fiscal.ok(b")d", "ВЕЛМОРА;кухня", channel=SYSTEM)
        self.assertEqual(control_json(emu, "cliche"), {"text": "ВЕЛМОРА;кухня", "committed": False})
        self.assertEqual(fiscal.ok(b")D", channel=SYSTEM), ["ВЕЛМОРА;кухня".encode("cp866")])
        self.assertEqual(fiscal(b")d", "x" * 2049, channel=SYSTEM)[0], 0x4231)
        fiscal.ok(b")\x80", channel=SYSTEM)
        self.assertTrue(control_json(emu, "cliche")["committed"])

    def test_registration_parameters_and_totals(self):
        emu, fiscal = self.register()
        fn = lambda tag, number=1: fiscal(b"4D", bytes([number]) + struct.pack("<H", tag))
        # control commands before, command, its answer
        cases = [
            ([], "31", (OK, [b"0000000001012345", b"7701234567"])),
            (["registration 1037 0000000002099999"], "31", (OK, [b"0000000002099999", b"7701234567"])),
            (["ffd 2"], "34", (OK, [b"4", b"4", b"2"])),
            ([], "35", (OK, [b"9999078900012345", b"0000000002099999", b"7704211201", b"www.nalog.gov.ru", b"2"])),
        ]
        for setup, command, expected in cases:
            with self.subTest(command=command, setup=setup):
                for line in setup:
                    self.assertEqual(emu(line), "OK")
                self.assertEqual(fiscal("3" + command[1]), expected)
        self.assertEqual(fn(1209), (OK, [tlv(1209, b"\x02")]))
        # the mode flags: a tag kept answers itself; without it only the totals tell
        for tag, bit in ((1001, 0), (1002, 1), (1056, 2), (1109, 3), (1110, 4)):
            with self.subTest(tag=tag):
                emu("registration %d \\x01" % tag)
                self.assertEqual(fn(tag), (OK, [tlv(tag, b"\x01")]))
                self.assertEqual(fiscal(b"4C", b"\x01")[1][0][38] & (1 << bit), 1 << bit)
                emu("registration %d off" % tag)
                self.assertEqual(fn(tag), (0x3438, []))
                self.assertEqual(fiscal(b"4C", b"\x01")[1][0][38] & (1 << bit), 0)
        emu("registration 1062 \\x05")
        self.assertEqual(fiscal(b"4C", b"\x01")[1][0][37], 5)
        self.assertEqual(emu("registration number=2"), "OK")
        self.assertEqual((fiscal.ok("32")[0::2], fn(1037, 1)[0], fn(1037, 2)[0], fiscal(b"4C", b"\x01")[0]),
                         ([b"2", b"1"], 0x3438, OK, 0x3438))         # number, (date,) its document
        self.assertEqual(control_json(emu, "registration")["tags"]["1062"], "05")
        for bad in ("ffd 5", "registration x 1", "registration 1037", "registration number=0"):
            with self.subTest(bad=bad):
                self.assertTrue(emu(bad).startswith("ERR"))

    def test_picture_memory_load_read_delete_and_count(self):
        emu, fiscal = self.register()
        rows = bytes([0xFF, 0xC0, 0x80, 0x40, 0x00, 0x00])              # 10 pixels wide: 2 bytes a row
        self.assertEqual(fiscal.ok("C3", "1"), [b"65535"])              # no pictures
        fiscal.ok("C1", "1", "16", "10", "3", rows[:4], "2")            # two rows, then the third
        self.assertEqual(fiscal.ok("C3", "1", "2"), [b"65535", b"0", b"0"])   # not complete yet
        fiscal.ok("C1", "0", "16", "10", "3", rows[4:], "2")
        self.assertEqual(fiscal.ok("C3", "1"), [b"1"])
        self.assertEqual(fiscal.ok("C3", "1", "2"), [b"16", b"10", b"3"])
        self.assertEqual([fiscal.ok("C3", "0", "2"), fiscal.ok("C3", "0", "2")], [[rows], [b""]])
        picture = control_json(emu, "pictures")[0]
        self.assertEqual((picture["slot"], picture["rows"], picture["black"], picture["complete"]), (2, 3, 12, True))
        # the host counts the slots by probing: the first refused number is the count
        self.assertEqual([fiscal("C3", "1", str(n))[0] for n in (0, 7, 8)], [OK, OK, 0x4232])
        self.assertEqual(emu("picture-slots 3"), "OK")
        self.assertEqual([fiscal("C3", "1", str(n))[0] for n in (2, 3)], [OK, 0x4232])
        big = bytes(72 * 4)
        refusals = [(("1", "0", "10", "3", rows[:3], "1"), 0x4232),          # part of a row
                    (("0", "0", "10", "3", rows[:2], "1"), 0x4232),          # a continuation of nothing
                    (("1", "0", "10", "1", rows[:4], "1"), 0x4232),          # more rows than its height
                    (("1", "0", "10", "3", rows[:2], "3"), 0x4232),          # no such slot
                    (("1", "0", "577", "3", rows[:2]), 0x4232),              # wider than the line
                    (("1", "0", "576", "500", big), 0x5035)]                 # more than the memory takes
        for fields_, code in refusals:
            with self.subTest(fields=fields_[:4]):
                self.assertEqual(fiscal("C1", *fields_)[0], code)
        fiscal.ok("C1", "1", "0", "10", "1", rows[:2])                   # without a slot number: slot 0
        self.assertEqual(fiscal.ok("C3", "1", "0"), [b"0", b"10", b"1"])
        fiscal.ok("C2", "2")
        self.assertEqual((fiscal.ok("C3", "1", "2")[0], fiscal.ok("C3", "1")), (b"65535", [b"1"]))
        self.assertEqual(fiscal("C2", "3")[0], 0x4232)

    def test_key_status_last_update_and_the_update_by_the_register(self):
        emu, fiscal = self.register()
        fn = lambda command, data: fiscal(b"4" + bytes([command]), data)
        for status in (0, 1, 2, 3):
            with self.subTest(status=status):
                emu("keys status %d" % status)
                self.assertEqual(fn(0xD7, b"\x00"), (OK, [bytes([status])]))
        self.assertEqual(fn(0xD7, b"\x01"), (OK, [b"http://127.0.0.1:0\x00"]))   # the key server (settings 1002, 1003)
        emu("keys updated never")
        self.assertEqual(fiscal.ok("08")[1], b"000000000000")
        emu("keys updated 1296000")                                                 # 15 days ago
        when = lambda text: datetime.datetime.strptime(text.decode(), "%d%m%y%H%M%S")
        age = when(fiscal.ok("A1")[0]) - when(fiscal.ok("08")[1])
        self.assertLessEqual(abs(age.total_seconds() - 1296000), 2)
        # outcome (device code), status polls running, the polls' answers
        cases = [("0", 0, [[b"1", b"0"]]), ("3454", 2, [[b"0"], [b"0"], [b"1", b"13396"]]), ("3462", 1, [[b"0"], [b"1", b"13410"]])]
        for outcome, polls, answers in cases:
            with self.subTest(outcome=outcome):
                emu("keys result %s %d" % (outcome, polls))
                fiscal.ok("UR")
                self.assertEqual([fiscal.ok("US", "1") for _ in answers], answers)
        state = control_json(emu, "keys")
        self.assertEqual((state["updates"], state["status"], state["lastOutcome"]), (1, 0, 0x3462))
        self.assertEqual([e["text"] for e in control_json(emu, "printed") if e["kind"] == "report"],
                         ["keys updated", "keys not updated 13396", "keys not updated 13410"])
        emu("keys unsupported on")
        self.assertEqual([fiscal("UR")[0], fiscal("US", "0")[0], fiscal("UD")[0]], [0x4233, 0x4233, OK])
        emu("keys unsupported off")
        # the update through a key server: the storage's request, then the server's response
        self.assertEqual(fn(0xD1, b"ANSWER")[0], 0x3463)                            # no request yet
        request = fn(0xD0, bytes([26, 12, 18, 10, 5]))
        self.assertEqual(request, (OK, [b"KEYS 9999078900012345 " + bytes([26, 12, 18, 10, 5])]))
        emu("keys response 3460")
        self.assertEqual(fn(0xD1, b"ANSWER")[0], 0x3460)                            # the server must be asked again
        emu("keys response 0")
        emu("keys status 2")
        self.assertEqual(fn(0xD1, b"ANSWER"), (OK, [b"\x00"]))
        self.assertEqual((control_json(emu, "keys")["updates"], fn(0xD7, b"\x00")), (2, (OK, [b"\x00"])))
        emu("fn-error 3433")
        self.assertEqual(fn(0xD7, b"\x00")[0], 0x3433)                               # a storage fault
        for bad in (b"", b"\x02", b"\x00\x00"):
            with self.subTest(bad=bad):
                self.assertEqual(fn(0xD7, bad)[0], 0x4232)
        for bad in ("keys status x", "keys result 12", "keys unsupported maybe", "keys what"):
            with self.subTest(bad=bad):
                self.assertTrue(emu(bad).startswith("ERR"))

    def test_marked_positions_codes_and_the_sales_notice(self):
        emu, fiscal = self.register()
        fiscal.open_shift()
        fiscal.ok("b1", "1", "0", "1")
        code = b"0104600439931256215BS1\x1d93dGVz"
        fiscal.ok("bQ", "0", "2", "1", "15", code, "", "4600439931256")             # no code type, a product id
        fiscal.ok("bR", "Сок", "100", "1", "100", "1", "0", "4", "33")
        fiscal.ok("bQ", "8", "2", "2", "15", b"", "4")                              # merged: no code
        fiscal.ok("bR", "Сок", "100", "1", "100", "1", "0", "4", "33")
        fiscal.ok("bA", "0")
        self.assertEqual(fiscal.ok("bE", "1", "46012345"), [b"DM46012345"])         # a product code for the position
        fiscal.ok("bB", "Хлеб", "45", "1", "45", "6", "0", "4")
        self.assertEqual(fiscal.ok("bE", "0", "46099999"), [b"DM46099999"])         # only parsed
        fiscal.ok("bS", "0", tlv(1011, b"\x02"))
        fiscal.ok("bD", "0", "245")
        fiscal.ok("b2", "0")
        receipt = control_json(emu, "receipt")
        marked = [(i["markingCode"], i["markingMode"], i["plannedStatus"], i["checkResult"], i["codeType"], i["productId"])
                  for i in receipt["items"] if "markingCode" in i]
        self.assertEqual(marked, [(" ".join("%02X" % b for b in code), 2, 1, 15, -1, "4600439931256"),
                                  ("", 2, 2, 15, 4, "")])
        self.assertEqual((receipt["items"][2]["codes"], receipt["salesNotice"][0]["tag"], receipt["salesNotice"][0]["hex"]),
                         (["46012345"], 1011, "02"))
        fiscal.ok("b1", "1", "0", "1")
        # fields of the marked beginning, the answer
        refusals = [(("0", "2", "7", "15", code), 0x4232),        # no such planned status
                    (("0", "x", "1", "15", code), 0x4232),
                    (("0", "2", "1", "15"), 0x4232)]               # no code field
        for fields_, result in refusals:
            with self.subTest(fields=fields_):
                self.assertEqual(fiscal("bQ", *fields_)[0], result)
        self.assertEqual(fiscal("bE", "1", "460")[0], 0x6131)      # no position begun
        fiscal.ok("bA", "0")
        self.assertEqual(fiscal("bR", "A", "1", "1", "1", "6", "0", "4")[0], 0x6131)   # begun unmarked
        fiscal("a1")
        emu("ffd 2")
        fiscal.ok("b1", "1", "0", "1")
        self.assertEqual(fiscal("bQ", "0", "2", "1", "15", code)[0], 0x4467)            # format 1.05: no marked positions

    def test_department_sums_follow_user_attribute_1(self):
        emu, fiscal = self.register()
        fiscal.open_shift()
        # receipt code, department attribute before each position (None: none), position sums
        receipts = [("1", [b"3", None, b"1"], ["10", "20", "5"]), ("2", [b"2"], ["7.5"])]
        for code, departments, sums in receipts:
            fiscal.ok("b1", code, "0", "1")
            for department, total in zip(departments, sums):
                if department is not None:
                    fiscal.ok("aA", tlv(1, department), "1")
                fiscal.item("A", total, "1", total, "6")
            fiscal.ok("bD", "0", str(sum(float(x) for x in sums)))
            fiscal.ok("b2", "0")
        registers = [(0x0200, b"25"), (0x0202, b"10"), (0x0201, b"0"), (0x0211, b"7.5"), (0x0000, b"35")]
        for register, expected in registers:
            with self.subTest(register=hex(register)):
                self.assertEqual(fiscal.script("1002", tlv(register, b"")), (OK, [expected]))
        self.assertEqual([i["department"] for i in control_json(emu, "receipts 2")[0]["items"]], [3, 1, 1])

    def test_device_scripts_by_number(self):
        emu, fiscal = self.register()
        cases = [("1004", (OK, [b"X report", b"\x10\x04\xa5\x5a", b"0"])),
                 ("1006", (OK, [b"QR code with texts", b"\x10\x06\xa5\x5a", b"0"])),
                 ("0", (OK, [b"write user cell", b"\x10\x01\xa5\x5a", b"0"])),   # by place in the list
                 ("5", (OK, [b"QR code with texts", b"\x10\x06\xa5\x5a", b"0"])),
                 ("6", (0x4232, [])),                                           # past the last
                 ("77", (0x3380, []))]
        for number, expected in cases:
            with self.subTest(number=number):
                self.assertEqual(fiscal("Q4", number), expected)

    def test_storage_documents_totals_and_exchange(self):
        emu, fiscal = self.register()
        fn = lambda command, data=b"": fiscal(b"4" + bytes([command]), data)
        fiscal.open_shift()                                                  # document 43
        fiscal.ok("b1", "1", "0", "1")
        fiscal.item("A", "100", "1", "100", "1")                             # VAT 20 %: 16.67 computed
        fiscal.item("B", "50", "1", "50", "6")
        fiscal.ok("bD", "0", "100")
        fiscal.ok("bD", "1", "50")
        fiscal.ok("b2", "0")                                                 # document 44
        receipt = control_json(emu, "receipt")
        sign = struct.pack("<I", receipt["fiscalSign"])
        money5 = lambda kopecks: struct.pack("<Q", kopecks)[:5]
        # storage command, argument, the answer's bytes from an offset (or the refusal)
        cases = [
            (0x40, struct.pack("<I", 44), 0, bytes([3, 1])),                                    # a receipt, acknowledged
            (0x40, struct.pack("<I", 44), 7, struct.pack("<I", 44) + sign + b"\x01" + money5(15000)),
            (0x50, struct.pack("<I", 44), 0, bytes([1, 0, 3])),                                 # the extended form
            (0x50, struct.pack("<I", 44), 34, money5(10000) + money5(5000) + money5(0) * 3 + money5(1667)),
            (0x40, struct.pack("<I", 43), 7, struct.pack("<I", 43)),                            # shift opening ...
            (0x40, struct.pack("<I", 43), 15, struct.pack("<H", 1)),                            # ... of shift 1
            (0x40, struct.pack("<I", 1), 0, bytes([1, 1])),                                     # the registration report
            (0x40, struct.pack("<I", 1), 15, b"7701234567  0000000001012345    \x01\x00\x00"),
            (0x40, struct.pack("<I", 7), 0, 0x3438),                                            # not kept
            (0x41, struct.pack("<I", 44), 23, struct.pack("<I", 44)),                           # the operator's receipt
            (0x38, bytes([0, 1]), 0, struct.pack("<I", 1) + struct.pack("<Q", 15000)[:6] + struct.pack("<Q", 10000)[:6]),
            (0x38, bytes([1, 1]), 40, struct.pack("<Q", 1667)[:6]),                            # over the storage's life
            (0x38, bytes([0, 5]), 0, 0x4232),
            (0x3A, b"", 1, b"\x04"),
            (0x33, b"", 0, b"fn-emu-1.2.0    \x01"),
            (0x20, b"", 0, bytes(13)),                                                         # nothing to send
            (0x40, b"\x01", 0, 0x4232),
        ]
        for command, argument, offset, expected in cases:
            with self.subTest(command=hex(command), argument=argument.hex()):
                code, answer = fn(command, argument)
                if isinstance(expected, int):
                    self.assertEqual(code, expected)
                else:
                    self.assertEqual((code, answer[0][offset:offset + len(expected)]), (OK, expected))
        self.assertEqual(fiscal.ok("12")[6], str(receipt["fiscalSign"]).encode())
        self.assertEqual((fiscal.ok("33")[0], len(fiscal.ok("33")[1])), (b"29", 12))
        days = struct.unpack("<H", fn(0x3B, bytes([30, 1, 1, 0, 0]))[1][0])[0]
        self.assertEqual(days, 0)                                            # the storage ends before 2030
        self.assertEqual(emu("storage unsent 1"), "OK")
        self.assertEqual(fn(0x41, struct.pack("<I", 44))[0], 0x3438)        # not sent yet: no receipt
        exchange = fn(0x20)[1][0]
        self.assertEqual((exchange[0], struct.unpack("<H", exchange[2:4])[0], struct.unpack("<I", exchange[4:8])[0]), (1, 1, 44))
        errors = fiscal.ok("05")
        self.assertEqual((len(errors), errors[4], errors[7]), (8, b"44", b"0"))
        self.assertEqual(emu("storage extended off"), "OK")
        self.assertEqual(fn(0x50, struct.pack("<I", 44))[0], 0x3431)        # an older storage
        fiscal.ok("b1", "1", "0", "1")
        fiscal.item("A", "1", "1", "1", "6")
        self.assertEqual(struct.unpack("<II", fn(0xA7)[1][0]), (41, 0))      # the room the open receipt takes
        self.assertEqual([fn(0x7F)[0], fn(0x7F, b"\x01\x02")[0]], [0x3431, 0x3431])   # a raw command the storage lacks
        emu("fn-error 3432")
        self.assertEqual(fn(0x38, bytes([0, 1]))[0], 0x3432)
        self.assertTrue(emu("storage what").startswith("ERR"))

    def test_counters_and_documents_read_in_pieces(self):
        emu, fiscal = self.register()
        fn = lambda command, data=b"": fiscal(b"4" + bytes([command]), data)
        fiscal.open_shift()                                                  # document 43
        fiscal.ok("b1", "1", "0", "1")
        fiscal.item("A", "100", "1", "100", "1")
        fiscal.ok("bD", "1", "100")
        fiscal.ok("b2", "0")                                                 # document 44, a sale
        fiscal.ok("b1", "2", "0", "1")
        fiscal.item("A", "30", "1", "30", "6")
        fiscal.ok("bD", "1", "30")
        fiscal.ok("b2", "0")                                                 # document 45, a return
        sums = fn(0x36, b"\x00")[1][0]
        self.assertEqual(len(sums), 354)
        self.assertEqual(struct.unpack("<HI", sums[:6]), (1, 2))            # shift 1, two receipts
        block = lambda i: sums[6 + 76 * i:82 + 76 * i]
        money6 = lambda b: int.from_bytes(b, "little")
        self.assertEqual((struct.unpack("<I", block(0)[:4])[0], money6(block(0)[4:10]), money6(block(0)[16:22]),
                          money6(block(0)[40:46])), (1, 10000, 10000, 1667))
        self.assertEqual((struct.unpack("<I", block(1)[:4])[0], money6(block(1)[4:10])), (1, 3000))
        self.assertEqual(sums[310:], bytes(44))                               # no corrections
        counts = fn(0x37, b"\x01")[1][0]
        self.assertEqual(counts, struct.pack("<HIIIIIIIIII", 1, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0))
        self.assertEqual(fn(0x39)[1][0], bytes(44))                          # everything sent
        emu("storage unsent 2")
        self.assertEqual(fn(0x39)[1][0][:18], struct.pack("<IIQ", 2, 1, 10000)[:14] + struct.pack("<I", 1))
        for command, argument in [(0x36, b"\x02"), (0x37, b""), (0x39, b"\x00"), (0x45, b"\x01"), (0x46, b"\x00")]:
            with self.subTest(command=hex(command), argument=argument.hex()):
                self.assertEqual(fn(command, argument)[0], 0x4232)

        def read_document(number):
            code, head = fn(0x45, struct.pack("<I", number))
            if code != OK:
                return code, None, None
            data = b""
            for _ in range(100):
                code, piece = fn(0x46)
                if code != OK:
                    break
                data += piece[0]
            self.assertEqual(code, 0x3438)
            kind, size = struct.unpack("<HH", head[0])
            return kind, size, data

        def tags(data):
            out, at = {}, 0
            while at < len(data):
                tag, length = struct.unpack("<HH", data[at:at + 4])
                out.setdefault(tag, []).append(data[at + 4:at + 4 + length])
                at += 4 + length
            return out
        fiscal.ok("b1", "1", "0", "1")                                       # a long receipt: several pieces
        for i in range(12):
            fiscal.item("Dish %d" % i, "1", "1", "1", "6")
        fiscal.ok("bD", "0", "12")
        fiscal.ok("b2", "0")                                                 # document 46
        kind, size, data = read_document(46)
        self.assertEqual((kind, size, len(data)), (3, len(data), size))
        self.assertGreater(size, 240)
        receipt = tags(data)
        self.assertEqual((receipt[1040], receipt[1054], receipt[1020], len(receipt[1059])),
                         ([struct.pack("<I", 46)], [b"\x01"], [struct.pack("<H", 1200)], 12))
        self.assertEqual(tags(receipt[1059][0])[1030], [b"Dish 0"])
        self.assertEqual(tags(read_document(43)[2])[1038], [struct.pack("<I", 1)])     # the shift opening
        self.assertEqual(read_document(1)[0], 1)                             # the registration report
        self.assertEqual(read_document(7)[0], 0x3438)                        # not kept
        self.assertEqual(fn(0x46)[0], 0x3438)                                # nothing announced
        self.assertEqual(emu("storage short-document 1"), "OK")              # a read cut short, then whole
        kind, size, data = read_document(46)
        self.assertLess(len(data), size)
        self.assertEqual(len(read_document(46)[2]), size)
        emu("storage short-document 1")
        self.assertEqual(emu("clear"), "OK")
        self.assertEqual(len(read_document(46)[2]), size)
        # the registration's parameters one at a time
        self.assertEqual(fn(0x44, b"\x01\xFF\xFF")[0], OK)
        parameters = []
        for _ in range(100):
            code, answer = fn(0x47)
            if code != OK:
                break
            parameters.append(answer[0])
        self.assertEqual(code, 0x3438)
        registration = tags(b"".join(parameters))
        self.assertEqual((registration[1037], registration[1209]), ([b"0000000001012345"], [b"\x04"]))
        self.assertEqual(fn(0x47)[0], 0x3438)
        self.assertEqual(fn(0x44, b"\x02\xFF\xFF")[0], 0x3438)            # another registration
        self.assertEqual(fn(0x47)[0], 0x3438)
        emu("fn-error 3499")
        self.assertEqual(fn(0x45, struct.pack("<I", 46))[0], 0x3499)
        self.assertTrue(emu("storage short-document x").startswith("ERR"))

    def test_firmware_flashed_through_the_system_channel_and_the_boot_loader(self):
        emu, fiscal = self.register()
        host = fiscal.host
        system = lambda command, *values: fiscal(command, *values, channel=SYSTEM)
        image = lambda size: struct.pack("<II", 0xF82C91F2, size) + bytes(i * 5 % 256 for i in range(size - 8))
        crc = lambda data: "%08x" % (zlib.crc32(data) & 0xFFFFFFFF)

        def send_image(data, blocks=None):
            self.assertEqual(system(b"+@")[0], OK)
            codes = [system(b"+A", str(at), data[at:at + 256])[0] for at in range(0, len(data), 256)][:blocks]
            return codes, system(b"+E")[0]

        def restart():
            host.send(SYSTEM, b"+!", app_flags=0x41)                       # no answer wanted; numbering restarts
            host.frame_id = 31

        def read_back(size):
            return b"".join(system(b'"4', str(at), "256")[1][0] for at in range(0, size, 256))

        self.assertEqual(control_json(emu, "firmware"), {"path": "system", "blocks": 0, "bytes": 0, "crc32": "00000000",
                                                         "ended": False, "restarts": 0, "kind": 0})
        installed = read_back(1024)
        self.assertEqual((installed[:4], struct.unpack("<I", installed[4:8])[0], len(installed)),
                         (struct.pack("<I", 0xF82C91F2), 608, 608))     # the image the register runs
        self.assertEqual(send_image(image(1000)), ([OK] * 4, OK))
        self.assertEqual(control_json(emu, "firmware"), {"path": "system", "blocks": 4, "bytes": 1000, "crc32": crc(image(1000)),
                                                         "ended": True, "restarts": 0, "kind": 0})
        self.assertEqual(read_back(1024), installed)                        # installed at the restart only
        restart()
        self.assertEqual(fiscal.ok("22")[4], b"VL-EMU-69")                  # the versions stay
        self.assertEqual(read_back(1024), image(1000))
        self.assertEqual(control_json(emu, "firmware")["restarts"], 1)
        # an image cut short fails its check; a refused block ends the transfer
        self.assertEqual(send_image(image(1000)[:600]), ([OK] * 3, 0x6242))
        self.assertFalse(control_json(emu, "firmware")["ended"])
        self.assertEqual(emu("firmware refuse 2 6241"), "OK")
        self.assertEqual(send_image(image(1000)), ([OK, OK, 0x6241, 0x6131], 0x6131))
        self.assertEqual(emu("clear"), "OK")
        self.assertEqual(emu("firmware reset"), "OK")
        self.assertEqual(control_json(emu, "firmware")["bytes"], 0)
        cases = [  # command, fields, result
            (b"+A", ("0", b"x"), 0x6131),                                   # no transfer begun
            (b"+E", (), 0x6131),
            (b"+I", ("0", b"d" * 10), OK),                                  # data kind 1
            (b"+I", ("100", b"d"), 0x4232),                                 # not the next block
            (b"+H", ("0", b"s" * 256, "300"), OK),                          # the scripts' blocks
            (b"+H", ("256", b"s" * 44, "300"), OK),
            (b"+A", ("0", b"x" * 257), 0x4232),                             # over 256 bytes
        ]
        for command, values, result in cases:
            with self.subTest(command=command, values=values[:1]):
                self.assertEqual(system(command, *values)[0], result)
        self.assertEqual(control_json(emu, "firmware"), {"path": "system", "blocks": 2, "bytes": 300, "crc32": crc(b"s" * 300),
                                                         "ended": True, "restarts": 1, "kind": 2})
        # the boot loader: its block, blocks by address up to the flash area's end, its restart
        self.assertEqual(emu("boot area 0x08020000 1000"), "OK")
        self.assertEqual(emu("boot project 16"), "OK")
        self.assertEqual(emu("firmware next-version VL-EMU-71"), "OK")
        self.assertEqual(host.query(BOOT, b"\xE4\x31")["payload"][:3], b"\x20\x30\x30")
        info = host.query(BOOT, b"\xE4\x33")["payload"][3:]
        self.assertEqual((len(info), struct.unpack("<I", info[:4])[0], struct.unpack("<I", info[12:16])[0],
                          struct.unpack("<I", info[20:24])[0], struct.unpack("<III", info[100:112])),
                         (112, 0x12345678, 16, 69, (1, 0x08020000, 1000)))
        data = image(1200)
        for address in range(0x08020000, 0x08020000 + 1000, 256):
            block = struct.pack("<I", address) + data[address - 0x08020000:address - 0x08020000 + 256]
            self.assertEqual(host.query(BOOT, b"\xE7\x33" + block)["payload"][1:3], b"\x30\x30")
        for bad in (struct.pack("<I", 0x08020000 + 1024) + b"x", struct.pack("<I", 0x08020000) + bytes(257)):
            self.assertEqual(host.query(BOOT, b"\xE7\x33" + bad)["payload"][1:3], b"\x32\x42")
        self.assertEqual(control_json(emu, "firmware"), {"path": "boot", "blocks": 4, "bytes": 1024, "crc32": crc(data[:1024]),
                                                         "ended": False, "restarts": 1, "kind": 0})
        host.send(BOOT, b"\xEE\x31", app_flags=0x41)
        host.frame_id = 31
        self.assertEqual(fiscal.ok("22")[4], b"VL-EMU-71")                  # a flash with a version of its own
        self.assertEqual(read_back(1024), data[:1024])
        self.assertEqual(control_json(emu, "firmware")["ended"], True)
        self.assertEqual(emu("firmware refuse 1 6241"), "OK")                # the boot loader refuses a block too
        answers = [host.query(BOOT, b"\xE7\x33" + struct.pack("<I", 0x08020000 + 256 * i) + b"x")["payload"][1:3]
                   for i in range(2)]
        self.assertEqual(answers, [b"\x30\x30", b"\x41\x62"])
        self.assertEqual(emu("clear"), "OK")
        self.assertEqual(emu("boot off"), "OK")
        self.assertEqual(host.query(BOOT, b"\xE4\x31")["payload"][:3], b"\x20\x33\x42")   # no boot loader
        # a register that takes no frames for a while after its restart (late to come back)
        self.assertEqual(emu("firmware silent 600"), "OK")
        restart()
        host.send(FISCAL, b"01")
        with self.assertRaises(TimeoutError):
            host.reader.next(timeout=0.1)
        self.assertEqual(emu("clear"), "OK")
        host.frame_id = 31
        self.assertEqual(fiscal("01")[0], OK)
        self.assertEqual(control_json(emu, "firmware")["restarts"], 3)
        for bad in ("boot maybe", "boot area 1 0", "boot model x", "firmware refuse x 6241", "firmware refuse 1 0",
                    "firmware next-version a;b", "firmware silent x", "restart-down -1"):
            self.assertTrue(emu(bad).startswith("ERR"), bad)

    def test_network_tunnel_through_the_host(self):
        emu, fiscal = self.register()
        host = fiscal.host
        tunnel = 0xC4

        def to_register(data):
            host.sock.sendall(host_frame(host.next_frame_id(), tunnel, data))

        def from_register():
            frame = host.reader.next()
            self.assertEqual(frame["channel"], tunnel)
            return frame["payload"]
        to_register(b"\x03\x00\x01\x00")                                 # reset, then a version request
        self.assertEqual(from_register(), b"\x40\x01\x03")
        to_register(b"\x11\x01\x01\x21")                                # connected; data split over two frames
        to_register(b"\x03abc\x02\x01\x03")
        self.assertEqual(emu("tunnel connect 1 ofd.example 7777"), "OK")
        self.assertEqual([from_register() for _ in range(3)],
                         [b"\x61\x02\x61\x1E", b"\x51\x01\xFF", b"\x71\x0Bofd.example"])
        emu("tunnel send 1 " + "AB" * 300)                                  # more than one message can hold
        self.assertEqual([len(from_register()) for _ in range(2)], [257, 47])
        emu("tunnel close 1")
        emu("tunnel ask-version")
        emu("tunnel log 5 07")
        self.assertEqual([from_register() for _ in range(3)], [b"\x81\x01\x00", b"\x42\x00", b"\xA0\x02\x05\x07"])
        emu("tunnel version 4")
        to_register(b"\x01\x00\x19\x00")                                # a tag the register does not know
        self.assertEqual(from_register(), b"\x40\x01\x04")
        state = control_json(emu, "tunnel")
        self.assertEqual((state["resets"], state["versionRequests"], state["hostVersion"], state["unknown"]), (1, 2, 3, 1))
        self.assertEqual(state["sockets"][1], {"connected": True, "connects": 1, "received": "61 62 63"})
        self.assertEqual(fiscal("01")[0], OK)                               # the other channels go on
        for bad in ("tunnel connect 4 h 1", "tunnel connect 0 h 0", "tunnel send 0 zz", "tunnel what"):
            self.assertTrue(emu(bad).startswith("ERR"), bad)

    def test_journal_of_the_last_document(self):
        emu, fiscal = self.register()
        self.assertEqual(fiscal("R1")[0], 0x3438)                           # nothing closed yet
        fiscal.ok("B1", "Иванова", "500100732259")
        fiscal.open_shift()
        kinds = [kind for kind, _ in journal_records(fiscal)]
        self.assertEqual(kinds, [1, 9, 17])                                 # header, cashier, the shift's opening
        fiscal.ok("b1", "1", "0", "2")
        code = b"0104600439931256215BS1\x1d93dGVz"
        fiscal.ok("bQ", "0", "2", "1", "15", code, "3")
        fiscal.ok("bR", "Сок", "100", "1.5", "150", "1", "0", "4", "33")
        fiscal.item("Хлеб", "45", "1", "45", "6")
        fiscal.ok("aA", tlv(1008, b"buyer@example.org"), "0")
        fiscal.ok("bD", "1", "195")
        fiscal.ok("b2", "0")
        records = journal_records(fiscal)
        self.assertEqual([kind for kind, _ in records], [1, 9, 55, 13, 13, 15, 12, 7])
        header, cashier, marking, juice = (r for _, r in records[:4])
        self.assertEqual((header[19], struct.unpack("<H", header[15:17])[0]), (1, 7))
        self.assertEqual((cashier[13], cashier[19:19 + struct.unpack("<H", cashier[17:19])[0]], struct.unpack("<H", cashier[103:105])[0]),
                         (2, "Иванова".encode("cp866"), 1))
        self.assertEqual((marking[11], marking[12], marking[13], marking[21:]), (3, 2, 15, code))
        self.assertEqual(struct.unpack("<QQQH", juice[11:19] + juice[27:35] + juice[43:51] + juice[59:61]),
                         (10000 * 100, 1500000, 15000 * 100, 0))        # price, quantity, sum, VAT 20 %
        self.assertEqual((juice[77], juice[79]), (4, 33))
        totals = records[6][1]
        self.assertEqual(struct.unpack("<QQ", totals[35:43] + totals[101:109]), (19500 * 100, 2500 * 100))
        self.assertEqual(records[7][1][11:], tlv(1008, b"buyer@example.org"))
        # a broken record, a document not closed; then whole again
        self.assertEqual(emu("journal corrupt on"), "OK")
        with self.assertRaises(AssertionError):
            journal_records(fiscal)
        emu("journal corrupt off")
        emu("journal unclosed on")
        fiscal.ok("R1")
        self.assertEqual(fiscal.ok("R2")[0][15:17], b"\xFF\xFF")
        fiscal.ok("R3")
        emu("clear")
        self.assertEqual(len(journal_records(fiscal)), 8)
        fiscal.ok("cA", "0")
        fiscal.ok("cB", "0")
        self.assertEqual([kind for kind, _ in journal_records(fiscal)], [1, 9, 19])
        self.assertTrue(emu("journal corrupt maybe").startswith("ERR"))

    def test_bluetooth_pairings_removed_while_the_host_polls(self):
        emu, fiscal = self.register()
        system = lambda command: fiscal.ok(command, channel=SYSTEM)
        self.assertEqual(system(b"-0"), [b"0"])                              # none paired, nothing removed
        self.assertEqual(emu("bluetooth 2"), "OK")
        system(b"-1")
        self.assertEqual([system(b"-0") for _ in range(4)], [[b"1"], [b"1"], [b"0"], [b"0"]])
        self.assertEqual(emu("bluetooth"), "OK 0")
        self.assertTrue(emu("bluetooth x").startswith("ERR"))

    def test_registration_reports_change_the_registration(self):
        emu, fiscal = self.register()
        fn = lambda command, data=b"": fiscal(b"4" + bytes([command]), data)
        fiscal.open_shift()                                                     # document 43
        self.assertEqual(fiscal("d1", "0", "2", "4")[0], 0x6137)                # not in an open shift
        fiscal.ok("cA", "0")
        fiscal.ok("cB", "0")                                                    # document 44
        for bad in (("0", "7"), ("0", "5", "4"), ("0",), ("x", "4")):
            with self.subTest(bad=bad):
                self.assertEqual(fiscal("d1", *bad)[0], 0x4232)
        fiscal.ok("d1", "0", "2", "3")                                          # new parameters, format 1.1
        self.assertEqual(fiscal.ok("01")[2], b"16")
        fiscal.ok("aA", tlv(1018, b"7709999999  "), "0")
        fiscal.ok("aA", tlv(1062, b"\x02"), "0")
        fiscal.ok("d2", "0")                                                    # document 45
        self.assertEqual((fiscal.ok("31"), fiscal.ok("32")[0], fiscal.ok("34")[2]), ([b"0000000001012345", b"7709999999"], b"2", b"3"))
        self.assertEqual(fiscal(b"4C", b"\x02")[1][0][37], 2)
        report = fn(0x40, struct.pack("<I", 45))[1][0]
        self.assertEqual((report[0], report[15:27], report[47]), (11, b"7709999999  ", 2))
        self.assertEqual(control_json(emu, "printed")[-1]["text"], "re-registration report")
        fiscal.ok("dA", "0")
        self.assertEqual(fiscal.ok("01")[2], b"8")
        fiscal.ok("dB", "0")                                                    # document 46: the archive is closed
        self.assertEqual(fn(0x40, struct.pack("<I", 46))[1][0][0], 6)
        self.assertEqual([fiscal("c1", "0")[0], fiscal("b1", "1", "0", "1")[0]], [0x6139, 0x6139])
        self.assertEqual((int(fiscal.ok("01")[1]) & 0x20, fiscal.ok("40")[0][0]), (0x20, 7))   # out of fiscal mode
        fiscal.ok("d1", "0", "1", "4")                                          # a new storage
        fiscal.ok("d2", "0")
        fiscal.open_shift()
        self.assertEqual((fiscal.ok("32")[0], fiscal.ok("34")[2]), (b"3", b"4"))

    def test_marking_code_checks_by_the_register(self):
        emu, fiscal = self.register()
        fiscal.open_shift()
        code = b"0104600439931256215BS1\x1d93dGVz"
        attrs = tlv(2003, b"\x01") + tlv(2102, b"\x00")
        self.assertEqual(fiscal("UA")[0], 0x3635)                                  # no check begun
        self.assertEqual(fiscal.ok("U@", "0", code, attrs), [b"3", b"0"])          # the storage's result
        self.assertEqual(fiscal("UB", "1")[0], 0x3635)                              # not before the server's answer
        self.assertEqual(fiscal.ok("UA"), [b"0"])                                   # not there yet
        self.assertEqual(fiscal.ok("UA"), [b"1", b"0", b"15", tlv(2106, b"\x0f"), b"1"])
        self.assertEqual(fiscal.ok("UB", "1"), [b"15"])                            # accepted
        # begin command and mode, server settings, the status
        cases = [(("U@", "4"), [], [b"1", b"0", b"3", tlv(2106, b"\x03"), b"0"]),     # not sent: the storage's result
                 (("UE", "0", "5000"), ["marking result 7", "marking error 3632"], [b"13874", b"7", tlv(2106, b"\x07"), b"1"])]
        for (command, mode, *timeout), setup, expected in cases:
            with self.subTest(command=command, mode=mode):
                for line in setup:
                    self.assertEqual(emu(line), "OK")
                answer = fiscal.ok(command, mode, code + b"X", attrs, *timeout)
                status = answer if command == "UE" else fiscal.ok("UA")
                self.assertEqual(status, expected)
                fiscal.ok("UB", "0")                                                   # declined
        fiscal.ok("U@", "0", code, attrs)
        fiscal.ok("UD")                                                             # cancelled
        self.assertEqual(fiscal("UA")[0], 0x3635)
        state = control_json(emu, "marking")
        self.assertEqual([(a["code"], a["result"]) for a in state["accepted"]], [(code.decode(), 15)])
        emu("marking server 3632")
        self.assertEqual((fiscal.ok("UP"), fiscal.ok("UQ")), ([], [b"1", b"13874", b"0"]))
        emu("marking strict on")
        fiscal.ok("b1", "1", "0", "1")
        self.assertEqual(fiscal("bQ", "0", "2", "1", "15", code + b"X")[0], 0x346E)   # never accepted
        fiscal.ok("bQ", "0", "2", "1", "15", code)
        fiscal.ok("bR", "Сок", "100", "1", "100", "1", "0", "4", "33")
        fiscal.ok("UC")                                                             # the table cleared
        self.assertEqual(control_json(emu, "marking")["accepted"], [])
        fiscal("a1")
        fiscal.ok("cA", "0")
        fiscal.ok("cB", "0")
        self.assertEqual(fiscal("UC")[0], 0x3432)                                  # not in a closed shift
        # the storage's side of a check the host runs with the server: command, data, answer
        fn = lambda command, data=b"": fiscal(b"4" + bytes([command]), data)
        fiscal.open_shift()
        steps = [(0xB5, bytes(5), (0x3463, [])),                                       # no check begun
                 (0xB1, bytes([2, len(code)]) + code + bytes([0, 0]), (OK, [bytes([3, 0])])),
                 (0xB6, b"ANSWER", (0x3463, [])),                                      # no request formed
                 (0xB5, bytes([26, 12, 18, 10, 5]) + attrs, (OK, [b"MARK " + code])),
                 (0xB6, b"ANSWER", (OK, [b"\x07" + tlv(2106, b"\x07")])),
                 (0xB2, b"\x01", (OK, [b"\x07"])),
                 (0xB1, bytes([2, 3]) + b"abc", (0x4232, [])),                          # the length does not fit
                 (0xB3, b"", (OK, [b""]))]
        for command, data, expected in steps:
            with self.subTest(command=hex(command)):
                self.assertEqual(fn(command, data), expected)
        self.assertEqual(control_json(emu, "marking")["accepted"], [])
        for bad in ("marking strict maybe", "marking result x", "marking what 1"):
            with self.subTest(bad=bad):
                self.assertTrue(emu(bad).startswith("ERR"))

    def test_templates_read_in_blocks(self):
        emu, fiscal = self.register()
        self.assertEqual((fiscal.ok("Q1"), fiscal("Q3", "0", "1024")[0]), ([b"0"], 0x3381))   # none: the table's rows
        text = ('{"registers": [], "pad": "' + "x" * 2000 + '"}').encode()
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        path = os.path.join(folder.name, "templates.json")
        with open(path, "wb") as f:
            f.write(text)
        self.assertEqual(emu("template " + path), "OK %d" % len(text))
        name, digest = fiscal.ok("Q1")
        self.assertEqual((name, len(digest)), (b"templates", 8))
        blocks, offset = [], 0
        while True:                                                          # as a host downloads it
            block = fiscal.ok("Q3", str(offset), "1024")[0]
            if not block:
                break
            blocks.append(block)
            offset += len(block)
        self.assertEqual((b"".join(blocks), len(blocks)), (text, 2))
        self.assertEqual([fiscal("Q3", "0", "1025")[0], fiscal("Q3", "x", "1")[0]], [0x4232, 0x4232])
        self.assertTrue(emu("template /nonexistent/file").startswith("ERR"))
        self.assertEqual(emu("template off"), "OK")
        self.assertEqual(fiscal.ok("Q1"), [b"0"])

    def test_universal_counters_by_layers(self):
        emu, fiscal = self.register()
        unused = ["0", "0", bytes(4)]
        layers = ["1199", "3", bytes([0x21, 0, 0, 0]),       # VAT: 20 % and none; sums and counts
                  "1054", "5", bytes([0x01, 0, 0, 0])] + unused * 2   # operation: sell, the others apart; sums
        fiscal.ok("S2", *layers)
        self.assertEqual(fiscal.ok("S3"), [v if isinstance(v, bytes) else v.encode() for v in layers])
        self.assertEqual(fiscal.ok("S1"), [b"1", b"65536", b"32", b"8"])   # 2 x 2 sum cells, 2 count cells
        fiscal.open_shift()
        receipts = [("1", [("A", "100", "1"), ("B", "50", "6")]), ("2", [("C", "7.5", "1"), ("D", "3", "2")])]
        for code, items in receipts:
            fiscal.ok("b1", code, "0", "1")
            for name, total, tax in items:
                fiscal.item(name, total, "1", total, tax)
            fiscal.ok("bD", "0", str(sum(float(i[1]) for i in items)))
            fiscal.ok("b2", "0")
        memory = fiscal.ok("S4", "0", "512")[0]
        sums, counts = struct.unpack("<4Q", memory[:32]), struct.unpack("<2I", memory[32:])
        # cell = VAT index x 2 + operation index: A (20 %, sell), C (20 %, return: the others), B (none, sell); D not kept
        self.assertEqual((sums, counts), ((100000000, 7500000, 50000000, 0), (2, 1)))
        self.assertEqual(fiscal("S4", "40", "512")[0], 0x4232)              # past the end: the host stops reading
        self.assertEqual(control_json(emu, "counters")["counts"], [2, 1])
        fiscal.ok("S5")
        self.assertEqual(fiscal.ok("S4", "0", "512")[0], bytes(40))
        self.assertEqual(fiscal("S2", *(["1212", "3", b"\xff\xff\xff\xff"] * 4))[0], 0x5035)   # more cells than memory
        self.assertEqual(fiscal("S2", "1199", "3")[0], 0x4232)

    def test_documents_found_by_their_identifier(self):
        emu, fiscal = self.register()
        guid = bytes(range(0x10, 0x20))
        fiscal.open_shift()
        fiscal.ok("b1", "1", "0", "1")
        fiscal.ok("aA", tlv(100, guid), "3")                                  # the document's identifier
        fiscal.item("A", "1", "1", "1", "6")
        fiscal.ok("bD", "0", "1")
        fiscal.ok("b2", "0")                                                  # document 44
        by_guid = fiscal.ok("RQ", guid)
        by_number = fiscal.ok("RR", "44")
        self.assertEqual((by_guid[0], by_number[0], by_guid[1], len(by_guid[1])), (b"44", guid, by_number[1], 12))
        cases = [("RQ", bytes(16), 0x4641), ("RR", "43", 0x4641), ("RQ", guid[:8], 0x4232), ("RR", "0", 0x4232)]
        for command, value, code in cases:
            with self.subTest(command=command, value=value):
                self.assertEqual(fiscal(command, value)[0], code)

    def test_document_flags_tell_who_printed_the_cliche(self):
        emu, fiscal = self.register()
        fiscal.open_shift()
        for begin, end, header, footer in (("0", "0", 1, 1), ("4", "4", 0, 0)):
            with self.subTest(begin=begin, end=end):
                fiscal.ok("b1", "1", begin, "1")
                fiscal.item("A", "1", "1", "1", "6")
                fiscal.ok("bD", "0", "1")
                fiscal.ok("b2", end)
                entry = control_json(emu, "printed")[-1]
                self.assertEqual((entry["kind"], entry["deviceHeader"], entry["deviceFooter"]), ("document", header, footer))


class OlderProtocolTest(unittest.TestCase):
    """The register behind the protocol 2.x link (--protocol 2)."""

    start = EmulatorTest.start

    def register2x(self, *args):
        emu = self.start("--protocol", "2", *args)
        host = Host2x.tcp(int(emu.lines["LISTENING"]))
        self.addCleanup(host.close)
        return emu, host

    def test_frames_byte_for_byte(self):
        cases = [  # transport id, payload, wire (the CRC over the unescaped bytes)
            (0, b"\xC4", "FE 01 00 00 C4 02"),
            (7, b"\xC2\x07", "FE 02 00 07 C2 07 %02X" % crc8(b"\x07\xC2\x07")),
            (1, b"\xFD\xFE", "FE 02 00 01 FD ED FD EE %02X" % crc8(b"\x01\xFD\xFE")),
            (0, b"\xC1\x01\x07\x00\x00\x3F", "FE 06 00 00 C1 01 07 00 00 3F %02X" % crc8(b"\x00\xC1\x01\x07\x00\x00\x3F")),
            (0, bytes(200), "FE 48 01 00" + " 00" * 200 + " %02X" % crc8(bytes(201))),
        ]
        for tid, payload, wire in cases:
            with self.subTest(payload=payload[:6].hex()):
                self.assertEqual(frame2x(tid, payload), bytes.fromhex(wire))
        emu, host = self.register2x()
        # an escaped task id and a long command travel to the register and back
        tid = host.send(bytes([0xC1, 0x01, 0xFD, 0x00, 0x00, 0x3F]))
        got, payload, ok = host.receive()
        self.assertEqual((got, ok, payload[:2]), (tid, True, b"\xA3\x44"))
        self.assertEqual(host.exchange(bytes([0xC3, 0xFD]))[0][:2], b"\xA3\x44")
        self.assertEqual(host.query(b"\xE6" + bytes(300))[:1], b"\x55")

    def test_queue_packets(self):
        emu, host = self.register2x()
        cases = [  # packet, answer code
            (b"\xC4", 0xA2),                     # abort
            (b"\xC2\x05", 0xA2),                 # ack
            (b"\xC3\x09", 0xB3),                 # req of an unknown task: add it again
            (b"\xC1\x07\xDE\x00\x00", 0xA1),  # the waiting task of the tunnel
            (b"\xC1\x00\x04\x00\x00\x3F", 0xA1),  # no result asked for
            (b"\xC3\x04", 0xA3),                 # ... kept for a req
            (b"\x10", 0xB4),                      # no such packet
            (b"\xC1\x01", 0xB4),                 # a short add
        ]
        for packet, code in cases:
            with self.subTest(packet=packet.hex()):
                answer, ok = host.exchange(packet)
                self.assertEqual((answer[0], ok), (code, True))
        # a result is kept until the ack: req gets it again, then the task is gone
        task, first = host.add(b"\x45")
        again, _ = host.exchange(bytes([0xC3, task]))
        self.assertEqual(again, first)
        host.exchange(bytes([0xC2, task]))
        self.assertEqual(host.exchange(bytes([0xC3, task]))[0], b"\xB3")

    def test_status_model_and_registers(self):
        emu, host = self.register2x()
        status = host.query(b"\x3F")
        self.assertEqual(status[0], 0x44)
        status = status[1:]
        self.assertEqual((status[8] & 0x49, status[13], status[16]), (0x49, 69, 0x00))
        info = host.query(b"\xA5")
        self.assertEqual((info[0], info[3], info[11:].decode()), (0, 69, "VL-EMU-2X"))
        self.assertEqual(host.query(b"\x45"), b"\x55\x00\x00")
        self.assertEqual(host.register(24), bytes.fromhex("480576"))
        self.assertEqual(host.register(18)[0], 0)
        self.assertEqual(host.query(b"\x91\x63\x00\x00")[:2], b"\x55\x6C")

    def test_shift_reports_and_their_waits(self):
        emu, host = self.register2x()
        self.assertEqual(emu("late-reports 2"), "OK")
        cases = [  # mode, command, mode byte while printing, mode byte after
            (1, b"\x9A\x00", 0x71, 0x01),
            (2, b"\x67\x01", 0x22, 0x02),
            (3, b"\x5A", 0x23, 0x03),
        ]
        for mode, command, printing, after in cases:
            with self.subTest(command=command.hex()):
                host.set_mode(mode)
                host.ok(command)
                self.assertEqual(host.mode(), printing)
                # other commands wait for the report: busy
                self.assertEqual(host.query(b"\x48")[:2], b"\x55\x76")
                self.assertEqual(host.wait_report(printing), (after, 3))
        state = control_json(emu, "state-2x")
        self.assertEqual((state["shift"], state["lastClosedShift"]), (False, 1))
        self.assertEqual(host.register(21), bcd(1, 2))

    def test_refusals_give_the_register_error(self):
        emu, host = self.register2x()
        cases = [  # mode, command, error
            (0, b"\x9A\x00", 0x66),                  # shift opened outside mode 1
            (3, b"\x5A", 0x8F),                       # closing a closed shift
            (1, b"\x49\x00" + bcd(100, 5), 0x8F),    # cash with the shift closed
        ]
        for mode, command, error in cases:
            with self.subTest(command=command.hex()):
                host.set_mode(mode)
                self.assertEqual(host.query(command)[:2], bytes([0x55, error]))
        host.set_mode(1)
        self.assertEqual(host.query(b"\x56\x02" + bcd(0, 4))[:2], b"\x55\x66")  # already in a mode
        self.assertEqual(emu("user-password 30"), "OK")
        host.ok(b"\x48")
        self.assertEqual(host.query(b"\x56\x01" + bcd(29, 4))[:2], b"\x55\x8C")
        host.ok(b"\x56\x01" + bcd(30, 4))

    def test_cash_in_and_out(self):
        emu, host = self.register2x()
        host.set_mode(1)
        host.ok(b"\x9A\x00")
        host.wait_report(0x71)
        cases = [  # command, sum in kopecks, error, cash after
            (0x49, 4294967295, 0x00, 4294967295),
            (0x4F, 4294967296, 0x08, 4294967295),
            (0x4F, 4294967295, 0x00, 0),
            (0x4F, 1, 0x98, 0),
            (0x49, 12345, 0x00, 12345),
        ]
        for command, kopecks, error, after in cases:
            with self.subTest(command=command, sum=kopecks):
                self.assertEqual(host.query(bytes([command, 0]) + bcd(kopecks, 5))[:2], bytes([0x55, error]))
                self.assertEqual(from_bcd(host.register(10)), after)
        for bad in (b"\x0A\x00\x00\x00\x00", b"\x00\x00\x00\x01"):  # not a packed decimal, short
            self.assertEqual(host.query(b"\x49\x00" + bad)[:2], b"\x55\x08")

    def open_shift_2x(self, host):
        host.set_mode(1)
        host.ok(b"\x9A\x00")
        host.wait_report(0x71)

    @staticmethod
    def position_eb(price, quantity, total, name=b"Tea"):
        """Tagged position: kopecks, thousandths, kopecks."""
        fixed = bytearray(42)
        fixed[0] = 0xEB
        fixed[2:9] = bcd(price, 7)
        fixed[9:14] = bcd(quantity, 5)
        fixed[14:21] = bcd(total, 7)
        fixed[21] = 0x01
        return bytes(fixed) + name

    @staticmethod
    def position_e6(price, quantity, difference, name=b"Soup"):
        """Single-command position: the sum is price x quantity plus the signed difference (kopecks)."""
        c = bytearray(104)
        c[0] = 0xE6
        c[2:2 + len(name)] = name
        c[66:72] = bcd(price, 6)
        c[72:77] = bcd(quantity, 5)
        c[77] = 0x01
        c[78] = 0x01 if difference <= 0 else 0x00
        c[79:85] = bcd(abs(difference), 6)
        c[87:103] = b"0" * 16
        return bytes(c)

    def test_receipt_taxes_by_tax_number(self):
        emu, host = self.register2x()
        self.open_shift_2x(host)
        tax = lambda number: from_bcd(host.register(61, number))
        self.assertEqual(tax(3), 0)                                          # no receipt yet
        host.ok(b"\x92\x00\x01")
        vat20 = bytearray(self.position_eb(12000, 1000, 12000))
        vat20[21] = 0x03                                                     # 20 %: computed, 20.00 of 120.00
        host.ok(bytes(vat20))
        vat10 = bytearray(self.position_eb(5500, 1000, 5500))
        vat10[21], vat10[22:29] = 0x02, bcd(499, 7)                          # 10 % with its own tax sum
        host.ok(bytes(vat10))
        soup = bytearray(self.position_e6(1100, 1000, 0))
        soup[85] = 0x05                                                      # 10/110 on a single-command position
        host.ok(bytes(soup))
        self.assertEqual([tax(n) for n in range(1, 7)], [0, 499, 2000, 0, 100, 0])
        host.ok(b"\xB8\x00\x00\x02" + bcd(500, 5))                           # the receipt's own 10 % tax
        self.assertEqual(tax(2), 500)
        self.assertEqual(host.query(b"\xB8\x00\x00\x07" + bcd(1, 5)), b"\x55\x46")
        host.ok(b"\x4A\x00\x01" + bytes(5))
        self.assertEqual([tax(n) for n in (2, 3, 5)], [500, 2000, 100])          # the receipt just closed
        self.assertEqual(host.query(bytes([0x91, 61, 7, 0])), b"\x55\x46")
        positions = control_json(emu, "receipts-2x")[-1]["positions"]
        self.assertEqual([(p["taxNumber"], p["taxSum"]) for p in positions], [(3, 2000), (2, 499), (5, 100)])

    def test_sale_and_return_with_exact_packed_sums(self):
        emu, host = self.register2x()
        self.open_shift_2x(host)
        host.ok(b"\x49\x00" + bcd(10000, 5))                    # 100.00 in the drawer
        host.ok(b"\x92\x00\x01")                                # sale
        self.assertEqual(host.register(19)[:4], bytes([0, 1]) + bcd(1, 2))
        host.ok(b"\xEA\x00\x01\x00")
        host.ok(self.position_eb(12345, 2500, 30863))             # 123.45 x 2.5 = 308.625 -> 308.63
        host.ok(self.position_e6(1, 99999999, -1))                # 0.01 x 99999.999, 0.01 off -> 999.99
        host.ok(b"\xB8\x00\x00\x01" + bcd(5000, 5))
        host.ok(b"\x43\x00\x00\x01\x00" + bcd(62, 5))          # the total down to 1308.00
        self.assertEqual(from_bcd(host.register(20)[:5]), 130800)
        self.assertEqual(from_bcd(host.query(b"\x3F")[23:28]), 130800)
        self.assertEqual(host.ok(b"\x99\x00\x02" + bcd(8000, 5)), bcd(122800, 5) + bcd(0, 5))    # card 80.00
        self.assertEqual(host.ok(b"\x99\x00\x01" + bcd(150000, 5)), bcd(0, 5) + bcd(27200, 5))  # cash, change
        host.ok(b"\x4A\x00\x01" + bytes(5))
        receipt = control_json(emu, "receipts-2x")[-1]
        self.assertEqual((receipt["type"], receipt["total"], receipt["discount"], receipt["payments"]),
                         (1, 130800, 62, {"1": 150000, "2": 8000}))
        self.assertEqual([(p["name"], p["sum"]) for p in receipt["positions"]], [("Tea", 30863), ("Soup", 99999)])
        self.assertEqual(from_bcd(host.register(10)), 10000 + 122800)
        # a return pays cash out of the drawer: not more than it holds
        host.ok(b"\x92\x00\x02")
        host.ok(self.position_eb(200000, 1000, 200000))
        self.assertEqual(host.query(b"\x4A\x00\x01" + bytes(5))[:2], b"\x55\x98")
        host.ok(b"\x59")                                         # cancelled: nothing counted
        host.ok(b"\x92\x00\x02")
        host.ok(self.position_eb(30863, 1000, 30863))
        host.ok(b"\x4A\x00\x01" + bytes(5))                     # the rest paid in cash at the close
        receipts = control_json(emu, "receipts-2x")
        self.assertEqual([(r["type"], r["number"], r["document"]) for r in receipts], [(1, 1, 3), (2, 3, 4)])
        self.assertEqual(from_bcd(host.register(10)), 132800 - 30863)
        self.assertEqual(host.register(52), bcd(4, 5))

    def test_receipt_refusals(self):
        emu, host = self.register2x()
        self.open_shift_2x(host)
        host.ok(b"\x92\x00\x01")
        cases = [  # command, error
            (b"\x92\x00\x01", 0x9B),                                 # a second receipt
            (self.position_eb(100, 0, 0), 0x0A),                         # no quantity
            (self.position_eb(100, 100000000, 100), 0x0A),               # over 99999.999
            (self.position_eb(4294967296, 1000, 100), 0x08),             # price over 42949672.95
            (self.position_eb(100, 1000, 4294967296), 0x08),             # sum over it
            (self.position_eb(100, 1000, 100)[:41], 0x46),               # short
            (b"\x43\x00\x00\x01\x00" + bcd(1, 5), 0x7B),              # discount above the total
            (b"\x48", 0x9B),                                             # leaving the mode with a receipt open
            (self.position_eb(1000, 1000, 1000), 0x00),
            (b"\x99\x00\x02" + bcd(1001, 5), 0x71),                    # card over the rest
            (b"\x99\x00\x0B" + bcd(1, 5), 0x46),                       # no such payment type
            (b"\x99\x00\x01" + bcd(0, 5), 0x08),
            (b"\x99\x00\x02" + bcd(1000, 5), 0x00),
            (self.position_eb(1000, 1000, 1000), 0x80),                  # a position after a payment
            (b"\x99\x00\x01" + bcd(1, 5), 0x75),                       # nothing left to pay
            (b"\x4A\x00\x01" + bytes(5), 0x00),
            (b"\x4A\x00\x01" + bytes(5), 0x9A),                        # no receipt open
            (b"\x92\x00\x03", 0x6A),                                  # no such receipt type
        ]
        for command, error in cases:
            with self.subTest(command=command[:3].hex()):
                self.assertEqual(host.query(command)[:2], bytes([0x55, error]))
        self.assertEqual(len(control_json(emu, "receipts-2x")), 1)
        # a shift open for over 24 hours takes no receipt and no cash until it is closed
        self.assertEqual(emu("expire-shift-2x"), "OK")
        self.assertEqual(host.register(18)[0], 1)
        expiry = host.register(18)[1:7]
        expires = datetime.datetime(2000 + from_bcd(expiry[2:3]), from_bcd(expiry[1:2]), from_bcd(expiry[0:1]),
                                    from_bcd(expiry[3:4]), from_bcd(expiry[4:5]), from_bcd(expiry[5:6]))
        self.assertLess(expires, datetime.datetime.now())
        for command in (b"\x92\x00\x01", b"\x49\x00" + bcd(1, 5)):
            self.assertEqual(host.query(command)[:2], b"\x55\xF0")
        host.set_mode(3)
        host.ok(b"\x5A")

    def test_fault_switches_leave_a_working_next_command(self):
        emu, host = self.register2x()
        self.open_shift_2x(host)
        cases = [  # switch, what the add's frame looks like: None (no answer) or its CRC being good
            ("drop-answer 1", None),
            ("corrupt 1", False),
            ("delay 50 1", True),
        ]
        for switch, crc_good in cases:
            with self.subTest(switch=switch):
                self.assertEqual(emu(switch), "OK")
                task = host._next("task_id")
                tid = host.send(bytes([0xC1, 0x01, task]) + host.password + b"\x49\x00" + bcd(100, 5))
                if crc_good is None:
                    with self.assertRaises(TimeoutError):
                        host.receive(timeout=0.1)
                else:
                    got, payload, ok = host.receive()
                    self.assertEqual((got, ok), (tid, crc_good))
                # the req gets the result of the one run; the next command works
                answer, ok = host.exchange(bytes([0xC3, task]))
                self.assertEqual((answer, ok), (b"\xA3\x55\x00", True))
                host.exchange(bytes([0xC2, task]))
                self.assertEqual(host.mode(), 0x01)
        self.assertEqual(from_bcd(host.register(10)), 300)
        # a late result: the add is taken (A1), the result comes with the register's own transport id
        self.assertEqual(emu("late-result 20"), "OK")
        task, answer = host.add(b"\x49\x00" + bcd(100, 5))
        self.assertEqual(answer, b"\xA1")
        self.assertEqual(host.receive()[:2], (0xF0, bytes([0xA6, task, 0x55, 0x00])))
        self.assertEqual(from_bcd(host.register(10)), 400)
        # the printer's condition shows in the mode answer while nothing prints
        self.assertEqual(emu("printer-flags 1"), "OK")
        self.assertEqual(host.query(b"\x45"), b"\x55\x01\x01")
        self.assertEqual(emu("clear"), "OK")
        self.assertEqual(host.query(b"\x45"), b"\x55\x01\x00")
        for bad in ("late-reports x", "late-result 0", "printer-flags 256", "user-password -1"):
            self.assertEqual(emu(bad)[:3], "ERR")

    def test_fiscal_documents_by_number(self):
        emu, host = self.register2x()
        self.open_shift_2x(host)                                  # document 1
        host.ok(b"\x49\x00" + bcd(100, 5))                       # 2: not a fiscal document
        for receipt_type in (1, 2):                               # 3 and 4
            host.ok(b"\x92\x00" + bytes([receipt_type]))
            host.ok(self.position_eb(4321, 1000, 4321))
            host.ok(b"\x4A\x00\x01" + bytes(5))
        host.set_mode(3)
        host.ok(b"\x5A")                                          # 5
        host.wait_report(0x23)
        cases = [  # number, type, tail after the fiscal sign (None: not there)
            (1, 2, bytes([1, 0])),
            (3, 3, bytes([1]) + (4321).to_bytes(5, "little")),
            (4, 3, bytes([2]) + (4321).to_bytes(5, "little")),
            (5, 5, bytes([1, 0])),
            (2, None, None),
            (6, None, None),
        ]
        for number, kind, tail in cases:
            with self.subTest(number=number):
                answer = host.query(b"\xA4\x40" + number.to_bytes(4, "little"))
                if kind is None:
                    self.assertEqual(answer, b"\x55\xAC")
                    continue
                data = answer[2:]
                self.assertEqual((answer[:2], data[0], int.from_bytes(data[7:11], "little"), data[15:]),
                                 (b"\x55\x00", kind, number, tail))
        host.set_mode(6)
        host.ok(b"\xAB" + bcd(3, 5))
        self.assertEqual(host.wait_report(0x26), (0x06, 2))
        self.assertEqual(host.query(b"\xAB" + bcd(2, 5))[:2], b"\x55\xAC")

    def receipt_2x(self, host, receipt_type=1):
        host.ok(b"\x92\x00" + bytes([receipt_type]))
        host.ok(self.position_eb(4321, 1000, 4321))
        return b"\x4A\x00\x02" + bytes(5)  # its close, the rest paid electronically

    def test_documents_list_what_the_storage_made(self):
        emu, host = self.register2x()
        self.open_shift_2x(host)
        host.ok(b"\x49\x00" + bcd(100, 5))                   # cash in: no fiscal document
        for receipt_type in (1, 2, 7, 8, 4):
            host.ok(self.receipt_2x(host, receipt_type))
        host.set_mode(3)
        host.ok(b"\x5A")
        host.wait_report(0x23)
        docs = fiscal_documents(self, emu)
        self.assertEqual([("openShift", 0, 1, 0), ("sell", 4321, 1, 1), ("sellReturn", 4321, 1, 2),
                          ("sellCorrection", 4321, 1, 3), ("sellReturnCorrection", 4321, 1, 4), ("other", 4321, 1, 5),
                          ("closeShift", 0, 1, 0)],
                         [(d["type"], d["total"], d["shift"], d["receipt"]) for d in docs])
        self.assertEqual([1, 3, 4, 5, 6, 7, 8], [d["number"] for d in docs])  # the cash in took number 2
        kept = host.query(b"\xA4\x40" + docs[1]["number"].to_bytes(4, "little"))[2:]
        self.assertEqual(str(int.from_bytes(kept[11:15], "little")), docs[1]["sign"])

    def test_reboot_and_the_reboot_fault_at_the_close(self):
        """reboot drops the link and the open receipt; the fault restarts the
        register at the close, before (no document) or after it made the
        document (made, no answer); the kept results are gone either way."""
        emu, host = self.register2x()
        self.open_shift_2x(host)
        host.set_mode(1)
        self.receipt_2x(host)
        self.assertEqual("OK", emu("reboot"))
        with self.assertRaises((ConnectionError, TimeoutError)):
            host.receive(timeout=10)
        host = self.register_host_2x(emu)
        self.assertEqual(host.register(19)[0], 0)                # no receipt open
        self.assertEqual(host.register(18)[0], 1)                # the shift stays
        for moment, made in (("before-close", 0), ("after-close", 1)):
            with self.subTest(moment=moment):
                before = len(fiscal_documents(self, emu))
                self.assertEqual("OK", emu("fault reboot %s once" % moment))
                host.set_mode(1)
                close = self.receipt_2x(host)
                host.send(bytes([0xC1, 0x01, 0x30]) + host.password + close)  # task 30h
                with self.assertRaises((ConnectionError, TimeoutError)):
                    host.receive(timeout=10)
                host = self.register_host_2x(emu)
                self.assertEqual(host.exchange(bytes([0xC3, 0x30]))[0][:1], b"\xB3")  # the result is gone
                self.assertEqual(before + made, len(fiscal_documents(self, emu)))
                self.assertEqual(host.register(19)[0], 0)
                host.set_mode(1)
                host.ok(self.receipt_2x(host))
                self.assertEqual(before + made + 1, len(fiscal_documents(self, emu)))

    def register_host_2x(self, emu):
        host = Host2x.tcp(int(emu.lines["LISTENING"]))
        self.addCleanup(host.close)
        return host

    def test_settings_tables_and_cliche(self):
        emu, host = self.register2x()
        cliche = b"VELMORA KITCHEN".ljust(48)
        self.assertEqual(host.ok(b"\x46\x06\x00\x01\x01"), cliche)
        cases = [  # mode, command, error
            (0, b"\x50\x06\x00\x01\x01ABC", 0x66),             # written outside mode 4
            (4, b"\x46\x63\x00\x01\x01", 0x91),                # no such table
            (4, b"\x46\x06\x01\x00\x01", 0x92),                # row 256
            (4, b"\x46\x06\x00\x01\x09", 0x93),                # no such field
            (4, b"\x50\x02\x00\x01\x01\x01\x02", 0x46),      # longer than the field
            (4, b"\x50\x06\x00\x01\x01" + b"\xFD\xFE".ljust(48), 0x00),
            (4, b"\x50\x02\x00\x01\x57\x00\x11\x22\x33\x44\x55", 0x00),
            (4, b"\x6B", 0x66),                                    # the reset only outside a mode
        ]
        for mode, command, error in cases:
            with self.subTest(command=command[:5].hex()):
                host.set_mode(mode)
                self.assertEqual(host.query(command)[:2], bytes([0x55, error]))
        self.assertEqual(host.ok(b"\x46\x06\x00\x01\x01")[:3], b"\xFD\xFE ")
        self.assertEqual(emu("table-2x 2 1 87"), "OK 00 11 22 33 44 55")
        host.ok(b"\x6C")
        self.assertEqual(control_json(emu, "state-2x")["printed"], 1)
        host.set_mode(0)
        host.ok(b"\x6B")
        self.assertEqual(host.ok(b"\x46\x06\x00\x01\x01"), cliche)
        self.assertEqual(emu("table-2x 2 1 87"), "OK 00 1A 2B 3C 4D 5E")

    def test_picture_upload_read_back_and_print(self):
        emu, host = self.register2x()
        lines = [b"\xFF\x00\xFD", b"\x81\xFE\x18", b"\x00\x00\x00"]
        host.set_mode(4)
        for line in lines:  # each line added without waiting for its result
            self.assertEqual(host.add(b"\x8B" + line, flags=0x00)[1], b"\xA1")
        self.assertEqual(host.ok(b"\x8C")[2:], b"\x00\x01")       # none stored, one open
        self.assertEqual(host.ok(b"\x9E"), b"\x01")
        self.assertEqual(host.ok(b"\x90\x01"), b"\x03\x00\x03\x00")
        self.assertEqual([host.ok(b"\x86") for _ in lines], lines)
        self.assertEqual(host.query(b"\x86")[:2], b"\x55\x6B")
        self.assertEqual(host.ok(b"\x7D\x02"), (65536 - 9).to_bytes(4, "big") + b"\x01")
        self.assertEqual(control_json(emu, "pictures-2x"), [{"width": 24, "height": 3}])
        cases = [  # command, error
            (b"\x8B\x01\x02", 0x00),
            (b"\x8B\x01", 0x46),                  # another width in one picture
            (b"\x9E", 0x00),
            (b"\x9E", 0x46),                       # none open
            (b"\x8B" + bytes(255), 0x00),
            (b"\x8D\x01\x02\x00\x10", 0x00),
            (b"\x8D\x01\x09\x00\x10", 0x6F),   # no picture 9
            (b"\x90\x09", 0x6F),
            (b"\x8A\x00", 0x00),
            (b"\x90\x01", 0x6F),                  # all deleted
        ]
        for command, error in cases:
            with self.subTest(command=command[:3].hex()):
                self.assertEqual(host.query(command)[:2], bytes([0x55, error]))
        for _ in range(11):                                   # pictures 2-12: number 10 asked for in binary
            host.add(b"\x8B\x01", flags=0x00)
            host.ok(b"\x9E")
        self.assertEqual((host.ok(b"\x90\x0A"), host.ok(b"\x90\x10")), (b"\x01\x00\x01\x00", b"\x01\x00\x01\x00"))
        host.ok(b"\x8A\x00")
        for _ in range(65536 // 255):  # 257 lines: one byte left
            host.add(b"\x8B" + bytes(255), flags=0x00)
        self.assertEqual(host.query(b"\x8B" + bytes(255))[:2], b"\x55\x6E")  # the memory is full

    def test_printed_lines_read_back_as_the_last_document(self):
        emu, host = self.register2x()
        host.set_mode(2)
        self.assertEqual(host.query(b"\xC3\x03\x00\x00"), b"\x55\xAA")          # nothing printed yet
        host.add(b"\x4C" + b"Hello", flags=0x00)                                    # no result asked for
        host.add(b"\x87\x00\x01\x02\x01\x03\x05\x01\x01\x00\x00\x00" + b"Big", flags=0x00)
        host.add(b"\x4C" + b"\x09W\x09i\x09d\x09e", flags=0x00)                   # double width
        self.assertEqual(host.query(b"\xC3\x03\x00\x00"), b"\x55\xAA")          # the document goes on
        host.ok(b"\x73")
        lines = [host.ok(b"\xC3\x03\x00\x00")] + [host.ok(b"\xC3\x02\x00\x00") for _ in range(2)]
        self.assertEqual(lines, [bytes(11) + b"Hello", bytes([0, 0, 2, 1, 3, 5, 0, 0, 0, 0, 0]) + b"Big",
                                 bytes([0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0]) + b"Wide"])
        self.assertEqual(host.query(b"\xC3\x02\x00\x00"), b"\x55\x6B")           # past the last line
        self.assertEqual(host.ok(b"\xC3\x03\x00\x00"), lines[0])                 # read again from the first
        host.set_mode(1)
        self.assertEqual(host.query(b"\xC3\x03\x00\x00"), b"\x55\x66")          # only in mode 2
        self.assertEqual(host.query(b"\x73"), b"\x55\x66")
        # a receipt prints its text lines and the register's own
        host.ok(b"\x9A\x00")
        host.wait_report(0x71)
        host.ok(b"\x92\x00\x01")
        host.add(b"\x4C" + b"Table 5", flags=0x00)
        host.ok(self.position_eb(500, 2000, 1000))
        host.ok(b"\x4A\x00\x01" + bytes(5))
        host.set_mode(2)
        self.assertEqual(host.ok(b"\xC3\x03\x00\x00")[11:], b"Table 5")
        self.assertEqual(host.ok(b"\xC3\x02\x00\x00")[11:], b"Tea 2 X 5.00 = 10.00")
        self.assertEqual(control_json(emu, "print-2x")["last"][2]["text"], "TOTAL 10.00")
        printed = control_json(emu, "printed")
        self.assertEqual([(p["kind"], p["text"]) for p in printed[:3]], [("text", "Hello"), ("text", "Big"), ("text", "Wide")])
        self.assertEqual((printed[2]["doubleWidth"], printed[1]["doubleHeight"], printed[1]["font"]), (True, True, 2))
        self.assertIn(("document", "TOTAL 10.00"), [(p["kind"], p["text"]) for p in printed])
        self.assertEqual(control_json(emu, "printed %d" % printed[-1]["n"]), printed[-1:])

    def test_tags_written_in_blocks_reports_and_tlv_data(self):
        emu, host = self.register2x()

        def write_tag(tag, value, flags=1):
            record = struct.pack("<HH", tag, len(value)) + value
            blocks = [record[i:i + 100] for i in range(0, len(record), 100)]
            return [host.query(bytes([0xE8, flags, len(blocks), i]) + b)[:2] for i, b in enumerate(blocks)]

        def read_stream(open_command, next_command):
            head = host.query(open_command)
            data = b""
            for _ in range(100):
                answer = host.query(next_command)
                if answer[:2] != b"\x55\x00":
                    break
                data += answer[2:]
            self.assertEqual(answer, b"\x55\xDA")
            return head, data

        def tags(data):
            out, at = {}, 0
            while at < len(data):
                tag, length = struct.unpack("<HH", data[at:at + 4])
                out[tag] = data[at + 4:at + 4 + length]
                at += 4 + length
            return out
        self.assertEqual(write_tag(1048, b"N" * 96), [b"\x55\x00"])               # 100 bytes: one block
        self.assertEqual(write_tag(1009, b"A" * 97), [b"\x55\x00"] * 2)           # 101 bytes: two
        self.assertEqual(write_tag(1008, b"user", flags=3), [b"\x55\x00"])
        self.assertEqual(host.query(b"\xE8\x01\x02\x01" + b"x"), b"\x55\x46")  # a second block without a first
        self.assertEqual(emu("tag-error-2x 1207 93"), "OK")
        self.assertEqual(write_tag(1207, b"\x01"), [b"\x55\x93"])
        self.assertEqual(write_tag(1207, b"\x01"), [b"\x55\x00"])                 # once only
        state = control_json(emu, "storage-2x")
        self.assertEqual((sorted(state["written"]), list(state["user"]), state["written"]["1009"]["flags"]),
                         (["1009", "1048", "1207"], ["1008"], 1))
        # the registration report takes the tags over; it prints in mode 6
        host.set_mode(1)
        self.assertEqual(host.query(b"\xA6"), b"\x55\x66")
        host.set_mode(6)
        host.ok(b"\xA6")
        self.assertEqual(host.wait_report(0x26), (0x06, 2))
        self.assertEqual(host.register(55)[:3], b"\x00\xA6\x55")
        head, data = read_stream(b"\xA4\x44\x02\xFF\xFF", b"\xA4\x47")
        registration = tags(data)
        self.assertEqual((head, registration[1048], registration[1037]), (b"\x55\x00", b"N" * 96, b"0000000001012345"))
        self.assertEqual(host.query(b"\xA4\x44\x01\xFF\xFF"), b"\x55\xDA")      # the registration before it
        self.assertEqual(host.ok(b"\xA4\x44\x00\x02" + struct.pack("<H", 1037)),
                         b"\x01" + struct.pack("<HH", 1037, 16) + b"0000000001012345")
        self.assertEqual(host.ok(b"\xA4\x44\x01\x02" + struct.pack("<H", 1009))[:1], b"\x02")
        self.assertEqual(host.query(b"\xA4\x44\x00\x02" + struct.pack("<H", 1111)), b"\x55\xDA")
        # a document's TLV data in blocks
        head, data = read_stream(b"\xA4\x45" + struct.pack("<I", 1), b"\xA4\x46")
        document = tags(data)
        self.assertEqual((head[:4], struct.unpack("<H", head[4:6])[0]), (b"\x55\x00\x01\x00", len(data)))
        self.assertEqual((document[1040], document[1009]), (struct.pack("<I", 1), b"A" * 97))
        self.assertEqual(host.query(b"\xA4\x45" + struct.pack("<I", 9)), b"\x55\xDA")
        self.assertEqual(host.query(b"\xA4\x46"), b"\x55\xDA")
        self.assertEqual(emu("p2x interrupt 1"), "OK")                                # an interrupted reading
        host.query(b"\xA4\x45" + struct.pack("<I", 1))
        self.assertEqual(host.query(b"\xA4\x46"), b"\x55\xEE")
        self.assertEqual(host.register(55)[2:4], b"\x03\x03")
        self.assertEqual(host.query(b"\xA4\x46")[:2], b"\x55\x00")
        self.assertEqual(emu("error-2x A446 F3"), "OK")                               # one sub-command refused
        host.query(b"\xA4\x45" + struct.pack("<I", 1))
        self.assertEqual(host.query(b"\xA4\x46"), b"\x55\xF3")
        self.assertEqual(host.query(b"\xA4\x46")[:2], b"\x55\x00")
        status = host.ok(b"\xA4\x30")                                               # the storage's status
        self.assertEqual((status[0], status[10:26], struct.unpack("<I", status[26:30])[0]), (3, b"9999078900012345", 1))
        self.assertEqual(host.ok(b"\xA4\x10")[:3], b"\x00\x00\x00")                 # its shift: closed, none yet
        # archive closing, then a restart asked by the user
        host.ok(b"\xA7")
        self.assertEqual(host.wait_report(0x26), (0x06, 2))
        self.assertEqual(host.ok(b"\xCE\x41"), b"")
        state = control_json(emu, "state-2x")
        self.assertEqual((state["mode"], state["restarts"], state["document"]), (0, 1, 2))
        for bad in ("tag-error-2x x 93", "tag-error-2x 1 00", "error-2x A44646 F3"):
            self.assertTrue(emu(bad).startswith("ERR"), bad)

    def test_firmware_blocks_repeats_check_and_restart(self):
        emu, host = self.register2x()
        image = bytes(i * 7 % 251 for i in range(600))
        blocks = [image[i:i + 200] for i in range(0, len(image), 200)]
        crc = lambda data: "%08x" % (zlib.crc32(data) & 0xFFFFFFFF)
        block = lambda i: b"\xEC\x04" + struct.pack("<H", i) + blocks[i]
        self.assertEqual(control_json(emu, "firmware"), {"blocks": 0, "bytes": 0, "crc32": "00000000", "ended": False,
                                                         "reboots": 0})
        self.assertEqual(host.query(b"\xEC\x04\x00\x00x"), b"\x55\x66")         # no transfer announced
        host.ok(b"\xEC\x03" + struct.pack("<H", 3))
        self.assertEqual(host.query(b"\xEC\x04\x00\x00" + b"\xFD" * 119), b"\x55\x46")   # 238 counted bytes
        self.assertEqual(emu("p2x repeat-block 1"), "OK")
        self.assertEqual(host.add(block(0), flags=0x00)[1], b"\xA1")               # blocks go without a result
        host.ok(block(1))
        self.assertEqual(host.query(block(2)), b"\x55\xEE")                       # block 1 again, please
        self.assertEqual(host.register(55), bytes([0, 0, 0x04, 0x20, 0, 0, 0, 1]))
        host.ok(block(1))
        host.ok(block(2))
        self.assertEqual(control_json(emu, "firmware"), {"blocks": 3, "bytes": 600, "crc32": crc(image), "ended": False,
                                                         "reboots": 0})
        host.ok(b"\xEC\x05")
        self.assertTrue(control_json(emu, "firmware")["ended"])
        host.set_mode(4)
        host.ok(b"\x9C\x01")
        self.assertNotEqual(host.ok(b"\x84"), image[:200])                          # installed at the restart only
        host.ok(b"\xCE\x00")
        self.assertEqual(host.ok(b"\xEC\x00"), b"")                                # ready again
        host.set_mode(4)
        host.ok(b"\x9C\x01")
        read = b""
        for _ in range(10):
            answer = host.query(b"\x84")
            if answer[:2] != b"\x55\x00":
                break
            read += answer[2:]
        self.assertEqual((read, answer), (image, b"\x55\x6B"))
        self.assertEqual(control_json(emu, "firmware")["reboots"], 1)
        # an image that fails its check; a missing block; the configuration update mode
        self.assertEqual(emu("p2x bad-firmware"), "OK")
        host.ok(b"\xEC\x03" + struct.pack("<H", 1))
        host.ok(block(0))
        self.assertEqual(host.query(b"\xEC\x05"), b"\x55\xEE")
        self.assertEqual(host.register(55)[2:4], b"\x04\x20")
        host.ok(b"\xEC\x03" + struct.pack("<H", 2))
        self.assertEqual(host.query(block(1)), b"\x55\xEE")                       # block 0 never came
        self.assertEqual(host.register(55)[6:8], b"\x00\x00")
        self.assertEqual(host.query(b"\xEC\x07\x06\x00\x01\x01"), b"\x55\x66")    # outside the update mode
        host.ok(b"\xEC\x01")
        self.assertEqual(host.query(b"\xEC\x01"), b"\x55\xEE")                  # already in it
        self.assertEqual(host.register(55)[2:4], b"\x04\x08")
        self.assertEqual(host.ok(b"\xEC\x07\x06\x00\x01\x01"), host.ok(b"\x46\x06\x00\x01\x01"))
        self.assertEqual(host.register(56, 4, 10), bytes([0, 0, 0, 4, 10]))
        host.ok(b"\xEC\x06\x38\x04\x0A" + b"\x01\x02")                        # a counter written back
        self.assertEqual(host.register(56, 4, 10), b"\x01\x02")
        self.assertEqual(len(host.register(58)), 15)
        self.assertEqual(host.query(bytes([0x91, 56, 3, 1])), b"\x55\x6C")       # no such counter
        host.ok(b"\xEC\x02")
        self.assertEqual(host.register(36), b"\x14")
        self.assertEqual(host.query(b"\x51\x00\x14\x01\x01\x00\x00\x00"), b"\x55\xF2")   # no templates
        for bad in ("p2x repeat-block x", "p2x what"):
            self.assertFalse(emu(bad).startswith("OK"), bad)

    def test_online_update_backup_flash_and_restore(self):
        emu, host = self.register2x()
        self.assertEqual(emu("template-2x 1 2 4"), "OK")                    # kind 1: two rows of lines 0-4
        host.set_mode(4)
        for line in (b"\xF0\x0F", b"\x0F\xF0"):
            host.add(b"\x8B" + line, flags=0x00)
        host.ok(b"\x9E")
        host.ok(b"\x50\x06\x00\x01\x01" + b"Kitchen")                       # a cliche line
        cliche = host.ok(b"\x46\x06\x00\x01\x01")
        host.ok(b"\xEC\x01")
        host.ok(b"\xEC\x06\x38\x01\x01" + b"\x09\x08")                      # a counter's own value
        # the backup: the template's parts, as the host reads them
        probe = host.query(b"\x51\x00\x14\x01\x02\x00\x00\x00")
        self.assertEqual((len(probe), probe[16]), (17, 4))
        parts, first = [], 0
        while first <= probe[16]:
            answer = host.query(b"\x51\x00\x14\x01\x02\x00" + bytes([first, probe[16]]))
            parts.append((first, answer[3], answer[4:]))
            first = answer[3] + 1
        self.assertEqual([(f, l, len(b)) for f, l, b in parts], [(0, 2, 48), (3, 4, 32)])
        self.assertEqual(host.query(b"\x51\x00\x14\x01\x03\x00\x00\x00"), b"\x55\xF2")   # no row 3
        self.assertEqual(host.query(b"\x51\x00\x14\x02\x01\x00\x00\x00"), b"\x55\xF2")   # no kind 2
        # the flash: the register starts from the factory's data, still in the update mode
        host.ok(b"\xEC\x03\x01\x00")
        host.ok(b"\xEC\x04\x00\x00" + b"image")
        host.ok(b"\xEC\x05")
        self.assertEqual(host.ok(b"\x9D\x91")[4:], b"\x47\x21")                   # the application's build ...
        host.ok(b"\xCE\x00")
        self.assertEqual(host.ok(b"\x9D\x91")[4:], b"\x47\x22")                   # ... is the new image's
        self.assertEqual(host.ok(b"\x9D\x11")[4:], b"\x47\x21")
        self.assertEqual(host.ok(b"\x8C")[2], 0)                                 # no pictures
        self.assertNotEqual(host.ok(b"\x46\x06\x00\x01\x01"), cliche)
        self.assertEqual(host.register(56, 1, 1), bytes([0, 0, 0, 1, 1]))
        self.assertEqual(host.query(b"\x51\x00\x14\x01\x02\x00\x00\x03")[4:], bytes(48))   # blank lines
        # the restore
        for first, last, data in parts:
            host.ok(b"\x51\x01\x14\x01\x02\x00" + bytes([first, last]) + data)
        self.assertEqual(host.query(b"\x51\x01\x14\x01\x02\x00\x00\x00" + b"x"), b"\x55\x46")   # not a line's size
        host.ok(b"\xEC\x06\x38\x01\x01" + b"\x09\x08")
        self.assertEqual(host.register(10), bcd(0, 7))                         # the cash, lost with the flash ...
        host.ok(b"\xEC\x06\x0A\x00\x00" + bcd(12345, 7))                      # ... and written back
        self.assertEqual(host.register(10), bcd(12345, 7))
        host.ok(b"\xEC\x02")
        host.set_mode(4)
        host.ok(b"\x50\x06\x00\x01\x01" + b"Kitchen")
        for line in (b"\xF0\x0F", b"\x0F\xF0"):
            host.add(b"\x8B" + line, flags=0x00)
        host.ok(b"\x9E")
        self.assertEqual(host.ok(b"\x46\x06\x00\x01\x01"), cliche)
        self.assertEqual(host.register(56, 1, 1), b"\x09\x08")
        self.assertEqual(control_json(emu, "pictures-2x"), [{"width": 16, "height": 2}])
        restored = control_json(emu, "templates-2x")["1"][1]
        self.assertEqual(" ".join(restored).replace(" ", ""), b"".join(p[2] for p in parts).hex().upper())
        self.assertTrue(emu("template-2x 0 1 1").startswith("ERR"))

    def test_network_tunnel_through_the_waiting_task(self):
        emu, host = self.register2x()

        def unsolicited():
            while True:
                tid, data, _ = host.receive()
                if tid == 0xF0:
                    return data
        self.assertEqual(host.add(b"", task=0xDE)[1], b"\xA1")                 # the waiting task armed
        task, answer = host.add(b"\xDA\x03\x00\x01\x00")                     # reset and a version request
        self.assertEqual(answer, b"\xA3\x55\x00")
        self.assertEqual(unsolicited(), b"\xA6\xDE\xDA\x40\x01\x03")            # the answer, as the task's result
        host.exchange(bytes([0xC2, task]))
        self.assertEqual(emu("tunnel connect 0 ofd.example 7777"), "OK")         # waits for the next waiting task
        self.assertEqual(host.add(b"", task=0xDF)[1], b"\xA1")
        self.assertEqual(unsolicited(), b"\xA6\xDF\xDA\x60\x02\x61\x1E\x50\x01\xFF\x70\x0Bofd.example")
        host.query(b"\xDA\x10\x01\x01\x20\x02OK")                              # connected, two bytes received
        state = control_json(emu, "tunnel")
        self.assertEqual((state["resets"], state["sockets"][0]), (1, {"connected": True, "connects": 1, "received": "4F 4B"}))

    def test_line_buffer_of_model_76(self):
        emu, host = self.register2x()
        self.assertEqual(host.query(b"\x7E\x00\xFF"), b"\x55\x6C")                # model 69 has none
        self.assertEqual(emu("model-2x 76"), "OK")
        self.assertEqual((host.query(b"\x3F")[14], host.query(b"\xA5")[3]), (76, 76))
        for slot in range(3):
            host.ok(bytes([0x7E, slot]) + b"\xFF" * 48)
        self.assertEqual(host.query(b"\x7F\x00\x03\x02\x01"), b"\x55\x46")      # slot 3 never loaded
        host.ok(b"\x7F\x00\x02\x02\x01")
        self.assertEqual(control_json(emu, "printed")[-1]["text"], "buffered lines 0-2 alignment 2")
        self.assertEqual(host.query(b"\x7F\x00\x00\x02\x01"), b"\x55\x46")      # the buffer is empty again
        answers = [host.query(bytes([0x7E, slot]) + b"\x00" * 48) for slot in range(171)]   # 8192 bytes at most
        self.assertEqual((answers[169], answers[170]), (b"\x55\x00", b"\x55\x6E"))
        self.assertTrue(emu("model-2x 0").startswith("ERR"))

    def test_beeps(self):
        emu, host = self.register2x()
        divisor = 65536 - 921600 // 440
        host.ok(bytes([0x88, divisor >> 8, divisor & 0xFF, 50]))             # 440 Hz for 500 ms, in any mode
        host.add(b"\x47", flags=0x00)                                        # the plain beep, no result awaited
        host.ok(bytes([0x88, 0xFE, 0x8C, 30]))                               # 921600 / 372: 2477 Hz
        self.assertEqual(host.query(b"\x88\x00\x00\x01"), b"\x55\x46")        # no divisor
        self.assertEqual(control_json(emu, "beep-2x"), [{"frequency": 440, "ms": 500}, {"frequency": 0, "ms": 0},
                                                        {"frequency": 2477, "ms": 300}])

    def test_barcodes_drawn_by_the_register_and_marking_codes(self):
        emu, host = self.register2x()
        text = bytes(range(65, 91)) * 10                                            # 260 bytes: three blocks
        first = bytearray(115)
        first[0:9] = bytes([0xC1, 0x80, 2, 3, 4, 0, 0x01, 0x01, 2])
        first[15:] = text[:100]
        host.ok(bytes(first))
        host.ok(bytes([0xC2, 0x80]) + text[100:200])
        host.ok(bytes([0xC2, 0x00]) + text[200:] + bytes(40))
        self.assertEqual(host.query(bytes([0xC2, 0x00]) + bytes(100)), b"\x55\x46")    # nothing announced
        pdf = bytearray(115)
        pdf[0:11] = bytes([0xC1, 0x01, 1, 2, 0, 0, 0x12, 0, 3, 0, 5])
        pdf[15:18] = b"PDF"
        host.ok(bytes(pdf))
        self.assertEqual(control_json(emu, "barcodes-2x"), [
            {"type": "qr", "text": text.decode(), "alignment": 2, "scale": 3, "version": 4, "correction": 2, "columns": 0,
             "overlay": False},
            {"type": "pdf417", "text": "PDF", "alignment": 1, "scale": 2, "version": 0, "correction": 3, "columns": 5,
             "overlay": False}])
        printed = [(p["kind"], p["type"], p["text"]) for p in control_json(emu, "printed")]
        self.assertEqual(printed, [("barcode", "qr", text.decode()), ("barcode", "pdf417", "PDF")])
        self.assertEqual(emu("p2x no-barcodes"), "OK")
        self.assertEqual(host.query(bytes(pdf)), b"\x55\x6C")
        code = b"010460406000600021N4N57RSCBUZTQ"
        cases = [(b"\xEF\x08\x01" + code, b"\x55\x00\x00\x05" + code[:14]),
                 (b"\xEF\x08\x21" + code[:5], b"\x55\x00\x00\x05" + code[:5]),
                 (b"\xEF\x08\x01", b"\x55\x46"),                                # no code
                 (b"\xEF\x08\x02" + code, b"\x55\x46")]                         # no such type
        for command, expected in cases:
            with self.subTest(command=command[:3].hex()):
                self.assertEqual(host.query(command), expected)

    def test_pty_link(self):
        emu = self.start("--protocol", "2", "--no-tcp", "--pty")
        fd, read = pty_link(self, emu.lines["PTY"])
        host = Host2x(lambda data: os.write(fd, data), read)
        self.assertEqual(host.query(b"\x3F")[0], 0x44)
        host.set_mode(1)
        host.ok(b"\x9A\x00")
        self.assertEqual(host.wait_report(0x71), (0x01, 2))
        self.assertEqual(host.register(18)[0], 1)

    def test_queue_refusals_and_recovery(self):
        emu, host = self.register2x()
        self.assertEqual(host.exchange(b"\xC4")[0], b"\xA2")  # an empty queue
        cases = [  # refusal, the host's recovery: (packet, answer code) in order, None: the add again
            ("B1", [None]),
            ("B2", [(b"\xC4", 0xA3), None]),
            ("A5", [("req", 0xB3), None]),
        ]
        for code, recovery in cases:
            with self.subTest(code=code):
                self.assertEqual(emu("queue-refuse " + code), "OK")
                task, answer = host.add(b"\x49\x00" + bcd(100, 5))
                self.assertEqual(answer[0], int(code, 16))
                if code == "A5":
                    self.assertEqual(answer[1], task)
                for step in recovery:
                    if step is None:
                        self.assertEqual(host.add(b"\x3F", task=task)[1][:2], b"\xA3\x44")
                        host.exchange(bytes([0xC2, task]))
                    else:
                        packet = bytes([0xC3, task]) if step[0] == "req" else step[0]
                        self.assertEqual(host.exchange(packet)[0][0], step[1])
        self.assertEqual(control_json(emu, "state-2x")["document"], 0)  # no refused command ran
        self.assertEqual(host.exchange(b"\xC4")[0], b"\xA2")
        self.assertEqual(emu("queue-refuse C5")[:3], "ERR")
        # an access password is checked on every add once it is set
        self.assertEqual(emu("access-password 123456"), "OK")
        self.assertEqual(host.query(b"\x45"), b"\x55\x8C")
        host.password = bcd(3456, 2)
        self.assertEqual(host.query(b"\x45"), b"\x55\x00\x00")
        # a host frame with a broken CRC is not answered; the req that follows is
        host.send(b"\xC4", bad_crc=True)
        with self.assertRaises(TimeoutError):
            host.receive(timeout=0.1)
        self.assertEqual(host.exchange(b"\xC4")[0], b"\xA2")

    def test_errors_set_on_the_control_port(self):
        emu, host = self.register2x()
        self.open_shift_2x(host)
        self.assertEqual(emu("error-2x 4A 67"), "OK")              # the close fails: no paper
        self.assertEqual(emu("extra-info-2x 0206 044D"), "OK")
        host.ok(b"\x92\x00\x01")
        host.ok(self.position_eb(500, 1000, 500))
        cases = [  # command, its answer, register 55 after it
            (b"\x4A\x00\x01" + bytes(5), b"\x55\x67", bytes([0, 0x9A, 0x55, 0])),
            (b"\x4A\x00\x01" + bytes(5), b"\x55\x00", bytes([0, 0x9A, 0x55, 0])),   # used up: closed
            (b"\x45", b"\x55\x01\x00", None),
        ]
        for command, answer, register55 in cases:
            with self.subTest(command=command[:1].hex()):
                self.assertEqual(host.query(command), answer)
                if register55 is not None:
                    self.assertEqual(host.register(55), register55)
        self.assertEqual(emu("error-2x 92 EE"), "OK")
        self.assertEqual(host.query(b"\x92\x00\x01"), b"\x55\xEE")
        self.assertEqual(host.register(55), bytes([0, 0, 0x02, 0x06, 0x04, 0x4D, 0, 0]))
        self.assertEqual(len(control_json(emu, "receipts-2x")), 1)
        for bad in ("error-2x 4A 00", "error-2x 4A", "extra-info-2x 02", "extra-info-2x 0206 0102030405"):
            self.assertEqual(emu(bad)[:3], "ERR")


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)
