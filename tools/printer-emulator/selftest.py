#!/usr/bin/env python3
"""Self-test of the printer emulator: the ESC/POS and ZPL decoders on known
byte sequences (whole and byte by byte), and the emulator started as a separate
process: recording, status answers, refusing, stalling, dropping, the control
interface and the decode tool. Standard library only; no wait over 100 ms."""

import hashlib
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "printer_emulator.py")
DECODE = os.path.join(HERE, "decode.py")
sys.path.insert(0, HERE)
import escpos  # noqa: E402
import zpl  # noqa: E402

H = bytes.fromhex
PICTURE_MODE_START = H("1b401b3d011d50b4b41b52001b74021b6333041b6334001b321b4a091b4a00")
PICTURE_MODE_END = H("0a1d5601")
TEXT_RESET = H("1b401b52001b74") + bytes([17]) + H("1b6333041b6334001D2100")
PICTURE_ELEMENT_START = H("1b401b3d011d50b4b41b52001b74111b6333041b6334001b321b4a09000d1b4a00")
DRAWER = H("1b700019FA")
DOC_END = H("0A0A") + H("1B69")


def names(commands):
    return [c["cmd"] for c in commands]


def raster(width_bytes, rows, fill=0xFF):
    return H("1d763000") + bytes([width_bytes % 256, width_bytes // 256, rows % 256, rows // 256]) + \
        bytes([fill]) * (width_bytes * rows)


class EscPosDecoderTest(unittest.TestCase):
    CASES = [
        ("picture-mode start", PICTURE_MODE_START,
         ["init", "select-peripheral", "motion-units", "charset", "codepage", "paper-sensor-signal",
          "paper-sensor-stop", "line-spacing-default", "feed-dots", "feed-dots"]),
        ("picture-mode end", PICTURE_MODE_END, ["lf", "cut"]),
        ("text reset", TEXT_RESET,
         ["init", "charset", "codepage", "paper-sensor-signal", "paper-sensor-stop", "size"]),
        ("picture element start", PICTURE_ELEMENT_START,
         ["init", "select-peripheral", "motion-units", "charset", "codepage", "paper-sensor-signal",
          "paper-sensor-stop", "line-spacing-default", "feed-dots", "nul", "cr", "feed-dots"]),
        ("drawer pulse", DRAWER, ["drawer"]),
        ("document end", DOC_END, ["lf", "lf", "cut"]),
        ("styles", H("1b4d001b61021b47001d2111"), ["font", "align", "double-strike", "size"]),
        ("real-time", H("100401100402100403100404") + H("1014010005"),
         ["status-request"] * 4 + ["drawer-realtime"]),
        ("barcode NUL-ended and counted", H("1d6b02") + b"4006381333931\x00" + H("1d6b4905") + b"{BABC",
         ["barcode", "barcode"]),
        ("qr code", H("1d286b0400314132001d286b0300314306") + H("1d286b0800315030") + b"HELLO" +
         H("1d286b0300315130"), ["qr-model", "qr-size", "qr-data", "qr-print"]),
        ("unknown escape", H("1b99") + b"A", ["unknown", "text"]),
    ]

    def test_sequences_whole_and_byte_by_byte(self):
        for title, data, expected in self.CASES:
            with self.subTest(title):
                whole = escpos.decode(data)
                self.assertEqual(names(whole), expected)
                d = escpos.EscPosDecoder()
                pieces = []
                for i in range(len(data)):
                    pieces += d.feed(data[i:i + 1])
                pieces += d.finish()
                self.assertEqual(pieces, whole)

    def test_parameters(self):
        cmds = escpos.decode(PICTURE_MODE_START + DRAWER + PICTURE_MODE_END)
        self.assertEqual(cmds[4], {"cmd": "codepage", "n": 2, "name": "PC850", "offset": 12})
        self.assertEqual((cmds[2]["x"], cmds[2]["y"]), (180, 180))
        drawer = cmds[10]
        self.assertEqual((drawer["pin"], drawer["on_ms"], drawer["off_ms"]), (2, 50, 500))
        cut = cmds[-1]
        self.assertEqual((cut["form"], cut["mode"], cut["m"]), ("GS V", "partial", 1))
        cut = escpos.decode(DOC_END)[-1]
        self.assertEqual((cut["form"], cut["mode"]), ("ESC i", "partial"))
        codes = escpos.decode(H("1d6b02") + b"4006381333931\x00" + H("1d6b4905") + b"{BABC")
        self.assertEqual([(c["system"], c["data"]) for c in codes], [("EAN13", "4006381333931"),
                                                                      ("CODE128", "{BABC")])

    def test_raster_bands(self):
        # 576 dots: 72 bytes per row; bands of 24, 24 and 2 rows (a picture 50 rows high)
        data = PICTURE_ELEMENT_START + raster(72, 24) + raster(72, 24, 0x00) + raster(72, 2, 0x81)
        rasters = [c for c in escpos.decode(data) if c["cmd"] == "raster"]
        self.assertEqual([(r["width_dots"], r["height"], r["bytes"]) for r in rasters],
                         [(576, 24, 1728), (576, 24, 1728), (576, 2, 144)])
        self.assertEqual(rasters[0]["header"], "1d76300048001800")
        self.assertEqual([r["black_dots"] for r in rasters], [576 * 24, 0, 2 * 72 * 2])
        self.assertEqual(rasters[0]["data_offset"], len(PICTURE_ELEMENT_START) + 8)

    def test_text_style_and_code_page(self):
        line = "Итого".encode("cp866")
        data = TEXT_RESET + H("1b4d00") + H("1b6102") + H("1b4700") + H("1d2110") + line + b"  " + H("0A") + \
            H("1b4d001b61001d2100") + bytes([0xC4]) * 48 + bytes([13]) + H("0A")
        texts = [c for c in escpos.decode(data) if c["cmd"] == "text"]
        self.assertEqual(texts[0]["text"], "Итого  ")
        self.assertEqual(texts[0]["style"]["align"], "right")
        self.assertEqual((texts[0]["style"]["width"], texts[0]["style"]["height"]), (2, 1))
        self.assertEqual(texts[0]["style"]["codepage"], 17)
        self.assertEqual(texts[1]["text"], "─" * 48)
        self.assertEqual(texts[1]["style"]["align"], "left")
        # init resets the style
        after_init = escpos.decode(H("1b61011d2111") + b"a" + H("1b40") + b"b")
        self.assertEqual(after_init[2]["style"]["align"], "center")
        self.assertEqual(after_init[4]["style"]["align"], "left")
        self.assertEqual(after_init[4]["style"]["width"], 1)

    def test_truncated_tail_and_line_form(self):
        cmds = escpos.decode(H("1d7630004800"))
        self.assertEqual(names(cmds), ["truncated"])
        lines = [escpos.command_line(c) for c in escpos.decode(TEXT_RESET + b"Hi\n" + DRAWER + DOC_END)]
        self.assertEqual(lines, ["init", "charset n=0", "codepage 17 PC866", "paper-sensor-signal n=4",
                                 "paper-sensor-stop n=0", "size 1x1", 'text "Hi"', "lf",
                                 "drawer pin=2 on=50ms off=500ms", "lf", "lf", "cut partial"])


class ZplDecoderTest(unittest.TestCase):
    LABEL = ("^XA^CI28^PW400^LL240\r\n^FO20,30^A0N,30,25^FDБорщ, 2 шт^FS\r\n"
             "^FO20,80^BCN,60,Y^FD12345^FS^FO10,10^GB380,220,2^FS^FH^FD_41_42^FS^PQ2^XZ").encode("utf-8")

    def test_commands_whole_and_byte_by_byte(self):
        whole = zpl.decode(self.LABEL)
        self.assertEqual(names(whole), ["^XA", "^CI", "^PW", "^LL", "^FO", "^A", "^FD", "^FS", "^FO", "^BC",
                                        "^FD", "^FS", "^FO", "^GB", "^FS", "^FH", "^FD", "^FS", "^PQ", "^XZ"])
        self.assertEqual(whole[5]["font"], "0")
        self.assertEqual(whole[5]["params"], ["N", "30", "25"])
        self.assertEqual(whole[6]["text"], "Борщ, 2 шт")
        self.assertEqual(whole[16]["text"], "AB")
        d = zpl.ZplDecoder()
        pieces = []
        for i in range(len(self.LABEL)):
            pieces += d.feed(self.LABEL[i:i + 1])
        self.assertEqual(pieces + d.finish(), whole)

    def test_labels(self):
        labels = zpl.labels(zpl.decode(self.LABEL + b"^XA^FO1,2^FDx^FS"))
        self.assertEqual(len(labels), 2)
        first = labels[0]
        self.assertTrue(first["complete"])
        self.assertEqual((first["width"], first["length"], first["quantity"]), (400, 240, 2))
        self.assertEqual([f.get("data") for f in first["fields"]], ["Борщ, 2 шт", "12345", None, "AB"])
        self.assertEqual(first["fields"][0]["font"], "0")
        self.assertEqual(first["fields"][1]["barcode"], "^BC")
        self.assertEqual((first["fields"][2]["x"], first["fields"][2]["box"]), (10, ["380", "220", "2"]))
        self.assertFalse(labels[1]["complete"])

    def test_prefix_change_and_host_queries(self):
        cmds = zpl.decode(b"^XA^CC##CD;#FO5;6#FDa,b#FS#XZ~HS")
        self.assertEqual(names(cmds), ["^XA", "^CC", "^CD", "^FO", "^FD", "^FS", "^XZ", "~HS"])
        self.assertEqual(cmds[3]["params"], ["5", "6"])
        self.assertEqual(cmds[4]["text"], "a,b")
        # ~HS is complete as soon as it arrived (the printer answers at once)
        self.assertEqual(names(zpl.ZplDecoder().feed(b"~HS")), ["~HS"])


class Emulator:
    """The emulator as a separate process, with its control connection."""

    def __init__(self, *args):
        self.proc = subprocess.Popen([sys.executable, SCRIPT, *args], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        first = self.proc.stdout.readline().split()
        second = self.proc.stdout.readline().split()
        if len(first) != 2 or first[0] != "LISTENING" or len(second) != 2 or second[0] != "CONTROL":
            self.proc.kill()
            raise RuntimeError("the emulator did not start: " + self.proc.stderr.read())
        self.port = int(first[1])
        self.control = socket.create_connection(("127.0.0.1", int(second[1])), timeout=20)
        self.answers = self.control.makefile("rb")

    def __call__(self, line):
        self.control.sendall(line.encode("utf-8") + b"\n")
        return json.loads(self.answers.readline())

    def connect(self):
        return socket.create_connection(("127.0.0.1", self.port), timeout=10)

    def send_job(self, data):
        with self.connect() as s:
            s.sendall(data)

    def stop(self):
        try:
            self("shutdown")
        except OSError:
            pass
        self.control.close()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()
        self.proc.stderr.close()


def refused(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=5).close()
        return False
    except ConnectionRefusedError:
        return True


class EscPosEmulatorTest(unittest.TestCase):
    def setUp(self):
        self.emu = Emulator("--kind", "escpos")
        self.addCleanup(self.emu.stop)

    def test_records_each_connection_as_a_job(self):
        emu = self.emu
        job1 = TEXT_RESET + "Борщ".encode("cp866") + b"\n" + DOC_END
        emu.send_job(job1)
        emu.send_job(DRAWER)
        self.assertTrue(emu("wait-jobs 2")["ok"])
        jobs = emu("jobs")["jobs"]
        self.assertEqual([(j["id"], j["bytes"], j["end"]) for j in jobs], [(1, len(job1), "peer"), (2, 5, "peer")])
        self.assertEqual(bytes.fromhex(emu("job 1")["hex"]), job1)
        decoded = emu("decode 1")
        self.assertEqual([c["text"] for c in decoded["commands"] if c["cmd"] == "text"], ["Борщ"])
        self.assertEqual(emu("decode 2 lines")["lines"], ["drawer pin=2 on=50ms off=500ms"])
        self.assertEqual(emu("status")["ended"], 2)
        self.assertEqual(emu("clear")["jobs"], 0)

    def test_status_requests_are_answered_by_flags(self):
        emu = self.emu
        cases = [
            ([], H("100401100402100403100404"), "12121212"),
            (["paper-out", "cover-open"], H("100402100404"), "3672"),
            (["drawer-open", "offline"], H("100401"), "1e"),
            (["paper-near-end"], H("100404") + H("1d7201"), "1e03"),
            ([], H("1d4901") + H("1d4942"), "20" + b"_EMULATOR\x00".hex()),
        ]
        for flags, request, answer in cases:
            with self.subTest(flags=flags, request=request.hex()):
                self.assertTrue(emu("set-status " + " ".join(flags or ["ok"]))["ok"])
                with emu.connect() as s:
                    s.sendall(request)
                    got = b""
                    while len(got) < len(answer) // 2:
                        got += s.recv(64)
                self.assertEqual(got.hex(), answer)
        emu("answers off")
        with emu.connect() as s:
            s.sendall(H("100401") + b"x")
            self.assertTrue(emu(f"wait-bytes {emu('status')['accepted']} 4")["ok"])
            s.shutdown(socket.SHUT_WR)
            self.assertEqual(s.recv(16), b"")

    def test_refuse_and_resume_keep_the_port(self):
        emu = self.emu
        self.assertTrue(emu("refuse")["refusing"])
        self.assertTrue(refused(emu.port))
        self.assertFalse(emu("resume")["refusing"])
        emu.send_job(b"after")
        self.assertTrue(emu("wait-jobs 1")["ok"])
        # a refusal with a time limit ends by itself
        emu("refuse 50")
        self.assertTrue(emu("wait-listening")["ok"])
        emu.send_job(b"again")
        self.assertTrue(emu("wait-jobs 2")["ok"])

    def test_stall_stops_reading_until_released(self):
        emu = self.emu
        emu("rcvbuf 4096")
        emu("stall 100 1")
        payload = bytes(range(256)) * 4096   # 1 MiB: far more than the buffers hold
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4096)
        s.connect(("127.0.0.1", emu.port))
        s.settimeout(0.05)
        sent = 0
        blocked = False
        deadline = time.monotonic() + 10
        while sent < len(payload) and time.monotonic() < deadline:
            try:
                sent += s.send(payload[sent:sent + 65536])
            except socket.timeout:
                blocked = True
                break
        self.assertTrue(blocked, "the sender never blocked")
        self.assertTrue(emu("wait-stalled 1")["ok"])
        self.assertEqual(emu("job 1")["bytes"], 100)
        self.assertTrue(emu("job 1")["stalled"])
        emu("release")
        s.settimeout(10)
        s.sendall(payload[sent:])
        s.close()
        self.assertTrue(emu("wait-jobs 1")["ok"])
        self.assertEqual(emu("job 1")["sha256"], hashlib.sha256(payload).hexdigest())
        # the fault was for one connection only
        emu.send_job(b"x" * 200)
        self.assertTrue(emu("wait-jobs 2")["ok"])
        self.assertEqual(emu("job 2")["bytes"], 200)

    def test_drop_after_n_bytes(self):
        emu = self.emu
        for how, expected in (("", "dropped"), (" reset", "reset")):
            with self.subTest(how=expected):
                emu("clear")
                emu("drop 100 1" + how)
                s = emu.connect()
                s.sendall(b"a" * 150)
                self.assertTrue(emu("wait-jobs 1")["ok"])
                job = emu(f"job {emu('jobs')['jobs'][-1]['id']}")
                self.assertEqual((job["bytes"], job["end"]), (100, expected))
                self.assertEqual(bytes.fromhex(job["hex"]), b"a" * 100)
                with self.assertRaises(OSError):
                    s.settimeout(10)
                    for _ in range(1000):
                        if not s.recv(16):
                            raise ConnectionAbortedError("closed")
                        s.sendall(b"b" * 1024)
                s.close()
        self.assertIsNone(emu("status")["fault"])

    def test_close_all_and_control_errors(self):
        emu = self.emu
        s = emu.connect()
        self.assertTrue(emu("wait-accepted 1")["ok"])
        emu("close-all")
        self.assertTrue(emu("wait-jobs 1")["ok"])
        self.assertEqual(emu("job 1")["end"], "closed")
        self.assertEqual(s.recv(16), b"")
        s.close()
        self.assertFalse(emu("frobnicate")["ok"])
        self.assertFalse(emu("job 99")["ok"])
        self.assertFalse(emu("set-status jammed")["ok"])
        self.assertEqual(emu("wait-jobs 5 20"), {"ok": False, "accepted": 1, "ended": 1, "error": "timeout"})


class StartSwitchesTest(unittest.TestCase):
    def test_record_dir_refuse_and_drop_switches(self):
        tmp = tempfile.mkdtemp(prefix="printer-emulator-test-")
        self.addCleanup(shutil.rmtree, tmp, True)
        emu = Emulator("--kind", "zpl", "--record-dir", tmp, "--refuse", "--drop-after", "8",
                       "--fault-count", "1", "--status", "paper-out", "--quiet")
        self.addCleanup(emu.stop)
        self.assertTrue(refused(emu.port))
        emu("resume")
        emu.send_job(b"^XA^FDlong label^FS^XZ")
        label = "^XA^FO1,2^A0N,20,20^FDЩи^FS^XZ".encode("utf-8")
        with emu.connect() as s:
            s.sendall(label + b"~HS")
            answer = b""
            while answer.count(b"\x03") < 3:
                answer += s.recv(256)
        self.assertTrue(emu("wait-jobs 2")["ok"])
        self.assertEqual(answer.split(b"\x03")[0], b"\x02030,1,0,1245,000,0,0,0,000,0,0,0")
        with open(os.path.join(tmp, "job-0001.bin"), "rb") as f:
            self.assertEqual(f.read(), b"^XA^FDlo")
        with open(os.path.join(tmp, "job-0002.bin"), "rb") as f:
            self.assertEqual(f.read(), label + b"~HS")
        with open(os.path.join(tmp, "jobs.jsonl"), encoding="utf-8") as f:
            ends = sorted((j["id"], j["end"]) for j in map(json.loads, f))
        self.assertEqual(ends, [(1, "dropped"), (2, "peer")])
        decoded = emu("decode 2")
        self.assertEqual(decoded["labels"][0]["fields"][0]["data"], "Щи")
        out = subprocess.run([sys.executable, DECODE, "--kind", "zpl", os.path.join(tmp, "job-0002.bin")],
                             capture_output=True, text=True, check=True).stdout.splitlines()
        self.assertEqual(out, ["^XA", "^FO 1,2", "^A font=0 N,20,20", '^FD "Щи"', "^FS", "^XZ", "~HS"])

    def test_sigterm_ends_cleanly(self):
        emu = Emulator("--kind", "escpos")
        emu.proc.send_signal(signal.SIGTERM)
        self.assertEqual(emu.proc.wait(timeout=10), 0)
        emu.control.close()
        emu.proc.stdout.close()
        emu.proc.stderr.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
