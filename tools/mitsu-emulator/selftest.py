#!/usr/bin/env python3
"""Self-test of the Mitsu register emulator: the status queries, a shift, sales,
a return, a correction, cash in and out, an X report, non-fiscal documents with
escaped texts, marking codes, the register's refusals, long commands in TCP
pieces, serial frames over the pseudo terminal, and every fault mode. Standard
library only; no wait longer than 100 ms; time-outs are safety nets only."""

import json
import os
import re
import select
import socket
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
from linecontrol import ControlClient, ControlError, stop_counterpart  # noqa: E402
from standintest import A_DAY_OF_DOCUMENTS, day_of, read_documents  # noqa: E402

SAFETY = 10.0
ETB = b"\x17"


def esc(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;").replace("'", "&apos;"))


def attr(text, name):
    m = re.search(name + "='([^']*)'", text)
    return m.group(1) if m else None


class Emulator:
    def __init__(self, *extra):
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "emulator.py"), *extra],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.port = self.pty = None
        deadline = time.monotonic() + SAFETY
        while self.port is None:
            if time.monotonic() > deadline:
                raise RuntimeError("the emulator did not start")
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("the emulator stopped: " + self.proc.stderr.read())
            word, value = line.split()
            if word == "CONTROL":
                self.ctl = ControlClient(int(value))
            elif word == "PTY":
                self.pty = value
            elif word == "LISTENING":
                self.port = int(value)

    def send(self, command, pieces=None):
        """One command over a new TCP connection (as the driver does); the answer text."""
        data = command.encode("cp1251")
        chunks = [data]
        if pieces:
            chunks = [data[i:i + pieces] + ETB for i in range(0, len(data) - pieces, pieces)]
            chunks.append(data[(len(chunks)) * pieces:])
        with socket.create_connection(("127.0.0.1", self.port), timeout=SAFETY) as s:
            for c in chunks:
                s.sendall(c)
            return s.recv(65536).decode("cp1251")

    def json(self, command):
        return [json.loads(x) for x in self.ctl(command)]

    def stop(self):
        stop_counterpart(self.proc, self.ctl, SAFETY)


def receipt(kind="1", positions=(), cash=0, other=0, correction=False, contact=None):
    """The commands of one receipt, in the order the register expects them."""
    out = ["<SET CASHIER='Анна' INN='123456789012'/>"]
    if correction:
        out.append("<DO CHECK='CORR' TYPE='%s' TAX='0'><T1173>0</T1173><T1174><T1178>2026-12-18</T1178></T1174></DO>" % kind)
    else:
        out += ["<DO CHECK='OPEN' TYPE='%s' TAX='0'/>" % kind, "<DO CHECK='BEGIN'/>"]
    if contact:
        out.append("<ADD DATA=''><T1008>%s</T1008></ADD>" % esc(contact))
    for name, qty, price, tax in positions:
        out += ["<ADD Item='%s' Tax='%s' Price='%d' Unit='0' Type='1'><Name>%s</Name></ADD>" % (qty, tax, price, esc(name)),
                "<ADD LINE='0'/>"]
    out += ["<DO CHECK='TOTAL'/>", "<DO CHECK='PAY' PA='%d' PB='%d'/>" % (cash, other)]
    if not correction:
        out += ["<DO CHECK='END'/>", "<DO CHECK='CLOSE'/>"]
    out.append("<PRINT/>")
    return out


class EmulatorCase(unittest.TestCase):
    """A test with the emulator started for it (self.emu)."""

    def setUp(self):
        self.emu = Emulator()
        self.addCleanup(self.emu.stop)

    def run_all(self, commands):
        answers = [self.emu.send(c) for c in commands]
        for c, a in zip(commands, answers):
            self.assertTrue(a.startswith("<OK"), "%s -> %s" % (c, a))
        return answers

    def open_shift(self):
        return self.run_all(["<SET CASHIER='Анна' INN=''/>", "<Do SHIFT='OPEN'/>", "<PRINT/>"])


class MitsuEmulatorTest(EmulatorCase):
    def test_status_queries(self):
        cases = [("<GET DATE='?' TIME='?' />", ("DATE", "TIME")), ("<GET VER='?' />", ("VER", "SERIAL")),
                 ("<GET DEV='?' />", ("DEV",)), ("<GET INFO='F'/>", ("FN", "FFD", "VALID")),
                 ("<GET REG='?'/>", ("T1037", "T1062", "T1018")), ("<GET INFO='0'/>", ("STATE",)),
                 ("<GET INFO='O'/>", ("COUNT", "FIRST", "DATE", "TIME")), ("<GET DOC='0'/>", ("STATE",))]
        for command, names in cases:
            with self.subTest(command):
                answer = self.emu.send(command)
                self.assertTrue(answer.startswith("<OK"), answer)
                for n in names:
                    self.assertIsNotNone(attr(answer, n), (n, answer))
        self.assertIn("<T1048>ООО &quot;Велмора&quot;</T1048>", self.emu.send("<GET REG='?'/>"))
        self.assertEqual("0", attr(self.emu.send("<GET INFO='0'/>"), "STATE"))
        self.open_shift()
        self.assertEqual("1", attr(self.emu.send("<GET INFO='0'/>"), "STATE"))
        self.emu.ctl("expire-shift")
        self.assertEqual("9", attr(self.emu.send("<GET INFO='0'/>"), "STATE"))
        self.run_all(["<SET DATE='2030-02-01' Time='03:04:05'/>", "<SET TIMEZONE='2'/>", "<DEVICE JOB='2'/>"])
        self.assertEqual("2030-02-01", attr(self.emu.send("<GET DATE='?' TIME='?' />"), "DATE"))

    def test_a_day_of_sales(self):
        self.open_shift()
        # 2 × 123.45 at 20 % and 0.5 × 300.00 at 10 %: 396.90; paid 200.00 cash and 196.90 by card.
        sale = receipt("1", [("Борщ", "2", 12345, "1"), ("Сыр \"<b>&</TEXT>'", "0.5", 30000, "2")], 20000, 19690,
                       contact="+79990001122")
        answers = self.run_all(sale)
        close = answers[sale.index("<DO CHECK='CLOSE'/>")]
        self.assertEqual(("1", "396.90", "1"), (attr(close, "CHECK"), attr(close, "TOTAL"), attr(close, "SHIFT")))
        self.assertTrue(attr(close, "FD") and len(attr(close, "FP")) == 10 and attr(close, "DATE"))
        self.assertEqual(1, sum("CHECK=" in a for a in answers), "only the close carries the receipt's data")
        stored = self.emu.json("receipts")[0]
        self.assertEqual(["Борщ", "Сыр \"<b>&</TEXT>'"], [p["name"] for p in stored["positions"]])
        self.assertEqual([24690, 15000], [p["sum"] for p in stored["positions"]])
        self.assertEqual({"cash": 20000, "other": 19690, "advance": 0, "credit": 0}, stored["payments"])
        self.assertEqual("+79990001122", stored["contact"])
        # A return of one borscht in cash, a correction, cash in and out, an X report, the close.
        self.run_all(receipt("2", [("Борщ", "1", 12345, "1")], 12345))
        self.run_all(receipt("1", [("Чай", "1", 5000, "6")], 5000, correction=True))
        self.assertTrue(self.emu.json("receipts")[2]["correction"])
        self.run_all(["<DO CHECK='TXT'/>", "<Add CASH='+5000'/>", "<DO CHECK='CLOSE'/>", "<PRINT/>"])
        self.run_all(["<DO CHECK='TXT'/>", "<Add CASH='-2000'/>", "<DO CHECK='CLOSE'/>", "<PRINT/>"])
        self.run_all(["<MAKE REPORT='X'/>", "<PRINT/>", "<DEVICE JOB='4'/>"])
        self.run_all(["<SET CASHIER='Анна' INN=''/>", "<Do SHIFT='CLOSE'/>", "<PRINT/>"])
        self.assertEqual(["open_shift", "cash_in", "cash_out", "x_report", "close_shift"],
                         [r["kind"] for r in self.emu.json("reports")])
        state = self.emu.json("state")[0]
        self.assertEqual((20000 - 12345 + 5000 + 3000, False), (state["cash"], state["shift_open"]))

    def test_non_fiscal_document(self):
        text = "Стол 12: \"Борщ\" <без сметаны> & хлеб </TEXT>"
        self.run_all(["<DO CHECK='TXT'/>", "<ADD FORM='022101'><TEXT>%s</TEXT></ADD>" % esc(text), "<ADD LINE='3'/>",
                      "<ADD BAR='9' X='2' Y='13' ALIGN='1'><VAL>https://v.example/1</VAL></ADD>",
                      "<DO CHECK='CLOSE'/>", "<PRINT/>"])
        lines = self.emu.json("prints")[0]
        self.assertEqual({"form": "022101", "text": text}, lines[0])
        self.assertEqual({"separator": 3}, lines[1])
        self.assertEqual(9, lines[2]["barcode"])

    def test_refusals(self):
        cases = [
            ("receipt without a shift", ["<SET CASHIER='А' INN=''/>", "<DO CHECK='OPEN' TYPE='1' TAX='0'/>"], 21),
            ("shift without a cashier", ["<Do SHIFT='OPEN'/>"], 126),
            ("unknown command", ["<TELEPORT NOW='1'/>"], 99),
            ("not a command", ["hello"], 99),
            ("unbalanced", ["<A></B>"], 99),
            ("closing nothing", ["<DO CHECK='CANCEL'/>"], 37),
        ]
        for name, commands, number in cases:
            with self.subTest(name):
                emu = Emulator()
                try:
                    answers = [emu.send(c) for c in commands]
                    self.assertEqual(str(number), attr(answers[-1], "No"), answers)
                finally:
                    emu.stop()
        self.open_shift()
        head = ["<SET CASHIER='Анна' INN=''/>", "<DO CHECK='OPEN' TYPE='1' TAX='0'/>", "<DO CHECK='BEGIN'/>"]
        cases = [
            ("second open shift", ["<Do SHIFT='OPEN'/>"], 20),
            ("empty receipt", head + ["<DO CHECK='TOTAL'/>"], 42),
            ("underpaid", head + ["<ADD Item='1' Tax='1' Price='100' Unit='0' Type='1'><Name>Чай</Name></ADD>",
                                  "<DO CHECK='TOTAL'/>", "<DO CHECK='PAY' PA='99' PB='0'/>"], 121),
            ("card above the total", head + ["<ADD Item='1' Tax='1' Price='100' Unit='0' Type='1'><Name>Чай</Name></ADD>",
                                             "<DO CHECK='TOTAL'/>", "<DO CHECK='PAY' PA='0' PB='101'/>"], 141),
            ("close before the end", head + ["<DO CHECK='CLOSE'/>"], 43),
            ("price with a point", head + ["<ADD Item='1' Tax='1' Price='1.5' Unit='0' Type='1'><Name>Чай</Name></ADD>"], 200),
            ("quantity not a number", head + ["<ADD Item='x' Tax='1' Price='15' Unit='0' Type='1'><Name>Чай</Name></ADD>"], 200),
            ("unknown tax", head + ["<ADD Item='1' Tax='13' Price='15' Unit='0' Type='1'><Name>Чай</Name></ADD>"], 117),
            ("document already open", head + ["<DO CHECK='TXT'/>"], 22),
            ("cash out above the drawer", ["<DO CHECK='TXT'/>", "<Add CASH='-100'/>"], 208),
        ]
        for name, commands, number in cases:
            with self.subTest(name):
                answers = [self.emu.send(c) for c in commands]
                self.assertEqual(str(number), attr(answers[-1], "No"), answers)
                self.emu.send("<DO CHECK='CANCEL'/>")
        self.assertEqual([], self.emu.json("receipts"))
        self.emu.ctl("paper-out on")
        self.assertEqual("500", attr(self.emu.send("<PRINT/>"), "No"))
        self.emu.ctl("paper-out off")
        self.emu.ctl("expire-shift")
        self.assertEqual("38", attr(self.emu.send(head[1]), "No"))

    def test_marking_codes(self):
        code = "0104600439931256215".encode().hex()  # the code as the driver sends it: hexadecimal
        ok = ["<DO MARK='TRY'><KM>%s</KM></DO>" % code, "<DO MARK='GET' ITEM='1'><KM>%s</KM></DO>" % code,
              "<DO MARK='REQ' ITEM='1' ST='1'/>", "<DO Mark='SAVE'/>"]
        self.run_all(ok)
        self.emu.ctl("reject-code " + code)
        answers = [self.emu.send(c) for c in ok[:3]]
        self.assertEqual("71", attr(answers[2], "No"))
        self.run_all(["<Do Mark='RESET'/>", "<Do MARK='CLEAR'/>"])
        self.open_shift()
        good = "0a0b0c"
        sale = receipt("1", [("Молоко", "1", 9000, "2")], 9000)
        sale.insert(sale.index("<DO CHECK='BEGIN'/>") + 1, "<DO MARK='SET' ST='1'><KM>%s</KM></DO>" % good)
        self.run_all(sale)
        self.assertEqual({"code": good, "status": 1}, self.emu.json("receipts")[0]["positions"][0]["marking"])

    def test_long_command_in_pieces(self):
        self.run_all(["<DO CHECK='TXT'/>"])
        text = "Щи " * 80  # 240 characters: a command of more than 535 bytes with the form around it
        command = "<ADD FORM='011100'><TEXT>%s</TEXT></ADD>" % text + " " * 400
        self.assertTrue(self.emu.send(command, pieces=535).startswith("<OK"))
        self.run_all(["<DO CHECK='CLOSE'/>"])
        self.assertEqual(text, self.emu.json("prints")[0][0]["text"])

    def test_faults(self):
        """Each fault once, and the command after it answered normally."""
        for mode, answered in (("garbage", True), ("truncated", True), ("flood", True), ("error", True),
                               ("close", False), ("close-after", False)):
            with self.subTest(mode):
                self.emu.ctl("fault %s GET 1 504" % mode)
                answer = self.emu.send("<GET DEV='?' />")
                if not answered:
                    self.assertEqual("", answer)
                elif mode == "error":
                    self.assertEqual("504", attr(answer, "No"))
                else:
                    self.assertFalse(answer.startswith("<OK DEV='MITSU-1-F'/>"), answer)
                self.assertTrue(self.emu.send("<GET DEV='?' />").startswith("<OK"))
        self.emu.ctl("fault silence")
        with socket.create_connection(("127.0.0.1", self.emu.port), timeout=0.1) as s:
            s.sendall(b"<GET DEV='?' />")
            with self.assertRaises(socket.timeout):
                s.recv(100)
        self.assertTrue(self.emu.send("<GET DEV='?' />").startswith("<OK"))
        with self.assertRaises(ControlError):
            self.emu.ctl("fault melt")


class MitsuFiscalMemoryTest(EmulatorCase):
    """The fiscal documents the register made ("documents", <GET DOC='n'/>),
    its restart ("reboot") and a restart at the command that makes a receipt."""

    def documents(self):
        return read_documents(self, self.emu.ctl)

    def test_documents_and_get_doc(self):
        tea = [("Чай", "1", 5000, "6")]
        self.open_shift()
        sale = self.run_all(receipt("1", tea, 5000))
        self.run_all(receipt("2", tea, 5000))
        self.run_all(receipt("1", tea, 0, 5000, correction=True))
        self.run_all(receipt("2", tea, 0, 5000, correction=True))
        self.run_all(receipt("3", tea, 0, 5000))
        self.run_all(["<DO CHECK='TXT'/>", "<Add CASH='+700'/>", "<DO CHECK='CLOSE'/>", "<PRINT/>"])
        self.run_all(["<DO CHECK='TXT'/>", "<Add CASH='-300'/>", "<DO CHECK='CLOSE'/>", "<PRINT/>"])
        self.run_all(["<MAKE REPORT='X'/>", "<DO CHECK='TXT'/>", "<ADD LINE='3'/>", "<DO CHECK='CLOSE'/>"])
        self.run_all(["<SET CASHIER='Анна' INN=''/>", "<Do SHIFT='CLOSE'/>", "<PRINT/>"])
        self.open_shift()
        self.run_all(receipt("1", tea, 5000))
        docs = self.documents()
        self.assertEqual(A_DAY_OF_DOCUMENTS, day_of(docs))
        self.assertEqual(list(range(1, 12)), [d["number"] for d in docs])
        close = sale[-2]
        self.assertEqual((attr(close, "FD"), attr(close, "FP")), (str(docs[1]["number"]), docs[1]["sign"]))
        # The register tells no last document: no counter in its storage's
        # answer, no kept document by its number, no shift or document type.
        self.assertIsNone(attr(self.emu.send("<GET INFO='F'/>"), "LAST"))
        self.assertEqual("99", attr(self.emu.send("<GET DOC='2'/>"), "No"))
        self.assertEqual(["STATE"], re.findall(r"(\w+)='", self.emu.send("<GET INFO='0'/>")))
        self.assertEqual(["STATE"], re.findall(r"(\w+)='", self.emu.send("<GET DOC='0'/>")))
        if self.beyond:
            self.assertEqual("11", attr(self.emu.send("<GET INFO='F'/>"), "LAST"))

    beyond = False

    def test_a_command_read_late_is_done_after_the_client_gave_up(self):
        """A register busy printing reads the command that makes a receipt
        late: the client gives up first, and the receipt is made all the same,
        once; the fault holds that command only (CHECK=CLOSE picks it)."""
        tea = [("Чай", "1", 5000, "6")]
        self.open_shift()
        commands = receipt("1", tea, 5000)
        last = commands.index("<DO CHECK='CLOSE'/>")
        self.run_all(commands[:last])
        self.emu.ctl("fault read-late CHECK=CLOSE 1 2000")
        with socket.create_connection(("127.0.0.1", self.emu.port), timeout=0.1) as s:
            s.sendall(commands[last].encode("cp1251"))
            with self.assertRaises(socket.timeout):
                s.recv(100)
        self.assertEqual(["openShift"], [d["type"] for d in self.documents()])
        deadline = time.monotonic() + SAFETY
        while len(self.documents()) < 2 and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(["openShift", "sell"], [d["type"] for d in self.documents()])
        self.run_all(receipt("1", tea, 5000))
        self.assertEqual(3, len(self.documents()))

    def test_two_clients_share_one_register(self):
        """Two terminals' connections on one register: one counter, one journal."""
        self.open_shift()
        held = [socket.create_connection(("127.0.0.1", self.emu.port), timeout=SAFETY) for _ in range(2)]
        for s in held:
            self.addCleanup(s.close)
        numbers = []
        for i in range(2):
            for c in receipt("1", [("Чай", "1", 5000 + i, "6")], 5000 + i):
                held[i].sendall(c.encode("cp1251"))
                answer = held[i].recv(65536).decode("cp1251")
                self.assertTrue(answer.startswith("<OK"), (c, answer))
                if c == "<DO CHECK='CLOSE'/>":
                    numbers.append(attr(answer, "FD"))
        self.assertEqual(["2", "3"], numbers)
        self.assertEqual([1, 2, 3], [d["number"] for d in self.documents()])

    def test_reboot_drops_connections_and_the_open_document(self):
        self.open_shift()
        held = socket.create_connection(("127.0.0.1", self.emu.port), timeout=SAFETY)
        self.addCleanup(held.close)
        held.sendall(b"<GET DEV='?' />")
        self.assertTrue(held.recv(100).startswith(b"<OK"))
        self.run_all(receipt("1", [("Чай", "1", 5000, "6")], 5000)[:5])
        self.assertEqual("1", attr(self.emu.send("<GET DOC='0'/>"), "STATE"))
        self.emu.ctl("reboot")
        self.assertEqual(b"", held.recv(100))
        self.assertEqual("0", attr(self.emu.send("<GET DOC='0'/>"), "STATE"))
        self.assertEqual("1", attr(self.emu.send("<GET INFO='0'/>"), "STATE"))
        self.assertEqual(["openShift"], [d["type"] for d in self.documents()])
        self.run_all(receipt("1", [("Чай", "1", 5000, "6")], 5000))
        self.assertEqual(["openShift", "sell"], [d["type"] for d in self.documents()])

    def test_reboot_fault_at_the_receipt(self):
        """before-close: no document, the receipt lost; after-close: the document
        made, its answer lost. The command that makes the receipt is CLOSE, and
        PAY for a correction. Without "once" until faults-clear."""
        tea = [("Чай", "1", 5000, "6")]
        self.open_shift()
        for moment, made in (("before-close", 0), ("after-close", 1)):
            for once, correction in ((True, False), (False, False), (True, True)):
                with self.subTest(moment=moment, once=once, correction=correction):
                    before, cash = len(self.documents()), self.emu.json("state")[0]["cash"]
                    self.emu.ctl("fault reboot %s%s" % (moment, " once" if once else ""))
                    commands = receipt("1", tea, 5000, correction=correction)
                    last = commands.index("<DO CHECK='PAY' PA='5000' PB='0'/>" if correction else "<DO CHECK='CLOSE'/>")
                    self.run_all(commands[:last])
                    self.assertEqual("", self.emu.send(commands[last]))
                    self.assertEqual("0", attr(self.emu.send("<GET DOC='0'/>"), "STATE"))
                    self.assertEqual(before + made, len(self.documents()))
                    self.assertEqual(cash + 5000 * made, self.emu.json("state")[0]["cash"])
                    if not once:
                        self.run_all(commands[:last])
                        self.assertEqual("", self.emu.send(commands[last]))
                        self.emu.ctl("faults-clear")
                        self.emu.send("<DO CHECK='CANCEL'/>")
                    self.run_all(commands)
        for bad in ("fault reboot", "fault reboot later", "fault reboot before-close twice"):
            with self.subTest(bad=bad):
                with self.assertRaises(ControlError):
                    self.emu.ctl(bad)


class MitsuBeyondDeviceTest(MitsuFiscalMemoryTest):
    """--beyond-device-last-document: the storage's answer also tells the last
    document (LAST) and a kept document is read by its number, which the
    register does not do."""

    beyond = True

    def setUp(self):
        self.emu = Emulator("--beyond-device-last-document")
        self.addCleanup(self.emu.stop)

    def test_documents_and_get_doc(self):
        tea = [("Чай", "1", 5000, "6")]
        self.open_shift()
        sale = self.run_all(receipt("1", tea, 5000))
        close = sale[-2]
        self.assertEqual("2", attr(self.emu.send("<GET INFO='F'/>"), "LAST"))
        kept = self.emu.send("<GET DOC='2'/>")
        self.assertEqual(("2", "sell", attr(close, "FP"), "50.00", "1", "1"),
                         tuple(attr(kept, n) for n in ("FD", "TYPE", "FP", "TOTAL", "SHIFT", "CHECK")))
        self.assertEqual((attr(close, "DATE"), attr(close, "TIME")), (attr(kept, "DATE"), attr(kept, "TIME")))
        self.assertEqual("8", attr(self.emu.send("<GET DOC='12'/>"), "No"))
        self.assertEqual(("1", "1"), tuple(attr(self.emu.send("<GET INFO='0'/>"), n) for n in ("SHIFT", "CHECK")))


class MitsuSerialTest(unittest.TestCase):
    def setUp(self):
        self.emu = Emulator("--pty")
        self.fd = os.open(self.emu.pty, os.O_RDWR | os.O_NOCTTY)

    def tearDown(self):
        os.close(self.fd)
        self.emu.stop()

    def write_frame(self, payload, check=None):
        body = b"\x02" + len(payload).to_bytes(2, "little") + payload + b"\x03"
        x = 0
        for b in body:
            x ^= b
        os.write(self.fd, body + bytes([x if check is None else check]))

    def read_frame(self):
        data = b""
        deadline = time.monotonic() + SAFETY
        while len(data) < 3 or len(data) < int.from_bytes(data[1:3], "little") + 5:
            self.assertLess(time.monotonic(), deadline, "no answer: %r" % data)
            if select.select([self.fd], [], [], 0.1)[0]:
                data += os.read(self.fd, 4096)
        self.assertEqual(2, data[0])
        length = int.from_bytes(data[1:3], "little")
        x = 0
        for b in data[: length + 4]:
            x ^= b
        self.assertEqual((3, x), (data[length + 3], data[length + 4]))
        self.assertEqual(length + 5, len(data), "one answer per command")
        return data[3:length + 3].decode("cp1251")

    def exchange(self, payload):
        self.write_frame(payload)
        return self.read_frame()

    def test_frames(self):
        self.assertEqual("<OK DEV='MITSU-1-F'/>", self.exchange(b"<GET DEV='?' />"))
        self.assertEqual("99", attr(self.exchange(b"<BROKEN"), "No"))
        # A frame with a wrong check byte is answered with an error; the next one works.
        self.write_frame(b"<GET DEV='?' />", check=0)
        self.assertEqual("99", attr(self.read_frame(), "No"))
        self.assertTrue(self.exchange("<SET CASHIER='Вера' INN=''/>".encode("cp1251")).startswith("<OK"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
