#!/usr/bin/env python3
"""Self-test of the Kassatka register stand-in: a shift, sales, returns, cash,
reports, print and date-time batches, marking codes, the status requests, the
register's refusals, every fault mode, and HTTPS with a client certificate
(accepted) and a foreign one (refused). Standard library only; no wait longer
than 100 ms; time-outs are safety nets only."""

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
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
import make_certs  # noqa: E402
from linecontrol import ControlClient, ControlError, stop_counterpart  # noqa: E402
from standintest import A_DAY_OF_DOCUMENTS, day_of, read_documents  # noqa: E402

SAFETY = 10.0
PASSWORD, ADMIN = 1, 30


def start(*extra):
    proc = subprocess.Popen([sys.executable, os.path.join(HERE, "standin.py"), *extra],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    control = port = None
    deadline = time.monotonic() + SAFETY
    while port is None:
        if time.monotonic() > deadline:
            raise RuntimeError("the stand-in did not start")
        line = proc.stdout.readline()
        if not line:
            raise RuntimeError("the stand-in stopped: " + proc.stderr.read())
        word, value = line.split()
        if word == "CONTROL":
            control = ControlClient(int(value))
        elif word == "LISTENING":
            port = int(value)
    return proc, control, port


def stop(proc, control):
    stop_counterpart(proc, control, SAFETY)


def sale_line(name, qty, price, tax_id=1, **extra):
    line = {"Qty": qty, "Price": price, "TaxId": tax_id, "Description": name, "LineAttribute": 1,
            "PayAttribute": 1, "Unit": 0}
    line.update(extra)
    return line


class KassatkaStandinHttpTest(unittest.TestCase):
    def setUp(self):
        self.proc, self.ctl, self.port = start()

    def tearDown(self):
        stop(self.proc, self.ctl)

    def post(self, name, body, request_id=True):
        body = dict(body)
        if request_id:
            body["RequestId"] = str(uuid.uuid4())
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=SAFETY)
        try:
            conn.request("POST", "/fr/api/v2/" + name, json.dumps(body), {"Content-Type": "application/json"})
            reply = conn.getresponse()
            return reply.status, reply.read()
        finally:
            conn.close()

    def call(self, name, body, error=0):
        status, data = self.post(name, body)
        self.assertEqual(200, status)
        reply = json.loads(data)
        self.assertEqual(error, reply["Response"]["Error"], reply)
        return reply

    def state(self):
        return json.loads(self.ctl("state")[0])

    def open_shift(self):
        return self.call("OpenTurn", {"Password": PASSWORD})

    def test_a_day_of_sales(self):
        opened = self.open_shift()
        self.assertEqual(1, opened["TurnNumber"])
        # 2 × 123.45 at 20 % and 0.5 kg × 300.00 at 10 %, the second line with a
        # "Discount" of 10.00 that the register does not know and ignores;
        # paid 200.00 cash and two cashless payments of 100.00 and 96.90.
        sale = self.call("Complex", {
            "Password": PASSWORD, "DocumentType": 0, "TaxMode": 1, "Person": "Анна", "PersonINN": "",
            "Lines": [sale_line("Борщ", 2000, 12345), sale_line("Сыр \"<&>\"", 500, 30000, 2, Unit=11, Discount=1000)],
            "Cash": 20000, "NonCash": [10000, 9690]})
        self.assertEqual(24690 + 15000, sale["GrandTotal"])
        self.assertEqual(1, sale["TurnNumber"])
        self.assertEqual(10, len(str(sale["FiscalSign"])))
        receipt = json.loads(self.ctl("receipts")[0])
        self.assertEqual(["Борщ", "Сыр \"<&>\""], [l["description"] for l in receipt["lines"]])
        self.assertEqual([24690, 15000], [l["sum"] for l in receipt["lines"]])
        self.assertEqual({"Cash": [20000], "NonCash": [10000, 9690]}, receipt["payments"])
        self.assertEqual(0, receipt["change"])
        # A return of the first line in cash, then the cash in the drawer.
        self.call("Complex", {"Password": PASSWORD, "DocumentType": 2, "Lines": [sale_line("Борщ", 1000, 12345)],
                              "Cash": 12345})
        self.assertEqual(20000 - 12345, self.state()["cash"])
        self.call("CashIn", {"Password": ADMIN, "Amount": 5000})
        self.call("CashOut", {"Password": ADMIN, "Amount": 2000})
        self.call("CashOut", {"Password": ADMIN, "Amount": 10 ** 9}, error=70)
        self.call("StateReport", {"Password": ADMIN})
        self.call("CloseTurn", {"Password": PASSWORD})
        kinds = [json.loads(r)["kind"] for r in self.ctl("reports")]
        self.assertEqual(["open_shift", "cash_in", "cash_out", "x_report", "close_shift"], kinds)
        self.assertEqual(20000 - 12345 + 3000, self.state()["cash"])
        self.assertFalse(self.state()["shift_open"])

    def test_refusals(self):
        line = [sale_line("Чай", 1000, 5000)]
        cases = [
            ("receipt without a shift", "Complex", {"Password": PASSWORD, "Lines": line, "Cash": 5000}, 61),
            ("closing a closed shift", "CloseTurn", {"Password": PASSWORD}, 61),
            ("wrong access password", "OpenTurn", {"Password": 7}, 79),
            ("admin request with the access password", "StateReport", {"Password": PASSWORD}, 79),
            ("unknown request", "Teleport", {"Password": ADMIN}, 55),
        ]
        for name, path, body, error in cases:
            with self.subTest(name):
                self.call(path, body, error)
        self.open_shift()
        cases = [
            ("second open", "OpenTurn", {"Password": PASSWORD}, 60),
            ("paid less than the total", "Complex", {"Password": PASSWORD, "Lines": line, "Cash": 4999}, 69),
            ("cashless above the total", "Complex", {"Password": PASSWORD, "Lines": line, "NonCash": [6000]}, 77),
            ("no positions", "Complex", {"Password": PASSWORD, "Lines": [], "Cash": 1}, 208),
            ("quantity as text", "Complex",
             {"Password": PASSWORD, "Lines": [sale_line("Чай", "1", 5000)], "Cash": 5000}, 51),
            ("fractional kopecks", "Complex",
             {"Password": PASSWORD, "Lines": [sale_line("Чай", 1000, 50.5)], "Cash": 5000}, 51),
            ("unknown tax", "Complex",
             {"Password": PASSWORD, "Lines": [sale_line("Чай", 1000, 5000, 13)], "Cash": 5000}, 51),
            ("negative payment", "Complex", {"Password": PASSWORD, "Lines": line, "Cash": -1}, 51),
        ]
        for name, path, body, error in cases:
            with self.subTest(name):
                reply = self.call(path, body, error)
                self.assertTrue(reply["Response"]["ErrorMessages"][0])
        self.assertEqual([], self.ctl("receipts"))
        status, data = self.post("OpenTurn", {"Password": PASSWORD}, request_id=False)
        self.assertEqual(243, json.loads(data)["Response"]["Error"])
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=SAFETY)
        conn.request("POST", "/fr/api/v2/OpenTurn", b"{not json", {"Content-Type": "application/json"})
        self.assertEqual(246, json.loads(conn.getresponse().read())["Response"]["Error"])
        conn.close()
        self.ctl("expire-shift")
        self.assertEqual(3, self.call("LongDeviceStatus", {"Password": ADMIN})["Response"]["Status"]["Mode"])
        self.call("Complex", {"Password": PASSWORD, "Lines": line, "Cash": 5000}, 22)

    def test_status_requests(self):
        status = self.call("LongDeviceStatus", {"Password": ADMIN})
        self.assertEqual(4, status["Response"]["Status"]["Mode"])
        fn = "".join(chr(c) for c in status["FNSerialNumber"])
        self.open_shift()
        self.assertEqual(2, self.call("LongDeviceStatus", {"Password": ADMIN})["Response"]["Status"]["Mode"])
        exchange = self.call("GetFDOExchangeStatus", {"Password": ADMIN})
        self.assertEqual(1, exchange["Response"]["Status"]["SendQueueLen"])
        self.assertEqual(exchange["Response"]["Status"], exchange["Status"])
        table = self.call("GetTableData", {"Table": 100, "Row": 1, "Password": ADMIN})
        values = {v["Field"]: v["Value"] for v in table["Response"]["Values"]}
        self.assertEqual(fn, values[16])
        self.assertEqual({1, 2, 3, 4, 6, 7, 13, 16}, set(values))
        self.call("NoOperation", {"Password": PASSWORD})

    def test_batches_and_marking(self):
        rule = "_" * 64
        self.call("Batch", {"Requests": [rule, "Заказ 12 \"стол\" <5> & </TEXT>", rule]})
        self.assertEqual([[rule, "Заказ 12 \"стол\" <5> & </TEXT>", rule]], [json.loads(p) for p in self.ctl("prints")])
        requests = [
            {"Path": "/fr/api/v2/PrepareDate", "Request": {"Password": ADMIN, "Date": {"Day": 1, "Month": 2, "Year": 2030}}},
            {"Path": "/fr/api/v2/PrepareTime", "Request": {"Password": ADMIN, "Time": {"Hour": 3, "Minute": 4, "Second": 5}}},
            {"Path": "/fr/api/v2/ConfirmDate", "Request": {"Password": ADMIN, "Date": {"Day": 1, "Month": 2, "Year": 2030},
                                                           "Time": {"Hour": 3, "Minute": 4, "Second": 5}}},
        ]
        self.call("Batch", {"Requests": requests})
        self.assertTrue(self.state()["clock"].startswith("2030-02-01T03:0"))
        mismatched = [requests[0], requests[1], dict(requests[2], Request=dict(requests[2]["Request"], Time={"Hour": 9, "Minute": 0, "Second": 0}))]
        self.call("Batch", {"Requests": mismatched}, error=124)
        self.call("CashDrawer", {"Password": ADMIN, "Pin": 1, "Duration": 15})
        self.assertEqual(1, self.state()["drawer_opened"])
        code = {"Qty": 1000, "Unit": 0, "DocumentType": 0, "MarkingCode": "0104600439931256215JgXJ5.T"}
        self.call("PrepareMarkingCodes", {"Password": ADMIN, "CleanMarkingCodesId": False, "MarkingCodes": [code]})
        self.ctl("reject-code 0104600439931256215JgXJ5.T")
        self.call("PrepareMarkingCodes", {"Password": ADMIN, "MarkingCodes": [code]}, error=51)
        self.call("ClearMarkingCodes", {"Password": ADMIN})

    def test_faults(self):
        """Each fault mode once, and the request after it answered normally. Faults
        that spoil the reply come after the register did the request."""
        self.open_shift()
        sale = {"Password": PASSWORD, "Lines": [sale_line("Чай", 1000, 5000)], "Cash": 5000}
        for mode, registered in (("not-json", True), ("truncated", True), ("wrong-types", True),
                                 ("close-after", True), ("close", False), ("error", False)):
            with self.subTest(mode):
                before = len(self.ctl("receipts"))
                self.ctl("fault %s Complex 1 57" % mode)
                try:
                    status, data = self.post("Complex", sale)
                except (http.client.HTTPException, OSError):
                    status, data = None, b""
                if mode in ("close", "close-after"):
                    self.assertIsNone(status)
                elif mode == "error":
                    self.assertEqual(57, json.loads(data)["Response"]["Error"])
                else:
                    self.assertEqual(200, status)
                    if mode == "wrong-types":
                        self.assertEqual("busy", json.loads(data)["Response"])
                    else:
                        with self.assertRaises(ValueError):
                            json.loads(data)
                self.assertEqual(before + (1 if registered else 0), len(self.ctl("receipts")))
                self.call("Complex", sale)
        # Silence: no answer at all, until the client gives up.
        self.ctl("fault silence NoOperation")
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=0.1)
        conn.request("POST", "/fr/api/v2/NoOperation", json.dumps({"Password": PASSWORD, "RequestId": "x"}))
        with self.assertRaises(socket.timeout):
            conn.getresponse()
        conn.close()
        self.call("NoOperation", {"Password": PASSWORD})
        with self.assertRaises(ControlError):
            self.ctl("fault melt")


    def documents(self):
        """The register's fiscal documents ("documents"), checking the count line."""
        return read_documents(self, self.ctl)

    def test_documents_list_the_fiscal_memory(self):
        self.open_shift()
        tea = [sale_line("Чай", 1000, 5000)]
        sale = self.call("Complex", {"Password": PASSWORD, "Lines": tea, "Cash": 5000})
        self.call("Complex", {"Password": PASSWORD, "DocumentType": 2, "Lines": tea, "Cash": 5000})
        self.call("Complex", {"Password": PASSWORD, "DocumentType": 0, "Correction": True, "Lines": tea,
                              "NonCash": [5000]})
        self.call("Complex", {"Password": PASSWORD, "DocumentType": 2, "Correction": True, "Lines": tea,
                              "NonCash": [5000]})
        self.call("Complex", {"Password": PASSWORD, "DocumentType": 1, "Lines": tea, "NonCash": [5000]})
        self.call("CashIn", {"Password": ADMIN, "Amount": 700})
        self.call("CashOut", {"Password": ADMIN, "Amount": 300})
        self.call("StateReport", {"Password": ADMIN})  # a report, not a fiscal document
        self.call("CloseTurn", {"Password": PASSWORD})
        self.open_shift()
        self.call("Complex", {"Password": PASSWORD, "Lines": tea, "Cash": 5000})
        docs = self.documents()
        self.assertEqual(A_DAY_OF_DOCUMENTS, day_of(docs))
        self.assertEqual(list(range(1, 12)), [d["number"] for d in docs])
        self.assertEqual(str(sale["FiscalSign"]), docs[1]["sign"])
        self.assertEqual(sale["FiscalDocNumber"], docs[1]["number"])
        self.assertEqual(11, self.state()["document_number"])
        # The register tells no last document in its status.
        status = self.call("LongDeviceStatus", {"Password": ADMIN})
        self.assertNotIn("DocumentNumber", status["Response"]["Status"])
        # Refusals make no document.
        self.call("Complex", {"Password": PASSWORD, "Lines": tea, "Cash": 1}, error=69)
        self.assertEqual(11, len(self.documents()))

    def test_a_request_read_late_is_done_after_the_client_gave_up(self):
        """A register busy printing reads a receipt late: the client's time-out
        ends first, and the receipt is made all the same, once."""
        self.open_shift()
        self.ctl("fault read-late Complex 1 2000")
        body = {"Password": PASSWORD, "Lines": [sale_line("Чай", 1000, 5000)], "Cash": 5000,
                "RequestId": str(uuid.uuid4())}
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=0.1)
        conn.request("POST", "/fr/api/v2/Complex", json.dumps(body), {"Content-Type": "application/json"})
        with self.assertRaises(socket.timeout):
            conn.getresponse()
        conn.close()
        self.assertEqual([], self.ctl("receipts"))
        deadline = time.monotonic() + SAFETY
        while not self.ctl("receipts") and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(1, len(self.ctl("receipts")))
        # The fault held one request only.
        self.call("Complex", {"Password": PASSWORD, "Lines": [sale_line("Чай", 1000, 5000)], "Cash": 5000})
        self.assertEqual(2, len(self.ctl("receipts")))

    def test_two_clients_share_one_register(self):
        """Two terminals' connections on one register: one counter, one journal."""
        self.open_shift()
        conns = [http.client.HTTPConnection("127.0.0.1", self.port, timeout=SAFETY) for _ in range(2)]
        try:
            numbers = []
            for i in range(4):
                conn = conns[i % 2]
                body = {"Password": PASSWORD, "Lines": [sale_line("Чай", 1000, 5000)], "Cash": 5000,
                        "RequestId": str(uuid.uuid4())}
                conn.request("POST", "/fr/api/v2/Complex", json.dumps(body), {"Content-Type": "application/json"})
                numbers.append(json.loads(conn.getresponse().read())["FiscalDocNumber"])
        finally:
            for conn in conns:
                conn.close()
        self.assertEqual([2, 3, 4, 5], numbers)
        self.assertEqual([1, 2, 3, 4, 5], [d["number"] for d in self.documents()])

    def test_every_request_is_done_even_under_a_repeated_request_id(self):
        """A register keeps no replies: the same RequestId sent again (a client
        that resends after a lost reply) is a second receipt."""
        self.open_shift()
        body = {"Password": PASSWORD, "Lines": [sale_line("Чай", 1000, 5000)], "Cash": 5000, "RequestId": "same-id"}
        replies = []
        for _ in range(2):
            status, data = self.post("Complex", body, request_id=False)
            replies.append(json.loads(data))
        self.assertEqual([0, 0], [r["Response"]["Error"] for r in replies])
        self.assertEqual(replies[0]["FiscalDocNumber"] + 1, replies[1]["FiscalDocNumber"])
        self.assertEqual(["sell", "sell"], [d["type"] for d in self.documents()[1:]])
        self.assertEqual(2, len(self.ctl("receipts")))
        self.assertEqual(["ok", "ok"], [json.loads(r)["outcome"] for r in self.ctl("requests")[-2:]])

    def test_reboot_drops_connections_and_keeps_the_fiscal_memory(self):
        self.open_shift()
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=SAFETY)
        self.addCleanup(conn.close)
        conn.request("POST", "/fr/api/v2/NoOperation", json.dumps({"Password": PASSWORD, "RequestId": "a"}))
        self.assertEqual(0, json.loads(conn.getresponse().read())["Response"]["Error"])
        # A reply held back is dropped with its connection.
        self.ctl("fault silence NoOperation")
        held = socket.create_connection(("127.0.0.1", self.port), timeout=SAFETY)
        self.addCleanup(held.close)
        payload = json.dumps({"Password": PASSWORD, "RequestId": "b"}).encode()
        held.sendall(b"POST /fr/api/v2/NoOperation HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n" % len(payload)
                     + payload)
        deadline = time.monotonic() + SAFETY
        while json.loads(self.ctl("requests")[-1])["outcome"] != "silent":
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.01)
        self.ctl("reboot")
        self.assertEqual(b"", held.recv(100))
        with self.assertRaises((http.client.HTTPException, OSError)):
            conn.request("POST", "/fr/api/v2/NoOperation", json.dumps({"Password": PASSWORD, "RequestId": "c"}))
            conn.getresponse().read()
        state = self.state()
        self.assertTrue(state["shift_open"])
        self.assertEqual(1, state["document_number"])
        self.call("Complex", {"Password": PASSWORD, "Lines": [sale_line("Чай", 1000, 5000)], "Cash": 5000})
        self.assertEqual(["openShift", "sell"], [d["type"] for d in self.documents()])

    def test_reboot_fault_at_the_receipt(self):
        """before-close: no document, no cash; after-close: the document is made
        and its reply lost. Without "once" every receipt restarts the register
        until the faults are cleared; other requests are not touched."""
        sale = {"Password": PASSWORD, "Lines": [sale_line("Чай", 1000, 5000)], "Cash": 5000}
        for moment, made in (("before-close", 0), ("after-close", 1)):
            for once in (True, False):
                with self.subTest(moment=moment, once=once):
                    if not self.state()["shift_open"]:
                        self.open_shift()
                    before, cash = len(self.documents()), self.state()["cash"]
                    self.ctl("fault reboot %s%s" % (moment, " once" if once else ""))
                    self.call("NoOperation", {"Password": PASSWORD})
                    with self.assertRaises((http.client.HTTPException, OSError)):
                        self.post("Complex", sale)
                    self.assertEqual(before + made, len(self.documents()))
                    self.assertEqual(cash + 5000 * made, self.state()["cash"])
                    self.assertEqual("reboot " + moment, json.loads(self.ctl("requests")[-1])["outcome"])
                    if not once:
                        with self.assertRaises((http.client.HTTPException, OSError)):
                            self.post("Complex", sale)
                        self.ctl("faults-clear")
                    self.call("Complex", sale)
                    self.assertEqual(before + made * (1 if once else 2) + 1, len(self.documents()))
                    self.call("CloseTurn", {"Password": PASSWORD})
        for bad in ("fault reboot", "fault reboot sideways", "fault reboot after-close twice"):
            with self.subTest(bad=bad):
                with self.assertRaises(ControlError):
                    self.ctl(bad)


class KassatkaStandinBeyondDeviceTest(KassatkaStandinHttpTest):
    """--beyond-device-last-document (or the environment variable): the status
    also tells the fiscal storage's last document, which the register does not."""

    def setUp(self):
        self.proc, self.ctl, self.port = start("--beyond-device-last-document")

    def test_status_tells_the_last_document(self):
        self.assertEqual(0, self.call("LongDeviceStatus", {"Password": ADMIN})["Response"]["Status"]["DocumentNumber"])
        self.open_shift()
        self.call("Complex", {"Password": PASSWORD, "Lines": [sale_line("Чай", 1000, 5000)], "Cash": 5000})
        self.assertEqual(2, self.call("LongDeviceStatus", {"Password": ADMIN})["Response"]["Status"]["DocumentNumber"])

    def test_documents_list_the_fiscal_memory(self):
        pass  # the plain register's test; its status check is the one above

    def test_the_environment_turns_it_on(self):
        env = dict(os.environ, VL_COUNTERPART_BEYOND_DEVICE_LAST_DOCUMENT="1")
        saved = os.environ.copy()
        os.environ.clear()
        os.environ.update(env)
        try:
            proc, ctl, port = start()
        finally:
            os.environ.clear()
            os.environ.update(saved)
        try:
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=SAFETY)
            conn.request("POST", "/fr/api/v2/LongDeviceStatus", json.dumps({"Password": ADMIN, "RequestId": "e"}))
            self.assertIn("DocumentNumber", json.loads(conn.getresponse().read())["Response"]["Status"])
            conn.close()
        finally:
            stop(proc, ctl)


class KassatkaStandinHttpsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not shutil.which("openssl"):
            raise unittest.SkipTest("openssl is not installed")
        cls.tmp = tempfile.mkdtemp(prefix="kassatka-standin-")
        cls.certs = make_certs.make(os.path.join(cls.tmp, "certs"))
        cls.proc, cls.ctl, cls.port = start("--cert-dir", cls.certs)

    @classmethod
    def tearDownClass(cls):
        stop(cls.proc, cls.ctl)
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def context(self, client):
        context = ssl.create_default_context(cafile=os.path.join(self.certs, "ca.pem"))
        if client:
            context.load_cert_chain(os.path.join(self.certs, client + ".pem"), os.path.join(self.certs, client + ".key"))
        return context

    def post(self, client):
        conn = http.client.HTTPSConnection("127.0.0.1", self.port, timeout=SAFETY, context=self.context(client))
        try:
            body = {"Password": PASSWORD, "RequestId": str(uuid.uuid4()), "ClientId": "c1", "Device": "kitchen"}
            conn.request("POST", "/fr/api/v2/NoOperation", json.dumps(body), {"Content-Type": "application/json"})
            return json.loads(conn.getresponse().read())
        finally:
            conn.close()

    def test_client_certificates(self):
        self.assertEqual(0, self.post("client")["Response"]["Error"])
        last = json.loads(self.ctl("requests")[-1])
        self.assertEqual("velmora-terminal", last["client_cert"])
        self.assertEqual("kitchen", last["body"]["Device"])
        for refused in ("wrong-client", None):
            with self.subTest(refused):
                with self.assertRaises((ssl.SSLError, OSError, http.client.HTTPException)):
                    self.post(refused)


if __name__ == "__main__":
    unittest.main(verbosity=2)
