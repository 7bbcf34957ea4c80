#!/usr/bin/env python3
"""Self-test of the register driver service stand-in: sends it method calls
as the driver's model 99999 device does (0-terminated JSON over TCP), checking
the answers, the recovery request, the conversions of parameters, malformed
and oversized messages, refused connections and every fault switch. Given the
driver library and the register emulator (arguments 1 and 2) it also runs
methods on an emulated register. Standard library only; no wait longer than
100 ms; time-outs are safety nets."""

import base64
import json
import os
import socket
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
from linecontrol import ControlError  # noqa: E402
from standintest import SocketClient, StandinCase, emulator_documents, start_emulator, start_standin  # noqa: E402

LIBRARY = EMULATOR = None
FILENAME = 65585


def call(method, params=()):
    return json.dumps({"type": "methodCall", "methodName": method, "params": list(params)}).encode() + b"\0"


class Client(SocketClient):
    def __init__(self, port):
        super().__init__(port)
        self.buf = b""

    def ask(self, data):
        self.sock.sendall(data)
        return self.answer()

    def answer(self):
        while b"\0" not in self.buf:
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.buf += chunk
        one, self.buf = self.buf.split(b"\0", 1)
        return json.loads(one.decode("utf-8"))

    def rest(self):
        """Everything until the service closes the connection."""
        data = self.buf
        while True:
            chunk = self.sock.recv(65536)
            if not chunk:
                return data
            data += chunk


class DriverServiceStandinTest(StandinCase, unittest.TestCase):
    CLIENT = Client

    def setUp(self):
        self.start([sys.executable, os.path.join(HERE, "standin.py"), "--max-message", "4096", "--read-timeout-ms", "2000"])

    def test_calls_canned_answers_and_recovery(self):
        c = self.client()
        self.assertEqual(c.ask(call("librvk_beep")), {"data": {"params": []}, "result": {"error": 0, "description": ""}})
        canned = {"data": {"params": [{"type": 3, "id": 65559, "value": "0001"}]},
                  "result": {"error": 0, "description": ""}}
        self.ctl("answer librvk_query_data " + json.dumps(canned))
        self.assertEqual(c.ask(call("librvk_query_data", [{"type": 0, "id": 65587, "value": 16}])), canned)
        # The recovery request repeats the last answer, also on a new connection.
        self.assertEqual(self.client().ask(b"getLastResult\0"), canned)
        record = self.records()
        self.assertEqual([r["kind"] for r in record], ["methodCall", "methodCall", "getLastResult"])
        self.assertEqual(record[1]["params"], [{"type": 0, "id": 65587, "value": 16}])
        self.assertTrue(all(not r["violations"] for r in record))

    def test_drop_during_a_call(self):
        """The next call of the method loses its connection without an answer;
        it still runs, and getLastResult on a new connection gives its answer."""
        c = self.client()
        self.ctl("drop-during librvk_close_receipt")
        self.assertEqual(c.ask(call("librvk_beep"))["result"]["error"], 0)
        c.sock.sendall(call("librvk_close_receipt"))
        self.assertEqual(c.rest(), b"")
        canned = {"data": {"params": []}, "result": {"error": 0, "description": ""}}
        again = self.client()
        self.assertEqual(again.ask(b"getLastResult\0"), canned)
        self.assertEqual(again.ask(call("librvk_close_receipt"))["result"]["error"], 0)
        dropped = self.records()[1]
        self.assertEqual((dropped["method"], dropped["answer"]["fault"]),
                         ("librvk_close_receipt", "connection dropped during the call"))
        with self.assertRaises(ControlError):
            self.ctl("drop-during")

    def test_files_and_parameter_checks(self):
        c = self.client()
        content = base64.b64encode(b"\x89PNG picture").decode()
        c.ask(call("librvk_upload_picture_from_file", [{"type": 3, "id": FILENAME, "write": False, "value": content}]))
        c.ask(call("librvk_download_picture", [{"type": 3, "id": FILENAME, "write": True}]))
        c.ask(call("librvk_download_picture", [{"type": 3, "id": FILENAME, "write": True, "value": "x"},
                                               {"type": 0, "id": 65536, "value": -1}, {"type": 2, "id": 65537, "value": 1}]))
        upload, download, wrong = self.records()
        self.assertEqual(upload["file_length"], len(b"\x89PNG picture"))
        self.assertNotIn(content, json.dumps(upload))
        self.assertEqual(download["violations"], [])
        self.assertEqual(len(wrong["violations"]), 3)
        self.ctl("clear")
        c.ask(b'{"type":"methodCall","methodName":"librvk_beep","params":[{"type":0,"id":65536,"id":65537,"value":1}]}\0')
        (twice,) = self.records()
        self.assertEqual(len(twice["violations"]), 1)
        self.assertIn("twice", twice["violations"][0])

    def test_malformed_messages(self):
        cases = [("not JSON", b"{oops\0", 5), ("not a methodCall", b'{"type":"other"}\0', 5),
                 ("no method name", b'{"type":"methodCall"}\0', 5),
                 ("recovery before any call", b"getLastResult\0", 2)]
        c = self.client()
        for name, data, code in cases:
            with self.subTest(name):
                self.assertEqual(c.ask(data)["result"]["error"], code)
        # Too long: an error answer and the end of the connection.
        long = self.client()
        long.sock.sendall(b"{" + b" " * 8000)
        answer = long.rest()
        self.assertEqual(json.loads(answer.rstrip(b"\0").decode())["result"]["error"], 5)
        # Cut: recorded, not answered.
        cut = self.client()
        cut.sock.sendall(b'{"type":"meth')
        cut.sock.shutdown(socket.SHUT_WR)
        self.assertEqual(cut.rest(), b"")
        self.assertTrue(any(r["kind"] == "incomplete" for r in self.records()))

    def test_fault_switches(self):
        normal = json.dumps({"data": {"params": []}, "result": {"error": 0, "description": ""}},
                            separators=(",", ":")).encode() + b"\0"
        cases = [("drop", None), ("close", b""), ("truncate 10", normal[:10]), ("endless 100000", b" " * 100000),
                 ("drip 1", normal), ("delay 20", normal), ("not-json", b"<html>not json</html>\0"),
                 ("no-terminator", normal[:-1])]
        for command, expected in cases:
            with self.subTest(command):
                c = self.client()
                self.ctl("fault " + command)
                c.sock.sendall(call("librvk_beep"))
                if expected is None:
                    self.assertTrue(c.silent())
                    c.close()
                    self.clients.remove(c)
                    continue
                data = b""
                while len(data) < len(expected):
                    chunk = c.sock.recv(65536)
                    if not chunk:
                        break
                    data += chunk
                self.assertEqual(data, expected)
                if command.startswith(("close", "truncate")):
                    self.assertEqual(c.rest(), b"")
                c.close()
                self.clients.remove(c)
        # Refused connections are reset.
        self.ctl("refuse 1")
        with self.assertRaises(OSError):
            if self.client().ask(call("librvk_beep")) is None:
                raise ConnectionResetError("closed")
        self.assertEqual(self.client().ask(call("librvk_beep"))["result"]["error"], 0)


@unittest.skipUnless(len(sys.argv) > 2, "needs the driver library and the register emulator")
class DriverServiceRegisterTest(unittest.TestCase):
    def setUp(self):
        eports = start_emulator(self, EMULATOR)
        self.emulator_control = eports["CONTROL"]
        settings = json.dumps({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": eports["LISTENING"]})
        cmd = [sys.executable, os.path.join(HERE, "standin.py"), "--library", LIBRARY, "--device-settings", settings]
        ports, self.ctl = start_standin(self, cmd)
        self.port = ports["LISTENING"]
        self.client = Client(self.port)
        self.addCleanup(self.client.close)

    def test_methods_run_on_the_register(self):
        serial = self.client.ask(call("librvk_query_data", [{"type": 0, "id": 65587, "value": 16}]))
        self.assertEqual(serial["result"]["error"], 0)
        values = {p["id"]: p for p in serial["data"]["params"]}
        self.assertEqual(values[65559]["type"], 3)
        self.assertTrue(values[65559]["value"])
        missing = self.client.ask(call("librvk_query_data"))
        self.assertEqual(missing["result"]["error"], 8)
        self.assertTrue(missing["result"]["description"])
        self.assertEqual(self.client.ask(b"getLastResult\0"), missing)

    def test_the_connection_drops_while_the_register_closes_the_receipt(self):
        """The register makes the receipt (the emulator's documents tell it);
        getLastResult on the next connection gives the close's answer."""
        steps = [("librvk_operator_login", [{"type": 3, "id": 1021, "value": "Кассир"}]),
                 ("librvk_open_shift", []),
                 ("librvk_open_receipt", [{"type": 0, "id": 65545, "value": 1}]),
                 ("librvk_registration", [{"type": 3, "id": 65631, "value": "Борщ"}, {"type": 1, "id": 65632, "value": 250.0},
                                          {"type": 1, "id": 65633, "value": 2.0}, {"type": 0, "id": 65569, "value": 7}]),
                 ("librvk_payment", [{"type": 0, "id": 65564, "value": 0}, {"type": 1, "id": 65565, "value": 500.0}])]
        for method, params in steps:
            with self.subTest(method):
                self.assertEqual(self.client.ask(call(method, params))["result"], {"error": 0, "description": ""})
        self.ctl("drop-during librvk_close_receipt")
        self.client.sock.sendall(call("librvk_close_receipt"))
        self.assertEqual(self.client.rest(), b"")
        again = Client(self.port)
        self.addCleanup(again.close)
        self.assertEqual(again.ask(b"getLastResult\0")["result"], {"error": 0, "description": ""})
        self.assertEqual(["openShift", "sell"], [d["type"] for d in emulator_documents(self, self.emulator_control)])


if __name__ == "__main__":
    if len(sys.argv) > 2:
        LIBRARY, EMULATOR = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
