#!/usr/bin/env python3
"""Self-test of the cloud stand-in: starts it on port 0 (as a separate process,
the way the terminal's tests do) and exercises registration, tokens, the gzip
pull, the push, the resource and housekeeping endpoints, the request record
and every fault switch. Standard library only; no wait longer than 100 ms."""

import gzip
import http.client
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
from urllib.parse import urlencode

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "standin.py")
sys.path.insert(0, HERE)
import standin  # noqa: E402

ACTIVE = "7e5a0c1d-0000-4000-8000-00000000c001"
PENDING = "7e5a0c1d-0000-4000-8000-00000000c002"
ITEM_PENDING = "2f000000-0000-4000-8000-000000007001"

BASE = {"X-App": "terminal", "X-Version-Name": "0.0.1", "X-Version-Code": "1"}
DEVICE = {"X-Os-Version": "6.1.0", "X-Os-Model": "debian", "X-Architecture": "x86_64"}
SCREEN = {"X-Screen-Width": "1280", "X-Screen-Height": "800", "X-Screen-Dpi": "96",
          "X-Screen-Orientation": "1", "X-Thread-Pool": "4"}
JSON = {"Content-Type": "application/json"}
GZIP = {"Accept-Encoding": "gzip"}
DEVICE_REQUEST = {**BASE, **DEVICE, **SCREEN, **JSON}


def merged(*parts):
    out = {}
    for part in parts:
        out.update(part)
    return out


def wait_until(predicate, seconds=30.0, step=0.05):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


def start_standin(*extra):
    """The stand-in's process and port; its port file's folder is gone once the port is read."""
    tmp = tempfile.mkdtemp(prefix="standin-test-")
    try:
        port_file = os.path.join(tmp, "port")
        proc = subprocess.Popen([sys.executable, SCRIPT, "--port", "0", "--port-file", port_file, *extra],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if not wait_until(lambda: os.path.exists(port_file) or proc.poll() is not None, 60.0, 0.02) \
                or not os.path.exists(port_file):
            proc.kill()
            raise RuntimeError("the stand-in did not start: " + proc.stderr.read().decode(errors="replace"))
        with open(port_file, encoding="ascii") as f:
            return proc, int(f.read())
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def stop_standin(proc, port):
    try:
        Client(port).call("POST", "/__standin/shutdown", timeout=30)
    except OSError:
        proc.terminate()
    try:
        proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    proc.stdout.close()
    proc.stderr.close()


def connects(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=30).close()
        return True
    except OSError:
        return False


def build_multipart(name, filename, data, boundary="standinBoundary42"):
    body = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"{name}\"; filename=\"{filename}\"\r\n\r\n"
            ).encode() + data + f"\r\n--{boundary}--\r\n".encode()
    return body, {"Content-Type": f"multipart/form-data; boundary={boundary}"}


class Client:
    def __init__(self, port):
        self.port = port

    def call(self, method, path, body=None, headers=None, timeout=30.0):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            if body is not None and not isinstance(body, bytes):
                body = json.dumps(body, separators=(",", ":")).encode()
            conn.request(method, path, body=body, headers=headers or {})
            resp = conn.getresponse()
            return resp.status, {k.lower(): v for k, v in resp.getheaders()}, resp.read()
        finally:
            conn.close()

    def api(self, method, path, body=None, headers=None, timeout=30.0):
        status, headers, raw = self.call(method, "/terminal" + path, body, headers, timeout)
        if headers.get("content-encoding") == "gzip":
            raw = gzip.decompress(raw)
        return status, headers, (json.loads(raw) if raw else None)

    def control(self, method, path, body=None):
        status, _, raw = self.call(method, "/__standin" + path, body)
        return status, json.loads(raw)

    def token(self, uuid=ACTIVE, headers=DEVICE_REQUEST):
        return self.api("POST", "/v1/oauth/token", {"grant_type": "uuid", "uuid": uuid}, headers)

    def access(self, uuid=ACTIVE):
        status, _, obj = self.token(uuid)
        assert status == 200, obj
        return obj

    def sync(self, token, items, updated_after, only=(), headers=None):
        query = urlencode([("return_only[]", t) for t in only] + [("updated_after", str(updated_after))])
        return self.api("POST", "/v2/sync-db?" + query, items,
                        headers or merged(BASE, JSON, GZIP, {"Authorization": "Bearer " + token}))

    def last_record(self, endpoint=None):
        _, obj = self.control("GET", "/requests" + (f"?endpoint={endpoint}" if endpoint else ""))
        return obj["requests"][-1]


class StandinTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="standin-record-")
        cls.record_file = os.path.join(cls.tmp, "requests.jsonl")
        cls.proc, cls.port = start_standin("--record-file", cls.record_file)
        cls.c = Client(cls.port)

    @classmethod
    def tearDownClass(cls):
        stop_standin(cls.proc, cls.port)
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.assertEqual(self.c.control("POST", "/reset")[0], 200)

    def bearer(self, token):
        return merged(BASE, JSON, GZIP, {"Authorization": "Bearer " + token})

    # registration and tokens

    def test_registration_follows_the_terminal_state(self):
        new = "7e5a0c1d-0000-4000-8000-0000000000ff"
        cases = [
            ("/v1/registration", {"uuid": new}, 200, None),           # new: accepted, pending
            ("/v1/registration", {"uuid": new}, 400, 1002),           # asked again while pending
            ("/v1/registration", {"uuid": ACTIVE}, 400, 1003),        # already registered
            ("/v1/registration", {"uuid": ""}, 400, 1001),
            ("/v1/oauth/token", {"grant_type": "uuid", "uuid": PENDING}, 400, 1002),
            ("/v1/oauth/token", {"grant_type": "uuid", "uuid": "unknown"}, 401, 401),
            ("/v1/oauth/token", {"grant_type": "uuid", "uuid": ""}, 400, 1001),
        ]
        for path, body, status, code in cases:
            with self.subTest(path=path, body=body):
                got, _, obj = self.c.api("POST", path, body, DEVICE_REQUEST)
                self.assertEqual(got, status, obj)
                if code is None:
                    self.assertEqual(obj, {"uuid": new, "status": "pending"})
                else:
                    self.assertEqual(obj["code"], code)
                    self.assertIsInstance(obj["message"], str)
        # the venue accepts the terminal: registration now answers 1003 and a token is granted
        self.c.control("POST", "/terminals", {"uuid": new, "status": "active"})
        self.assertEqual(self.c.api("POST", "/v1/registration", {"uuid": new}, DEVICE_REQUEST)[2]["code"], 1003)
        self.assertEqual(self.c.token(new)[0], 200)
        # with auto-approval a registration is active at once
        self.c.control("POST", "/settings", {"auto_approve": True})
        other = new[:-2] + "ee"
        self.assertEqual(self.c.api("POST", "/v1/registration", {"uuid": other}, DEVICE_REQUEST)[2]["status"], "active")

    def test_base_headers_give_the_api_codes(self):
        for missing, code in (("X-App", 1004), ("X-Version-Name", 1005), ("X-Version-Code", 1006)):
            with self.subTest(missing=missing):
                headers = {k: v for k, v in DEVICE_REQUEST.items() if k != missing}
                status, _, obj = self.c.token(headers=headers)
                self.assertEqual((status, obj["code"]), (400, code))
        self.c.control("POST", "/settings", {"latest_version_code": 2})
        self.assertIs(self.c.access()["is_outdated"], True)
        self.c.control("POST", "/settings", {"min_version_code": 2})
        status, _, obj = self.c.api("POST", "/v1/ping", None, BASE)
        self.assertEqual((status, obj["code"]), (400, 1007))

    def test_token_refresh_and_expiry(self):
        tokens = self.c.access()
        self.assertEqual(set(tokens), {"access_token", "refresh_token", "token_type", "expires_in", "is_outdated"})
        self.assertEqual((tokens["expires_in"], tokens["is_outdated"]), (3600, False))
        self.assertEqual(self.c.sync(tokens["access_token"], [], 0)[0], 200)

        self.c.control("POST", "/expire-tokens")
        status, headers, obj = self.c.sync(tokens["access_token"], [], 0)
        self.assertEqual((status, headers.get("content-encoding"), obj["code"]), (401, "gzip", 401))
        self.assertEqual(self.c.last_record("sync-db")["auth"]["status"], "expired")

        refresh_headers = merged(BASE, DEVICE, JSON)
        body = {"grant_type": "refresh_token", "refresh_token": tokens["refresh_token"]}
        status, _, fresh = self.c.api("POST", "/v1/oauth/token", body, refresh_headers)
        self.assertEqual(status, 200, fresh)
        self.assertNotEqual(fresh["access_token"], tokens["access_token"])
        self.assertEqual(self.c.sync(fresh["access_token"], [], 0)[0], 200)
        record = self.c.last_record("refresh")
        self.assertEqual((record["violations"], record["body"]["refresh_token"]), ([], "***"))
        self.assertEqual(record["auth"], {"kind": "refresh_token", "status": "valid", "uuid": ACTIVE})

        # the refresh takes no screen headers; an unknown refresh token is refused
        status, _, obj = self.c.api("POST", "/v1/oauth/token", body, merged(refresh_headers, SCREEN))
        self.assertEqual(status, 400)
        self.assertIn("X-Screen-Width is sent", obj["message"])
        bad = {"grant_type": "refresh_token", "refresh_token": "nope"}
        self.assertEqual(self.c.api("POST", "/v1/oauth/token", bad, refresh_headers)[0], 401)

    # pull and push

    def test_gzip_pull_carries_the_venue(self):
        token = self.c.access()["access_token"]
        before = int(time.time())
        status, headers, reply = self.c.sync(token, [], -30)
        after = int(time.time()) + 1
        self.assertEqual((status, headers.get("content-encoding")), (200, "gzip"))
        # the cloud's clock, read while the request was on its way
        self.assertTrue(before <= reply["timestamp"] <= after, (before, reply["timestamp"], after))
        tables = reply["tables"]
        config = {row["key"]: row for row in tables["config"]}
        self.assertEqual(set(config), {"common", "point", "terminal", "sync-config"})
        self.assertIsInstance(config["sync-config"]["value"], str)
        self.assertEqual(json.loads(config["terminal"]["value"])["departmentsId"], [1])  # this terminal's own section
        self.assertEqual({r["status"] for r in tables["receipt_item"]}, {"pending", "preparing", "ready"})
        self.assertEqual([(s["type"], s["closed_at"]) for s in tables["shift"]], [("general", None)])
        self.assertEqual({u["pin"] for u in tables["user_general"]}, {"1111", "2222", "3333", "4444"})

        only = ("menu", "receipt_item")
        status, _, reply2 = self.c.sync(token, [], -30, only)
        self.assertEqual(set(reply2["tables"]), set(only))
        status, _, reply3 = self.c.sync(token, [], reply["timestamp"] - 30)
        self.assertEqual(reply3["tables"], {})
        record = self.c.last_record("sync-db")
        self.assertEqual((record["query"]["updated_after"], record["violations"]), ([str(reply["timestamp"] - 30)], []))

    def test_push_is_applied_and_pulled_back(self):
        token = self.c.access()["access_token"]
        now = int(time.time())
        ready = {"table": "receipt_item",
                 "fields": {"uuid": ITEM_PENDING, "status": "ready", "updated_at": now, "updated_by": 2}}
        status_at = {"table": "receipt_item_status_at",
                     "fields": {"uuid": "3a000000-0000-4000-8000-0000000080ff", "receipt_item_uuid": ITEM_PENDING,
                                "ready_at": now, "created_at": now, "updated_at": now, "updated_by": 2}}
        stale = {"table": "menu", "fields": {"id": 101, "name": "Old name", "updated_at": 1, "updated_by": 1}}
        status, _, reply = self.c.sync(token, [ready, status_at, stale], -30, ("receipt_item",))
        self.assertEqual(status, 200, reply)
        self.assertEqual([a["result"] for a in self.c.last_record("sync-db")["applied"]], ["updated", "created", "older"])
        pulled = {r["uuid"]: r for r in reply["tables"]["receipt_item"]}
        self.assertEqual((pulled[ITEM_PENDING]["status"], pulled[ITEM_PENDING]["menu_id"]), ("ready", 101))

        rows = {r["uuid"]: r for r in self.c.control("GET", "/tables/receipt_item_status_at")[1]["rows"]}
        self.assertEqual(rows["3a000000-0000-4000-8000-0000000080ff"]["ready_at"], now)
        menu = {r["id"]: r for r in self.c.control("GET", "/tables/menu")[1]["rows"]}
        self.assertEqual(menu[101]["name"], "Борщ")
        # a later pull from another point in time sees the change
        later = self.c.sync(token, [], now - 30, ("receipt_item",))[2]["tables"]["receipt_item"]
        self.assertEqual([r["uuid"] for r in later], [ITEM_PENDING])

        # a malformed item is refused whole: nothing of the request is applied
        bad = [{"table": "receipt_item", "fields": {"uuid": ITEM_PENDING, "status": "pending", "updated_at": now + 5}}]
        status, _, obj = self.c.sync(token, bad, -30)
        self.assertEqual(status, 400)
        self.assertIn("updated_by", obj["message"])
        rows = {r["uuid"]: r for r in self.c.control("GET", "/tables/receipt_item")[1]["rows"]}
        self.assertEqual(rows[ITEM_PENDING]["status"], "ready")

    def test_sync_db_requirements(self):
        token = self.c.access()["access_token"]
        auth = self.bearer(token)
        cases = [
            ("no updated_after", "/v2/sync-db", [], auth, 400, "updated_after"),
            ("body not an array", "/v2/sync-db?updated_after=0", {"a": 1}, auth, 400, "array"),
            ("no gzip asked", "/v2/sync-db?updated_after=0", [], {k: v for k, v in auth.items() if k != "Accept-Encoding"},
             400, "Accept-Encoding"),
            ("device headers", "/v2/sync-db?updated_after=0", [], merged(auth, DEVICE), 400, "X-Os-Version"),
            ("no token", "/v2/sync-db?updated_after=0", [], merged(BASE, JSON, GZIP), 401, "Unauthorized"),
            ("empty token", "/v2/sync-db?updated_after=0", [], merged(auth, {"Authorization": "Bearer "}), 401,
             "Unauthorized"),
        ]
        for name, path, body, headers, status, text in cases:
            with self.subTest(name):
                got, _, obj = self.c.api("POST", path, body, headers)
                self.assertEqual(got, status, obj)
                self.assertIn(text, obj["message"])
        self.assertEqual(self.c.last_record("sync-db")["headers"]["Authorization"], "Bearer ")

    # resources and housekeeping

    def test_resource_endpoints(self):
        auth = self.bearer(self.c.access()["access_token"])
        status, headers, created = self.c.api("POST", "/v1/warehouse/writeoffs", {"items": [{"id": 1, "qty": 2}]}, auth)
        self.assertEqual((status, headers.get("content-encoding")), (201, "gzip"))
        path = f"/v1/warehouse/writeoffs/{created['id']}"
        for body in ({"comment": "spilt"}, {"comment": "spilt", "uuid": "another"}):
            status, _, obj = self.c.api("PATCH", path, body, auth)
            self.assertEqual((status, obj["code"]), (422, 422), body)
            self.assertIn("uuid", obj["message"])
        status, _, patched = self.c.api("PATCH", path, {"comment": "spilt", "uuid": created["uuid"]}, auth)
        self.assertEqual((status, patched["comment"], patched["items"]), (200, "spilt", [{"id": 1, "qty": 2}]))
        self.assertEqual(self.c.call("DELETE", "/terminal" + path, None, auth)[::2], (204, b""))
        status, _, obj = self.c.api("GET", path, None, auth)
        self.assertEqual((status, obj["code"]), (404, 404))
        status, _, obj = self.c.api("POST", "/v1/warehouse/invoices", {"type_operation": "post"}, auth)
        self.assertEqual(status, 400)
        self.assertIn("type_operation", obj["message"])
        self.assertEqual(self.c.api("POST", "/v1orders", {}, auth)[0], 404)

        order = {"uuid": "0d000000-0000-4000-8000-0000000000aa", "number": "99", "client_uuid": "cl-1",
                 "shift_uuid": "5f000000-0000-4000-8000-000000000012"}
        self.assertEqual(self.c.api("POST", "/v1/orders", order, auth)[0], 201)
        query = ("/v1/orders?sort=-created_at&is_deleted=false&expand=table.hall,receipts,receipts.receiptItems"
                 "&page=1&client_uuid=cl-1")
        status, _, page = self.c.api("GET", query, None, auth)
        self.assertEqual((status, [o["number"] for o in page["items"]], page["_meta"]["pageCount"]), (200, ["99"], 1))
        self.assertEqual(self.c.call("DELETE", f"/terminal/v1/orders/{order['uuid']}", None, auth)[0], 204)
        self.assertEqual(self.c.api("GET", query, None, auth)[2]["items"], [])
        pulled = self.c.sync(auth["Authorization"][7:], [], -30, ("order",))[2]["tables"]["order"]
        self.assertIsNotNone({o["uuid"]: o for o in pulled}[order["uuid"]]["deleted_at"])

    def test_a_create_named_by_its_uuid_is_made_once(self):
        auth = self.bearer(self.c.access()["access_token"])
        writeoff = {"uuid": "w0000000-0000-4000-8000-000000000001", "reason": "broken"}
        status, _, first = self.c.api("POST", "/v1/warehouse/writeoffs", writeoff, auth)
        self.assertEqual(status, 201)
        status, _, again = self.c.api("POST", "/v1/warehouse/writeoffs", writeoff, auth)
        self.assertEqual((status, again["id"]), (200, first["id"]))
        self.assertEqual(len(self.c.control("GET", "/resources/warehouse_writeoffs")[1]["items"]), 1)
        # without a uuid every create is a new document
        for _ in range(2):
            self.assertEqual(self.c.api("POST", "/v1/warehouse/writeoffs", {"reason": "x"}, auth)[0], 201)
        self.assertEqual(len(self.c.control("GET", "/resources/warehouse_writeoffs")[1]["items"]), 3)

        order = {"uuid": "0d000000-0000-4000-8000-0000000000bb", "number": "98",
                 "shift_uuid": "5f000000-0000-4000-8000-000000000012"}
        status, _, made = self.c.api("POST", "/v1/orders", order, auth)
        self.assertEqual(status, 201)
        status, _, same = self.c.api("POST", "/v1/orders", order, auth)
        self.assertEqual((status, same["id"]), (200, made["id"]))

    def test_faults_by_endpoint(self):
        tokens = self.c.access()
        self.c.control("POST", "/faults", [{"endpoint": "refresh", "kind": "status", "status": 401},
                                           {"endpoint": "refresh", "kind": "reply", "json": {}},
                                           {"endpoint": "token", "kind": "status", "status": 200, "empty": True,
                                            "count": 1}])
        refresh = {"grant_type": "refresh_token", "refresh_token": tokens["refresh_token"]}
        refresh_headers = merged(BASE, DEVICE, JSON)
        status, _, obj = self.c.api("POST", "/v1/oauth/token", refresh, refresh_headers)
        self.assertEqual((status, obj["code"]), (401, 401))
        self.assertEqual(self.c.last_record("refresh")["fault"]["kind"], "status")
        # the uuid grant on the same path: only its own fault, once (an empty answer)
        status, _, obj = self.c.token()
        self.assertEqual((status, obj), (200, None))
        self.assertEqual(self.c.token()[0], 200)
        self.c.control("DELETE", "/faults/" + str(self.c.control("GET", "/faults")[1]["faults"][0]["id"]))
        status, _, obj = self.c.api("POST", "/v1/oauth/token", refresh, refresh_headers)
        self.assertEqual((status, obj), (200, {}))
        self.assertEqual(self.c.control("POST", "/faults", {"kind": "status", "endpoint": 5})[0], 400)

    def test_logs_upload_ping_and_sync_off(self):
        auth = self.bearer(self.c.access()["access_token"])
        line = {"timestamp": 1700000000, "level": 1, "message": "started", "file": "main.cpp", "line": 7,
                "function": "main"}
        status, headers, obj = self.c.api("POST", "/v1/logs", [line], auth)
        self.assertEqual((status, headers.get("content-encoding"), obj["count"]), (200, "gzip", 1))
        self.assertEqual(self.c.control("GET", "/logs")[1]["logs"], [{"terminal": ACTIVE, "line": line}])
        broken = {k: v for k, v in line.items() if k != "function"}
        self.assertEqual(self.c.api("POST", "/v1/logs", [broken], auth)[0], 400)

        data = bytes(range(256)) * 4 + b"\r\n--not-the-boundary\r\n"
        body, ct = build_multipart("file", "point.db", data)
        upload_headers = merged(BASE, ct, {"Authorization": auth["Authorization"]})
        status, _, obj = self.c.api("POST", "/v1/uploads/db", body, upload_headers)
        self.assertEqual((status, obj["filename"], obj["size"]), (200, "point.db", len(data)))
        self.assertEqual(self.c.call("GET", "/__standin/uploads/1/data")[2], data)
        self.assertEqual(self.c.api("POST", "/v1/uploads/a..b", body, upload_headers)[0], 400)
        wrong_part, ct = build_multipart("db", "point.db", data)
        self.assertEqual(self.c.api("POST", "/v1/uploads/db", wrong_part, merged(upload_headers, ct))[0], 400)

        self.assertEqual(self.c.api("POST", "/v1/ping", None, BASE)[0], 200)
        status, _, obj = self.c.api("POST", "/v1/ping", None, merged(BASE, {"Authorization": auth["Authorization"]}))
        self.assertEqual(status, 400)
        self.assertIn("Authorization", obj["message"])

        headers = {k: v for k, v in auth.items() if k != "Accept-Encoding"}
        self.assertEqual(self.c.api("POST", "/v1/sync-off", None, headers)[0], 200)
        state = self.c.control("GET", "/state")[1]
        self.assertTrue({t["uuid"]: t for t in state["terminals"]}[ACTIVE]["sync_off"])

    def test_routing_domains_and_methods(self):
        cases = [
            ("GET", "/terminal/v1/registration", 405),
            ("POST", "/terminal/v3/sync-db", 404),
            ("POST", "/elsewhere", 404),
            ("POST", "http://other.cloud.test/terminal/v1/ping", 404),   # absolute form: the subdomain counts
            ("POST", "http://demo.cloud.test/terminal/v1/ping", 200),
        ]
        for method, target, status in cases:
            with self.subTest(target=target):
                got, _, raw = self.c.call(method, target, None, BASE)
                self.assertEqual(got, status, raw)
        self.assertEqual(self.c.last_record()["subdomain"], "demo")

    # the record

    def test_request_record_masks_secrets(self):
        tokens = self.c.access()
        self.c.sync(tokens["access_token"], [], 0)
        _, all_records = self.c.control("GET", "/requests")
        first = all_records["requests"][0]["seq"]
        _, later = self.c.control("GET", f"/requests?since={first}")
        self.assertEqual([r["endpoint"] for r in later["requests"]], ["sync-db"])
        record = later["requests"][0]
        self.assertEqual(record["headers"]["Authorization"], "Bearer ***")
        self.assertEqual((record["response"]["status"], record["response"]["encoding"]), (200, "gzip"))
        self.assertEqual({u["pin"] for u in self.c.control("GET", "/tables/user_general")[1]["rows"]}, {"***"})
        self.assertTrue(wait_until(lambda: os.path.getsize(self.record_file) > 0))
        with open(self.record_file, encoding="utf-8") as f:
            text = f.read()
        self.assertNotIn(tokens["access_token"], text)
        self.assertNotIn(tokens["refresh_token"], text)
        broken = b'{"grant_type":"refresh_token","refresh_token":"' + tokens["refresh_token"].encode() + b'"'
        self.assertEqual(self.c.call("POST", "/terminal/v1/oauth/token", broken, merged(BASE, DEVICE, JSON))[0], 400)
        record = self.c.last_record("token")
        self.assertEqual((record["body_kind"], record["body"]), ("text", '{"grant_type":"refresh_token","refresh_token":"***"'))
        self.assertEqual(self.c.control("DELETE", "/requests")[0], 200)
        self.assertEqual(self.c.control("GET", "/requests")[1]["requests"], [])

    # faults

    def test_reply_faults(self):
        token = self.c.access()["access_token"]
        cases = [
            ({"kind": "status", "status": 500, "code": None}, 500, "gzip", {"code": None, "message": "Injected failure"}),
            ({"kind": "status", "status": 502, "empty": True}, 502, None, b""),
            ({"kind": "encoding", "value": "deflate"}, 200, "deflate", "plain-json"),
            ({"kind": "encoding", "value": "GZIP", "body": "gzip"}, 200, "GZIP", "gzip-json"),
            ({"kind": "badgzip"}, 200, "gzip", "plain-json"),
            ({"kind": "cutgzip", "percent": 60}, 200, "gzip", "cut-gzip"),
            ({"kind": "plain"}, 200, None, "plain-json"),
            ({"kind": "notjson", "text": "<html>oops</html>"}, 200, "gzip", b"<html>oops</html>"),
            ({"kind": "reply", "json": {"tables": {}}}, 200, "gzip", {"tables": {}}),
        ]
        for fault, status, encoding, expected in cases:
            with self.subTest(fault=fault):
                self.c.control("DELETE", "/faults")
                code, added = self.c.control("POST", "/faults", dict(fault, path="/v2/sync-db"))
                self.assertEqual(code, 200, added)
                got, headers, raw = self.c.call("POST", "/terminal/v2/sync-db?updated_after=0", b"[]",
                                                self.bearer(token))
                self.assertEqual((got, headers.get("content-encoding")), (status, encoding))
                if expected == "plain-json":
                    self.assertIn("timestamp", json.loads(raw))
                elif expected == "gzip-json":
                    self.assertIn("timestamp", json.loads(gzip.decompress(raw)))
                elif expected == "cut-gzip":
                    self.assertTrue(raw.startswith(b"\x1f\x8b"))
                    with self.assertRaises(EOFError):
                        gzip.decompress(raw)
                elif isinstance(expected, bytes):
                    self.assertEqual(gzip.decompress(raw) if encoding == "gzip" else raw, expected)
                else:
                    self.assertEqual(json.loads(gzip.decompress(raw)), expected)
                self.assertEqual(self.c.last_record("sync-db")["fault"]["kind"], fault["kind"])

    def test_fault_matching_count_and_method(self):
        self.c.control("POST", "/faults", [{"path": "/v1/ping", "kind": "status", "status": 503, "count": 1},
                                           {"path": "/v1/uploads/*", "method": "GET", "kind": "close"}])
        self.assertEqual(self.c.api("POST", "/v1/ping", None, BASE)[0], 503)
        self.assertEqual(self.c.api("POST", "/v1/ping", None, BASE)[0], 200)
        self.assertEqual(len(self.c.control("GET", "/faults")[1]["faults"]), 1)
        self.assertEqual(self.c.control("POST", "/faults", {"kind": "explode"})[0], 400)

    def test_redirect(self):
        self.c.control("POST", "/faults", {"path": "/v1/ping", "kind": "redirect", "status": 307,
                                           "location": "http://127.0.0.1:1/terminal/v1/ping", "count": 1})
        got, headers, _ = self.c.call("POST", "/terminal/v1/ping", None, BASE)
        self.assertEqual((got, headers.get("location")), (307, "http://127.0.0.1:1/terminal/v1/ping"))
        self.assertEqual(self.c.last_record()["fault"]["kind"], "redirect")
        self.assertEqual(self.c.api("POST", "/v1/ping", None, BASE)[0], 200)
        for bad in ({"kind": "redirect"}, {"kind": "redirect", "location": "/x", "status": 200}):
            self.assertEqual(self.c.control("POST", "/faults", bad)[0], 400)

    def test_delay_past_the_client_time_out(self):
        self.c.control("POST", "/faults", {"path": "/v1/ping", "kind": "delay", "ms": 600000})
        with self.assertRaises(socket.timeout):
            self.c.call("POST", "/terminal/v1/ping", None, BASE, timeout=0.3)
        # the answer is still held back when the client gives up
        held = self.c.last_record()
        self.assertEqual(held["fault"]["kind"], "delay")
        self.assertIsNone(held.get("response"))
        self.c.control("DELETE", "/faults")  # wakes the waiting answer
        self.assertTrue(wait_until(lambda: self.c.last_record().get("response") is not None))
        self.assertEqual(self.c.api("POST", "/v1/ping", None, BASE)[0], 200)

    def test_close_without_answer(self):
        self.c.control("POST", "/faults", {"path": "/v1/ping", "kind": "close"})
        with self.assertRaises((http.client.RemoteDisconnected, ConnectionError)):
            self.c.call("POST", "/terminal/v1/ping", None, BASE)
        self.assertTrue(self.c.last_record()["response"]["closed"])

    def test_refused_connection(self):
        # refusing for a while: refused at once (the control answer comes once
        # the listener is closed), listening again by itself afterwards
        status, obj = self.c.control("POST", "/faults", {"kind": "refuse", "ms": 600000})
        self.assertEqual((status, obj["refusing_ms"]), (200, 600000))
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", self.port), timeout=30)
        os.kill(self.proc.pid, signal.SIGUSR2)
        self.assertTrue(wait_until(lambda: connects(self.port)))
        status, obj = self.c.control("POST", "/faults", {"kind": "refuse", "ms": 50})
        self.assertEqual(status, 200)
        self.assertTrue(wait_until(lambda: connects(self.port)))
        # until resumed, by signal
        os.kill(self.proc.pid, signal.SIGUSR1)
        self.assertTrue(wait_until(lambda: not connects(self.port)))
        os.kill(self.proc.pid, signal.SIGUSR2)
        self.assertTrue(wait_until(lambda: connects(self.port)))
        self.assertEqual(self.c.api("POST", "/v1/ping", None, BASE)[0], 200)

    # the fixture

    def test_fixture_matches_the_terminal_tables(self):
        schema = standin.load_schema()
        fixture = standin.load_fixture(standin.DEFAULT_FIXTURE, int(time.time()))
        tables = fixture["tables"]
        self.assertEqual(standin.check_rows(schema, tables), [])
        self.assertEqual([t for t in tables if t not in schema["tables"]], [])
        # A new user can add a register: the venue has a legal entity for it.
        self.assertTrue([e for e in tables.get("legal_entity", []) if e.get("name") and not e.get("deleted_at")])
        orders = {o["uuid"] for o in tables["order"]}
        receipts = {r["uuid"] for r in tables["receipt"]}
        self.assertTrue(all(r["order_uuid"] in orders for r in tables["receipt"]))
        self.assertTrue(all(i["receipt_uuid"] in receipts for i in tables["receipt_item"]))
        menus = {m["id"]: m for m in tables["menu"]}
        departments = {d["id"] for d in tables["department"]}
        self.assertTrue(all(menus[i["menu_id"]]["department_id"] in departments for i in tables["receipt_item"]))
        self.assertTrue(all(any(ri["recipe_id"] == r["id"] for ri in tables["recipe_item"]) for r in tables["recipe"]))
        open_general = [s for s in tables["shift"] if s["type"] == "general" and not s["closed_at"] and s["created_at"]]
        self.assertEqual(len(open_general), 1)
        self.assertTrue(all(u["pin"] for u in tables["user_general"]))


class FakeServer:
    """Just what Standin.initial_settings reads."""
    options = standin.parse_args([])


class CommandLineTest(unittest.TestCase):
    def test_faults_and_switches_given_at_start(self):
        proc, port = start_standin("--refuse-ms", "300", "--lenient", "--expires-in", "120",
                                      "--status", "/v1/ping=503:7", "--bad-encoding", "/v2/sync-db=deflate")
        try:
            self.assertFalse(connects(port))
            self.assertTrue(wait_until(lambda: connects(port)))
            c = Client(port)
            self.assertEqual(c.api("POST", "/v1/ping", None, BASE)[:3:2], (503, {"code": 7, "message": "Injected failure"}))
            tokens = c.access()
            self.assertEqual(tokens["expires_in"], 120)
            status, headers, _ = c.call("POST", "/terminal/v2/sync-db?updated_after=0", b"[]",
                                        merged(BASE, JSON, GZIP, {"Authorization": "Bearer " + tokens["access_token"]}))
            self.assertEqual((status, headers.get("content-encoding")), (200, "deflate"))
            # lenient: a violation is recorded, not refused
            status, _, obj = c.api("POST", "/v1/registration", {"uuid": "x-1"}, merged(BASE, JSON))
            self.assertEqual(status, 200, obj)
            self.assertIn("X-Os-Version is missing", c.last_record("registration")["violations"])
            # reset brings the start faults back
            c.control("DELETE", "/faults")
            self.assertEqual(c.api("POST", "/v1/ping", None, BASE)[0], 200)
            c.control("POST", "/reset")
            self.assertEqual(c.api("POST", "/v1/ping", None, BASE)[0], 503)
        finally:
            stop_standin(proc, port)
        self.assertEqual(proc.returncode, 0)

    def test_bad_fixtures_are_refused(self):
        cases = [
            ("[]", "JSON object"),
            ('{"tables": {"menu": {"not": "an array"}}}', "menu"),
            ('{"tables": {"menu; drop": []}}', "table name"),
            ('{"terminals": [{"status": "active"}]}', "uuid"),
            ('{"tables": {"menu": [1]}}', "menu"),
            ("{broken", "cannot read"),
            ('{"settings": {"auto_approve": 1}}', "auto_approve"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
                    f.write(text)
                try:
                    with self.assertRaisesRegex(standin.FixtureError, message):
                        fixture = standin.load_fixture(f.name, 0)
                        standin.Standin.initial_settings(FakeServer(), fixture)
                finally:
                    os.unlink(f.name)
        resolved = standin.resolve_now({"a": ["@now-10", "@now+5", "@now", "@nowhere"]}, 100)
        self.assertEqual(resolved, {"a": [90, 105, 100, "@nowhere"]})

if __name__ == "__main__":
    unittest.main(verbosity=1)
