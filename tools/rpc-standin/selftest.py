#!/usr/bin/env python3
"""Self-test of the remote driver server stand-in: talks to it as the driver's
RPC channel does, with a framing of its own: the packet bytes of the first
packets, ping and pong, the handshake and its refusals (busy, version, connect
error, passwords), invalid device ids, malformed packets, every fault switch,
mappings and server information. Given the driver library and the register
emulator (arguments 1 and 2) it also runs methods on an emulated register.
Standard library only; no wait longer than 100 ms; time-outs are safety nets."""

import json
import os
import socket
import struct
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
import bsoncodec  # noqa: E402
from linecontrol import ControlError  # noqa: E402
from standintest import SAFETY, SocketClient, StandinCase, emulator_documents, start_emulator, start_standin  # noqa: E402

LIBRARY = EMULATOR = None
SIGN = bytes.fromhex("629C5DB6")


def packet(kind, packet_id, document=None, device_id=b"", raw=None):
    payload = raw if raw is not None else (bsoncodec.encode(document) if document is not None else b"")
    return SIGN + device_id.ljust(20, b"\0") + struct.pack("<HBI", packet_id, kind, len(payload)) + payload


class Client(SocketClient):
    def send(self, data):
        self.sock.sendall(data)

    def recv(self):
        head = self.read_exact(31)
        if len(head) < 31:
            return None
        kind_id = struct.unpack_from("<HBI", head, 24)
        payload = self.read_exact(kind_id[2])
        return {"sign": head[:4], "device_id": head[4:24], "id": kind_id[0], "type": kind_id[1],
                "len": kind_id[2], "payload": payload}

    def connect(self, settings=None, packet_id=256, version="1"):
        self.send(packet(2, packet_id, {"v": version, "s": settings or {"Model": 500}}))
        return self.recv()


def request(method, params=(), w=False):
    return {"m": method, "w": w, "p": list(params)}


class BsonCodecTest(unittest.TestCase):
    """The stand-in's own BSON against known bytes, and malformed documents."""

    def test_known_documents(self):
        cases = [({"hello": "world"}, "160000000268656C6C6F0006000000776F726C640000"),
                 ({"a": True, "b": 1, "c": bsoncodec.DateTime(2)}, "1B000000" "086100" "01" "106200" "01000000" "096300" "0200000000000000" "00"),
                 ({"p": [{"v": 1.5}]}, "20000000" "047000" "18000000" "033000" "10000000" "017600" "000000000000F83F" "00" "00" "00"),
                 ({"f": bsoncodec.Binary(b"\x01\x02")}, "0F000000" "056600" "02000000" "00" "0102" "00"),
                 ({"n": None, "i": 2**40}, "13000000" "0A6E00" "126900" "0000000000010000" "00")]
        for document, hexed in cases:
            with self.subTest(hexed):
                self.assertEqual(bsoncodec.encode(document).hex().upper(), hexed.upper())
                self.assertEqual(bsoncodec.decode(bytes.fromhex(hexed)), document)

    def test_lenient_reading_names_what_a_strict_writer_would_not_write(self):
        # {"a": [1, 2]} with both array members keyed "".
        unkeyed = bytes.fromhex("19000000" "046100" "11000000" "1000" "01000000" "1000" "02000000" "00" "00")
        twice = bytes.fromhex("13000000" "106100" "01000000" "106100" "02000000" "00")
        cases = [(unkeyed, {"a": [1, 2]}, "array a"), (twice, {"a": 2}, "twice"),
                 (bsoncodec.encode({"p": [1, [2, 3]], "d": {"x": [4]}}), {"p": [1, [2, 3]], "d": {"x": [4]}}, None)]
        for data, document, word in cases:
            with self.subTest(word):
                problems = []
                self.assertEqual(bsoncodec.decode(data, problems), document)
                if word is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1)
                    self.assertIn(word, problems[0])

    def test_malformed_documents(self):
        good = bsoncodec.encode({"hello": "world"})
        cases = {"empty": b"", "short length": b"\x04\x00\x00\x00\x00", "length past the end": b"\x20" + good[1:],
                 "no closing zero": good[:-1] + b"\x01", "bytes after": good + b"\x00",
                 "unknown type": b"\x08\x00\x00\x00\x7Fa\x00\x00", "string past its document": good[:10] + b"\x60" + good[11:],
                 "bool 2": b"\x09\x00\x00\x00\x08a\x00\x02\x00"}
        deep = {}
        for _ in range(40):
            deep = {"d": deep}
        with self.assertRaises(bsoncodec.BsonError):
            bsoncodec.encode(deep)
        for name, data in cases.items():
            with self.subTest(name):
                with self.assertRaises(bsoncodec.BsonError):
                    bsoncodec.decode(data)


class RpcStandinTest(StandinCase, unittest.TestCase):
    CLIENT = Client
    RECORDS = "packets"

    def setUp(self):
        self.start([sys.executable, os.path.join(HERE, "standin.py"), "--port", "0", "--read-timeout-ms", "2000"])

    def test_first_packets_byte_for_byte(self):
        c = self.client()
        first = bytes.fromhex("629C5DB6" + "00" * 20 + "0001" + "06" + "00000000")
        self.assertEqual(first, packet(6, 256))
        c.send(first)
        answer = c.recv()
        self.assertEqual((answer["sign"], answer["id"], answer["type"]), (SIGN, 256, 0x8E))
        self.assertEqual(sorted(bsoncodec.decode(answer["payload"])), ["d", "o", "v"])
        c.send(bytes.fromhex("629C5DB6" + "00" * 20 + "0100" + "01" + "00000000"))
        pong = c.recv()
        self.assertEqual((pong["id"], pong["type"], pong["len"]), (1, 0x81, 0))

    def test_handshake_and_requests(self):
        c = self.client()
        ok = c.connect({"Model": 500, "AccessPassword": "secret1", "UserPassword": "secret2"})
        self.assertEqual((ok["type"], ok["id"]), (0x82, 256))
        self.assertEqual(len(ok["device_id"]), 20)
        self.assertNotEqual(ok["device_id"], b"\0" * 20)
        # Without the device id, or with another, the server does not know the client.
        c.send(packet(3, 257, request("librvk_beep")))
        self.assertEqual(c.recv()["type"], 0x84)
        self.ctl('answer librvk_beep {"p":[{"t":3,"s":0,"n":65536,"v":"ok"}],"e":{"c":0,"d":""}}')
        c.send(packet(3, 258, request("librvk_beep"), ok["device_id"]))
        answer = c.recv()
        self.assertEqual((answer["type"], answer["id"]), (0x83, 258))
        doc = bsoncodec.decode(answer["payload"])
        self.assertEqual(doc["e"], {"c": 0, "d": ""})
        self.assertEqual(doc["p"][0]["v"], "ok")
        connect = self.records()[0]
        self.assertEqual(connect["doc"]["s"]["AccessPassword"], "***")
        self.assertNotIn("secret1", json.dumps(self.records()))
        # Parameter entries are checked for their keys and value types (and still run).
        self.ctl("clear")
        loose = {"m": "librvk_beep", "w": 1, "p": [{"t": 0, "s": 0, "n": 65536, "np": False, "v": "x"}], "f": b"1"}
        c.send(packet(3, 262, loose, ok["device_id"]))
        self.assertEqual(c.recv()["type"], 0x83)
        self.assertEqual(len(self.records()[0]["violations"]), 3)
        # Array members keyed otherwise than 0, 1, ... are all read, in order, and named.
        self.ctl("clear")
        entry = {"t": 3, "s": 0, "n": 65536, "np": False, "u": False, "v": "x"}
        raw = bsoncodec.encode({"m": "librvk_beep", "w": False, "p": {"": entry, "1": dict(entry, v="y")}})
        raw = raw.replace(b"\x03p\x00", b"\x04p\x00")  # the document of entries sent as an array
        c.send(packet(3, 263, raw=raw, device_id=ok["device_id"]))
        self.assertEqual(c.recv()["type"], 0x83)
        (record,) = self.records()
        self.assertEqual([p["v"] for p in record["doc"]["p"]], ["x", "y"])
        self.assertEqual(len(record["violations"]), 1)
        self.assertIn("array p", record["violations"][0])
        # The server forgets the id: the client is told, connects again, and gets a new one.
        self.ctl("invalidate")
        c.send(packet(3, 259, request("librvk_beep"), ok["device_id"]))
        self.assertEqual(c.recv()["type"], 0x84)
        again = c.connect(packet_id=260)
        self.assertEqual(again["type"], 0x82)
        self.assertNotEqual(again["device_id"], ok["device_id"])

    def test_drop_during_a_method(self):
        """The next request of the method loses its connection without an answer
        (it still runs); other methods and the request after it are answered."""
        c = self.client()
        device = c.connect()["device_id"]
        self.ctl("drop-during librvk_close_receipt")
        c.send(packet(3, 300, request("librvk_beep"), device))
        self.assertEqual(c.recv()["type"], 0x83)
        c.send(packet(3, 301, request("librvk_close_receipt"), device))
        self.assertIsNone(c.recv())
        again = self.client()
        device = again.connect(packet_id=302)["device_id"]
        again.send(packet(3, 303, request("librvk_close_receipt"), device))
        self.assertEqual((again.recv()["type"]), 0x83)
        record = {r["id"]: r for r in self.records()}
        self.assertEqual((record[301]["answer"]["fault"], record[301]["result"]),
                         ("connection dropped during the request", {"c": 0, "d": ""}))
        for bad in ("drop-during", "drop-during m x", "drop-during m 1 2"):
            with self.subTest(bad=bad):
                with self.assertRaises(ControlError):
                    self.ctl(bad)

    def test_connect_refusals(self):
        cases = [("busy 1", "1", 0x8A), ("invalid-version 1", "1", 0x88), ("ping", "2", 0x88),
                 ("connect-error 3 Нет бумаги", "1", 0x8C), ("passwords 30", "1", 0x8C)]
        for command, version, expected in cases:
            with self.subTest(command):
                c = self.client()
                self.ctl(command)
                answer = c.connect(version=version)
                self.assertEqual(answer["type"], expected)
                if command.startswith("connect-error"):
                    self.assertEqual(bsoncodec.decode(answer["payload"]), {"e": {"c": 3, "d": "Нет бумаги"}})
                if command.startswith("passwords"):
                    self.assertEqual(bsoncodec.decode(answer["payload"])["e"]["c"], 71)
                self.ctl("connect-error off")
                self.ctl("passwords any")
                c.close()
                self.clients.remove(c)
        # The device is held by one client at a time.
        first, second = self.client(), self.client()
        self.assertEqual(first.connect()["type"], 0x82)
        self.assertEqual(second.connect()["type"], 0x8A)
        first.close()
        self.clients.remove(first)
        deadline = time.monotonic() + SAFETY
        while second.connect()["type"] != 0x82:
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.02)

    def test_malformed_packets(self):
        cases = [
            ("bad signature", bytes.fromhex("00112233") + packet(1, 1)[4:], 0x86, True),
            ("oversized length", packet(1, 1)[:27] + struct.pack("<I", 0xFFFFFFF0), 0x86, True),
            ("no BSON", packet(5, 300, raw=b"\x07\x00\x00\x00\x02a\x00"), 0x86, False),
            ("type 4", packet(4, 300), 0x86, False),
            ("mapping without key", packet(5, 301, {"x": 1}), 0x86, False),
        ]
        for name, data, expected, closes in cases:
            with self.subTest(name):
                c = self.client()
                c.send(data)
                self.assertEqual(c.recv()["type"], expected)
                if closes:
                    self.assertTrue(c.at_end())
                else:
                    c.send(packet(1, 2))
                    self.assertEqual(c.recv()["type"], 0x81)
        # A cut header or payload is recorded, not answered.
        c = self.client()
        c.send(packet(5, 302, {"k": "abc"})[:40])
        c.sock.shutdown(socket.SHUT_WR)
        self.assertTrue(c.at_end())
        deadline = time.monotonic() + SAFETY
        while not any("cut" in v for r in self.records() for v in r.get("violations", [])):
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.02)

    def test_fault_switches(self):
        self.ctl('mapping Key {"a":1}')
        normal = packet(0x8D, 400, {"d": {"a": 1}})[31:]
        cases = [("truncate 5 mapping", "truncated"), ("oversize 100000 mapping", "oversize"),
                 ("drip 1 mapping", "drip"), ("drop mapping", "drop"), ("close mapping", "close"),
                 ("bad-sign mapping", "bad-sign"), ("wrong-id mapping", "wrong-id"), ("delay 20 mapping", "delay"),
                 ("retype 133 mapping", "retype")]
        for command, kind in cases:
            with self.subTest(command):
                c = self.client()
                self.ctl("fault " + command)
                c.send(packet(5, 400, {"k": "Key"}))
                if kind == "drop":
                    self.assertTrue(c.silent())
                    continue
                if kind == "close":
                    self.assertTrue(c.at_end())
                    continue
                head = c.read_exact(31)
                length = struct.unpack_from("<I", head, 27)[0]
                body = c.read_exact(min(length, len(normal)))
                if kind == "truncated":
                    self.assertEqual((length, body), (len(normal), normal[:5]))
                    self.assertTrue(c.at_end())
                elif kind == "oversize":
                    self.assertEqual((length, body), (100000, normal))
                elif kind == "bad-sign":
                    self.assertNotEqual(head[:4], SIGN)
                elif kind == "wrong-id":
                    self.assertNotEqual(struct.unpack_from("<H", head, 24)[0], 400)
                elif kind == "retype":
                    self.assertEqual((head[26], body), (133, normal))
                else:
                    self.assertEqual((head[:4], head[26], body), (SIGN, 0x8D, normal))
        # Faults of the method answers.
        c = self.client()
        dev = c.connect()["device_id"]
        for fault, check in [("not-bson", lambda a: self.assertRaises(bsoncodec.BsonError, bsoncodec.decode, a["payload"])),
                             ("no-e", lambda a: self.assertNotIn("e", bsoncodec.decode(a["payload"]))),
                             ("internal-error", lambda a: self.assertEqual(a["type"], 0x8B))]:
            with self.subTest(fault):
                self.ctl("fault " + fault)
                c.send(packet(3, 500, request("librvk_beep"), dev))
                check(c.recv())
        # Pings go unanswered while told so; the answer to a slow method follows its pings.
        self.ctl("pong off")
        c.send(packet(1, 7))
        self.assertTrue(c.silent())
        self.ctl("pong on")
        self.ctl("fault delay 100")
        c.send(packet(3, 501, request("librvk_beep"), dev))
        c.send(packet(1, 8))
        self.assertEqual([(a["type"], a["id"]) for a in (c.recv(), c.recv())], [(0x81, 8), (0x83, 501)])

    def test_mapping_and_server_info(self):
        c = self.client()
        self.ctl('mapping GuiParametersMapping {"x":[1,"y"]}')
        c.send(packet(5, 300, {"k": "GuiParametersMapping"}))
        self.assertEqual(bsoncodec.decode(c.recv()["payload"]), {"d": {"x": [1, "y"]}})
        c.send(packet(5, 301, {"k": "other"}))
        self.assertEqual(bsoncodec.decode(c.recv()["payload"]), {"d": None})
        self.ctl('server-info {"o":"Linux"}')
        c.send(packet(6, 302))
        self.assertEqual(bsoncodec.decode(c.recv()["payload"]), {"o": "Linux"})


@unittest.skipUnless(len(sys.argv) > 2, "needs the driver library and the register emulator")
class RpcStandinRegisterTest(unittest.TestCase):
    def setUp(self):
        eports = start_emulator(self, EMULATOR)
        self.emulator_control = eports["CONTROL"]
        settings = json.dumps({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": eports["LISTENING"]})
        cmd = [sys.executable, os.path.join(HERE, "standin.py"), "--library", LIBRARY, "--device-settings", settings]
        ports, self.ctl = start_standin(self, cmd)
        self.port = ports["LISTENING"]
        self.client = Client(self.port)
        self.addCleanup(self.client.close)

    def call(self, packet_id, method, params=()):
        self.client.send(packet(3, packet_id, request(method, params), self.device_id))
        answer = self.client.recv()
        self.assertEqual((answer["type"], answer["id"]), (0x83, packet_id))
        return bsoncodec.decode(answer["payload"])

    def test_methods_run_on_the_register(self):
        ok = self.client.connect()
        self.assertEqual(ok["type"], 0x82)
        self.device_id = ok["device_id"]
        data_type = {"t": 0, "s": 0, "n": 65587, "np": False, "u": False, "v": 0}
        status = self.call(256 + 1, "librvk_query_data", [data_type])
        self.assertEqual(status["e"]["c"], 0)
        self.assertEqual(self.call(256 + 2, "librvk_query_data")["e"]["c"], 8)
        self.assertEqual(self.call(256 + 3, "librvk_no_such_method")["e"]["c"], 11)
        # The client's name of the last closed document reaches the library's own entry.
        self.assertNotEqual(self.call(256 + 4, "librvk_get_last_closed_document")["e"]["d"], "Неизвестный метод")
        self.assertIn("register_open=1", self.ctl("state"))

    @staticmethod
    def entry(kind, number, value):
        return {"t": kind, "s": 0, "n": number, "np": False, "u": False, "v": value}

    def sale_steps(self):
        entry = self.entry
        return [("librvk_operator_login", [entry(3, 1021, "Кассир")]),
                ("librvk_open_shift", []),
                ("librvk_open_receipt", [entry(0, 65545, 1)]),
                ("librvk_registration", [entry(3, 65631, "Борщ"), entry(1, 65632, 250.0), entry(1, 65633, 2.0),
                                         entry(0, 65569, 7)]),
                ("librvk_payment", [entry(0, 65564, 0), entry(1, 65565, 500.0)]),
                ("librvk_close_receipt", [])]

    def test_a_sale_and_a_report(self):
        self.device_id = self.client.connect()["device_id"]
        steps = self.sale_steps() + [("librvk_report", [self.entry(0, 65546, 1)])]
        for number, (method, params) in enumerate(steps, 300):
            with self.subTest(method):
                self.assertEqual(self.call(number, method, params)["e"], {"c": 0, "d": ""})
        control = socket.create_connection(("127.0.0.1", self.emulator_control), timeout=SAFETY)
        control.sendall(b"receipt\n")
        line = b""
        while not line.endswith(b"\n"):
            line += control.recv(65536)
        control.close()
        self.assertEqual([r["violations"] for r in (json.loads(l) for l in self.ctl("packets"))], [[]] * 8)
        receipt = json.loads(line.decode()[3:])
        self.assertEqual([i["name"] for i in receipt["items"]], ["Борщ"])
        self.assertEqual(receipt["sum"], "500.00")

    def test_the_connection_drops_while_the_register_closes_the_receipt(self):
        """drop-during: the client loses its connection and gets no answer, the
        register still makes the receipt (the emulator's documents tell it),
        and the next connection is served once the register is done."""
        self.device_id = self.client.connect()["device_id"]
        *steps, (close, _) = self.sale_steps()
        for number, (method, params) in enumerate(steps, 300):
            self.assertEqual(self.call(number, method, params)["e"], {"c": 0, "d": ""})
        self.ctl("drop-during " + close)
        self.client.send(packet(3, 310, request(close), self.device_id))
        self.assertIsNone(self.client.recv())
        again = Client(self.port)
        self.addCleanup(again.close)
        self.client, self.device_id = again, again.connect(packet_id=311)["device_id"]
        self.assertEqual(self.call(312, "librvk_beep")["e"], {"c": 0, "d": ""})
        self.assertEqual(["openShift", "sell"], [d["type"] for d in emulator_documents(self, self.emulator_control)])
        dropped = [json.loads(line) for line in self.ctl("packets")][-3]
        self.assertEqual((dropped["id"], dropped["answer"]["fault"], dropped["result"]),
                         (310, "connection dropped during the request", {"c": 0, "d": ""}))


if __name__ == "__main__":
    if len(sys.argv) > 2:
        LIBRARY, EMULATOR = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
