#!/usr/bin/env python3
"""Self-test of the firmware update server stand-in: posts registrations and
status reports in the form the driver's updater writes them, checks the
answers, the images offered (decrypted with the openssl command and
decompressed), tampered images, the request checks, other status codes and
every fault switch. Standard library only; no wait longer than 100 ms;
time-outs are safety nets only."""

import base64
import json
import os
import socket
import subprocess
import sys
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
import standin  # noqa: E402
from standintest import SAFETY, SocketClient, StandinCase  # noqa: E402



def registration(ident="00106101234567", cached=""):
    return {"id": ident, "info": {"device": {"firmware": {"release": "1", "app": "5.8.100", "boot": "1", "scripts": "2"},
                                             "platform": 2, "model": 500, "name": "Орбек-500", "deviceID": "x",
                                             "controlUnitVersion": "1"},
                                  "driver": {"version": "10.10.8.0"}},
            "firmwareVersionInCache": cached}


def post_bytes(port, path, body, headers=None):
    fields = {"Host": "127.0.0.1:%d" % port, "Connection": "close",
              "Content-Type": "application/json; charset=utf-8", "Content-Length": str(len(body))}
    fields.update(headers or {})
    head = "POST %s HTTP/1.1\r\n" % path + "".join("%s: %s\r\n" % kv for kv in fields.items() if kv[1] is not None)
    return head.encode() + b"\r\n" + body


class Http(SocketClient):
    def __init__(self, port, data):
        super().__init__(port)
        self.sock.sendall(data)

    def whole(self):
        data = b""
        while True:
            chunk = self.sock.recv(65536)
            if not chunk:
                return data
            data += chunk


def parse(raw):
    head, _, body = raw.partition(b"\r\n\r\n")
    lines = head.decode().split("\r\n")
    headers = dict(l.split(": ", 1) for l in lines[1:])
    return int(lines[0].split()[1]), headers, body


class UpdateStandinTest(StandinCase, unittest.TestCase):
    def setUp(self):
        self.start([sys.executable, os.path.join(HERE, "standin.py"), "--read-timeout-ms", "2000"])

    def exchange(self, path, document=None, raw_body=None, headers=None):
        body = raw_body if raw_body is not None else json.dumps(document).encode() + (b"\n" if path == "/updateStatus" else b"")
        c = Http(self.port, post_bytes(self.port, path, body, headers))
        try:
            return c.whole()
        finally:
            c.close()

    def decrypt(self, data):
        out = subprocess.run(["openssl", "enc", "-d", "-aes-256-cbc", "-K", standin.DEFAULT_KEY, "-iv", standin.DEFAULT_IV,
                              "-nosalt", "-nopad"], input=data, capture_output=True, timeout=SAFETY)
        self.assertEqual(out.returncode, 0, out.stderr)
        return out.stdout

    def test_registration_and_offers(self):
        status, headers, body = parse(self.exchange("/registerInstance", registration()))
        self.assertEqual((status, json.loads(body)), (200, {"action": 0}))
        self.assertEqual(headers["Content-Length"], str(len(body)))
        for action in (1, 2):
            with self.subTest(action=action):
                self.ctl('offer 00106101234567 %d "5.9.0" 50000' % action)
                answer = json.loads(parse(self.exchange("/registerInstance", registration()))[2])
                self.assertEqual((answer["action"], answer["firmwareVersion"]), (action, "5.9.0"))
                plain = self.decrypt(base64.b64decode(answer["firmwareData"]))
                # The updater decrypts without removing the padding; zlib stops at the stream's end.
                self.assertEqual(len(plain) % 16, 0)
                image = zlib.decompressobj().decompress(plain)
                self.assertEqual(image.hex().upper(), self.ctl("image 00106101234567")[0])
                self.assertGreater(len(image), len(plain))
        # Another register's id gets nothing.
        self.assertEqual(json.loads(parse(self.exchange("/registerInstance", registration("777")))[2]), {"action": 0})
        # A tampered image does not decompress to the image.
        self.ctl("tamper on")
        self.ctl('offer 00106101234567 2 "5.9.1"')
        answer = json.loads(parse(self.exchange("/registerInstance", registration()))[2])
        plain = self.decrypt(base64.b64decode(answer["firmwareData"]))
        with self.assertRaises(zlib.error):
            zlib.decompress(plain)
        self.ctl('offer-raw 00106101234567 {"action":1,"firmwareVersion":"6","firmwareData":null}')
        self.assertIsNone(json.loads(parse(self.exchange("/registerInstance", registration()))[2])["firmwareData"])
        self.assertTrue(all(not r["violations"] for r in self.records()))

    def test_status_reports_and_codes(self):
        report = {"id": "00106101234567", "updated": True, "progress": 70, "message": "Идет загрузка ПО ККТ"}
        self.assertEqual(parse(self.exchange("/updateStatus", report))[:1], (200,))
        self.ctl("status update 201")
        self.assertEqual(parse(self.exchange("/updateStatus", dict(report, updated=False, progress=100, error=True)))[0], 201)
        self.ctl("status registration 500")
        self.assertEqual(parse(self.exchange("/registerInstance", registration()))[0], 500)
        self.assertEqual(parse(self.exchange("/other", report))[0], 404)
        record = self.records()
        self.assertEqual(record[0]["json"]["message"], "Идет загрузка ПО ККТ")
        self.assertTrue(all(not r["violations"] for r in record[:3]))

    def test_request_checks(self):
        good = json.dumps(registration()).encode()
        cases = [("no port in Host", {"Host": "127.0.0.1"}, good, "Host"),
                 ("keep-alive", {"Connection": "keep-alive"}, good, "Connection"),
                 ("content type", {"Content-Type": "application/json"}, good, "Content-Type"),
                 ("not JSON", {}, b"{oops", "not JSON"),
                 ("a key twice", {}, good[:-1] + b', "id": "2"}', "twice"),
                 ("model as text", {}, json.dumps(dict(registration(), info={"device": {"model": "500"}})).encode(), "model")]
        for name, headers, body, word in cases:
            with self.subTest(name):
                self.ctl("clear")
                self.exchange("/registerInstance", raw_body=body, headers=headers)
                (entry,) = self.records()
                self.assertTrue(any(word in v for v in entry["violations"]), entry["violations"])
        report = json.dumps({"id": "1", "updated": True, "progress": 0, "message": ""}).encode()
        self.ctl("clear")
        self.exchange("/updateStatus", raw_body=report)
        self.assertIn("line feed", self.records()[0]["violations"][0])
        # Over the body limit or cut: not answered.
        self.ctl("clear")
        big = Http(self.port, post_bytes(self.port, "/updateStatus", b"", {"Content-Length": "99999999"}))
        self.assertEqual(big.whole(), b"")
        big.close()
        c = Http(self.port, post_bytes(self.port, "/updateStatus", b"{}", {"Content-Length": "10"}))
        c.sock.shutdown(socket.SHUT_WR)
        self.assertEqual(c.whole(), b"")
        c.close()
        self.assertEqual([r["result"] for r in self.records()], ["not answered", "not answered"])

    def test_fault_switches(self):
        normal = self.exchange("/registerInstance", registration())
        head_length = normal.index(b"\r\n\r\n") + 4
        cases = [("truncate 3", lambda r: r == normal[:head_length + 3]),
                 ("oversize 100000", lambda r: parse(r)[1]["Content-Length"] == "100000" and parse(r)[2] == parse(normal)[2]),
                 ("drip 1", lambda r: r == normal), ("delay 20", lambda r: r == normal),
                 ("close", lambda r: r == b""), ("not-http", lambda r: r.startswith(b"<html>"))]
        for command, check in cases:
            with self.subTest(command):
                self.ctl("fault " + command)
                self.assertTrue(check(self.exchange("/registerInstance", registration())))
        self.ctl("fault drop")
        c = Http(self.port, post_bytes(self.port, "/registerInstance", json.dumps(registration()).encode()))
        self.assertTrue(c.silent())
        self.ctl("release")
        self.assertEqual(c.whole(), b"")
        c.close()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
