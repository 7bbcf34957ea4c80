#!/usr/bin/env python3
"""Self-test of the marking-code check service stand-in: makes the test
certificates with openssl, starts the stand-in with two CDN hosts and checks the
CDN list, the health checks, the code check (valid, unknown, tobacco price,
overrides), the API key check, every answer mode, the certificate modes,
kept-alive connections and the request record. Standard library only; no wait
longer than 100 ms; time-outs are safety nets only."""

import http.client
import json
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
import make_certs  # noqa: E402
import standin  # noqa: E402
from linecontrol import ControlClient, ControlError  # noqa: E402

TOKEN = "test-token-5f1c"
SAFETY = 10.0
CODE = "0104600439931256215JgXJ5.T\x1d91EE07\x1d92abc"
TOBACCO = "00000046210654" + "ABCDEFG" + "AABA" + "XXXX"  # 29 characters, price AABA = 80
HEADERS = {"Host": "127.0.0.1", "User-Agent": "dapi_crpt_client/0.1", "X-API-KEY": TOKEN, "Content-Type": "application/json"}


class MarkingStandinTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not shutil.which("openssl"):
            raise unittest.SkipTest("openssl is not installed")
        cls.tmp = tempfile.mkdtemp(prefix="marking-standin-")
        make_certs.make(os.path.join(cls.tmp, "certs"))
        cls.ca = os.path.join(cls.tmp, "certs", "ca.pem")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.proc = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "standin.py"), "--cert-dir", os.path.join(self.tmp, "certs"),
             "--token", TOKEN, "--cdn-hosts", "2"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.cdn = []
        self.port = None
        deadline = time.monotonic() + SAFETY
        while self.port is None:
            self.assertLess(time.monotonic(), deadline, "the stand-in did not start")
            line = self.proc.stdout.readline()
            if not line:
                self.fail("the stand-in stopped: " + self.proc.stderr.read())
            word, value = line.split()
            if word == "CONTROL":
                self.ctl = ControlClient(int(value))
            elif word == "CDN":
                self.cdn.append(int(value))
            elif word == "LISTENING":
                self.port = int(value)
        self.context = ssl.create_default_context(cafile=self.ca)

    def tearDown(self):
        try:
            self.ctl("quit")
        except (OSError, ControlError):
            pass
        self.ctl.close()
        try:
            self.proc.wait(timeout=SAFETY)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()
        self.proc.stderr.close()

    def connection(self, port=None, timeout=SAFETY):
        return http.client.HTTPSConnection("127.0.0.1", port or self.port, context=self.context, timeout=timeout)

    def call(self, method, path, body=None, headers=HEADERS, port=None, conn=None):
        own = conn is None
        conn = conn or self.connection(port)
        data = json.dumps(body).encode() if body is not None else None
        try:
            conn.request(method, path, body=data, headers=headers)
            r = conn.getresponse()
            return r.status, r.read()
        finally:
            if own:
                conn.close()

    def check(self, codes, **kw):
        status, payload = self.call("POST", standin.CHECK, {"codes": codes, "fiscalDriveNumber": "9999078900012345"}, **kw)
        return status, json.loads(payload) if payload else None

    def requests(self):
        return [json.loads(l) for l in self.ctl("requests")]

    def test_cdn_list_and_health(self):
        status, payload = self.call("GET", standin.CDN_INFO)
        self.assertEqual(status, 200)
        answer = json.loads(payload)
        self.assertEqual(answer["code"], 0)
        self.assertEqual([h["host"] for h in answer["hosts"]], ["https://127.0.0.1:%d" % p for p in self.cdn])
        self.assertEqual(json.loads(self.call("GET", standin.HEALTH, port=self.cdn[0])[1])["code"], 0)
        self.ctl("health %d bad" % self.cdn[1])
        self.assertEqual(json.loads(self.call("GET", standin.HEALTH, port=self.cdn[1])[1])["code"], 1)
        self.ctl("health %d status:503" % self.cdn[1])
        self.assertEqual(self.call("GET", standin.HEALTH, port=self.cdn[1])[0], 503)
        self.ctl("cdn code 1")
        self.assertEqual(json.loads(self.call("GET", standin.CDN_INFO)[1])["code"], 1)
        self.ctl("cdn hosts -")
        self.assertNotIn("hosts", json.loads(self.call("GET", standin.CDN_INFO)[1]))
        self.ctl("cdn hosts https://127.0.0.1:1")
        self.assertEqual(json.loads(self.call("GET", standin.CDN_INFO)[1])["hosts"], [{"host": "https://127.0.0.1:1"}])
        self.ctl("cdn status 500")
        self.assertEqual(self.call("GET", standin.CDN_INFO)[0], 500)
        recorded = self.requests()
        self.assertEqual(recorded[0]["violations"], [])
        self.assertEqual(recorded[0]["api_key"], "ok")

    def test_code_check(self):
        status, answer = self.check([CODE, TOBACCO])
        self.assertEqual(status, 200)
        self.assertEqual(answer["code"], 0)
        first, second = answer["codes"]
        self.assertEqual(first["cis"], CODE)
        for key in ("found", "utilised", "verified", "realizable"):
            self.assertIs(first[key], True)
        self.assertIs(first["sold"], False)
        self.assertEqual(first["groupIds"], [8])
        self.assertGreater(first["expireDate"], time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime()))
        self.assertEqual(second["groupIds"], [3])
        self.assertEqual(second["mrp"], 80)
        self.assertEqual(standin.tobacco_price(TOBACCO), 80)
        self.ctl("unknown " + TOBACCO)
        self.ctl('code %s {"sold": true, "groupIds": [8, 3]}' % "CODE-2")
        _, answer = self.check([TOBACCO, "CODE-2"])
        self.assertIs(answer["codes"][0]["found"], False)
        self.assertIs(answer["codes"][1]["sold"], True)
        self.ctl("unknown all")
        _, answer = self.check(["ANY"])
        self.assertIs(answer["codes"][0]["found"], False)
        self.ctl("answer-code 3")
        self.assertEqual(self.check(["CODE-2"])[1]["code"], 3)
        recorded = self.requests()
        self.assertEqual(recorded[0]["json"], {"codes": [CODE, TOBACCO], "fiscalDriveNumber": "9999078900012345"})
        self.assertEqual(recorded[0]["violations"], [])
        self.assertEqual(self.call("POST", standin.CHECK, {"codes": "x"})[0], 400)

    def test_api_key_and_protocol_checks(self):
        wrong = dict(HEADERS, **{"X-API-KEY": "nope"})
        self.assertEqual(self.check([CODE], headers=wrong)[0], 401)
        missing = {k: v for k, v in HEADERS.items() if k != "X-API-KEY"}
        self.assertEqual(self.check([CODE], headers=missing)[0], 401)
        self.assertEqual(self.call("GET", standin.CHECK)[0], 400)  # a GET: no body, no codes
        recorded = self.requests()
        self.assertEqual([r["api_key"] for r in recorded], ["wrong", "missing", "ok"])
        self.assertIn("X-API-KEY missing", recorded[1]["violations"])
        self.assertIn("method GET, expected POST", recorded[2]["violations"])
        self.assertNotIn("nope", json.dumps(recorded))
        self.assertNotIn(TOKEN, json.dumps(recorded))

    def test_answer_modes(self):
        self.ctl("mode status 503")
        self.assertEqual(self.check([CODE])[0], 503)
        self.ctl("mode big 5000")
        status, payload = self.call("POST", standin.CHECK, {"codes": [CODE]})
        self.assertEqual(status, 200)
        self.assertGreaterEqual(len(payload), 5000)
        self.assertEqual(json.loads(payload)["codes"][0]["cis"], CODE)
        self.ctl("mode cut-json 40")
        status, payload = self.call("POST", standin.CHECK, {"codes": [CODE]})
        self.assertEqual(len(payload), 40)
        with self.assertRaises(ValueError):
            json.loads(payload)
        self.ctl("mode cut 40")
        with self.assertRaises(http.client.IncompleteRead):
            self.call("POST", standin.CHECK, {"codes": [CODE]})
        self.ctl("mode close")
        with self.assertRaises((http.client.RemoteDisconnected, ConnectionError)):
            self.call("POST", standin.CHECK, {"codes": [CODE]})
        self.ctl("mode not-json")
        self.assertEqual(self.call("POST", standin.CHECK, {"codes": [CODE]})[1], b"<html>busy</html>")
        self.ctl("mode stall 10")
        conn = self.connection(timeout=0.1)
        conn.request("POST", standin.CHECK, body=json.dumps({"codes": [CODE]}).encode(), headers=HEADERS)
        r = conn.getresponse()
        with self.assertRaises(socket.timeout):
            r.read()
        conn.close()
        self.ctl("release")
        self.ctl("mode normal")
        self.assertEqual(self.check([CODE])[0], 200)
        with self.assertRaises(ControlError):
            self.ctl("mode explode")

    def test_kept_alive_connection_and_drop(self):
        conn = self.connection()
        self.assertEqual(self.call("POST", standin.CHECK, {"codes": [CODE]}, conn=conn)[0], 200)
        self.assertEqual(self.call("POST", standin.CHECK, {"codes": [CODE]}, conn=conn)[0], 200)
        self.assertEqual(self.ctl("drop-connections"), ["1"])
        with self.assertRaises((http.client.RemoteDisconnected, ConnectionError, ssl.SSLError, BrokenPipeError)):
            self.call("POST", standin.CHECK, {"codes": [CODE]}, conn=conn)
        conn.close()

    def test_certificate_modes(self):
        for mode, reason in (("expired", "expired"), ("wrong-name", "mismatch"), ("untrusted", "issuer")):
            self.ctl("cert " + mode)
            with self.assertRaises(ssl.SSLCertVerificationError) as caught:
                self.check([CODE])
            self.assertIn(reason, str(caught.exception))
        # A client that trusts the name it was given connects to the wrong-name certificate.
        self.ctl("cert wrong-name")
        raw = socket.create_connection(("127.0.0.1", self.port), timeout=SAFETY)
        with self.context.wrap_socket(raw, server_hostname="wrong-name.invalid"):
            pass
        self.ctl("cert valid")
        self.assertEqual(self.check([CODE])[0], 200)


if __name__ == "__main__":
    unittest.main(verbosity=2)
