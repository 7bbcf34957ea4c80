#!/usr/bin/env python3
"""Self-test of the protocol 5.0 register emulator: starts the program given on
the command line and talks to it as a host would, with a framing of its own
(TCP on 127.0.0.1 and a pseudo terminal): the detection probe in both protocol
modes, channels and answer ids, acknowledgements, repeat requests, frame
numbering, the answer table, every fault switch and the frame log.
Standard library only; no wait over 100 ms."""

import os
import select
import socket
import subprocess
import sys
import tempfile
import termios
import time
import tty
import unittest

BINARY = None
PROBE = bytes.fromhex("24400D002001F7407465737465FE010000C402")
FISCAL, SYSTEM, TRAPP, BOOT, LOG = 0xC3, 0xC5, 0xC2, 0xE0, 0xF5


def crc8(data):
    crc = 0xFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = ((crc << 1) ^ 0x31) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
    return crc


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


class EmulatorTest(unittest.TestCase):
    def start(self, *args):
        emu = Emulator(*args)
        self.addCleanup(emu.stop)
        return emu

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
        emu("reboot")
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
        log = os.path.join(tempfile.mkdtemp(prefix="rvk10-emulator-test-"), "frames.log")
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
        fd = os.open(emu.lines["PTY"], os.O_RDWR | os.O_NOCTTY)
        self.addCleanup(os.close, fd)
        tty.setraw(fd, termios.TCSANOW)

        def read(timeout):
            r, _, _ = select.select([fd], [], [], min(timeout, 0.1))
            return os.read(fd, 4096) if r else b""
        reader = FrameReader(read)
        os.write(fd, host_frame(32, FISCAL, b"\x00\x40" + b"22", ask_ack=True))
        ack = reader.next()
        self.assertEqual((ack["flags"], ack["id"]), (0x42, 32))
        self.assertEqual(split_fields(reader.next()["payload"][3:])[0], b"69")
        bad = subprocess.run([BINARY, "--protocol", "3"], capture_output=True, text=True)
        self.assertEqual(bad.returncode, 2)
        bad = subprocess.run([BINARY, "--fault", "delay soon"], capture_output=True, text=True)
        self.assertEqual(bad.returncode, 2)

    def test_table_file_takes_precedence(self):
        path = os.path.join(tempfile.mkdtemp(prefix="rvk10-emulator-test-"), "table.txt")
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


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)
