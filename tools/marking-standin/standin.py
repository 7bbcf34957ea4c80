#!/usr/bin/env python3
"""Marking-code check service stand-in: a local counterpart, over HTTPS on
127.0.0.1, of the national marking service's API that the driver library's
marking-check client uses (the CDN list, the health check of each CDN host and
the code check). Standard library only; the certificates come from make_certs.py.

Every request is recorded (the API key only as ok / missing / wrong); a line
control interface changes the answers and reads the record. See README.md.

    python3 standin.py --cert-dir DIR --token SECRET
"""

import argparse
import datetime
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
from httplisten import Listener  # noqa: E402
from linecontrol import ControlError, LineControlServer  # noqa: E402
from wire import add_common_arguments, announce, run  # noqa: E402

CDN_INFO = "/api/v4/true-api/cdn/info"
HEALTH = "/api/v4/true-api/cdn/health/check"
CHECK = "/api/v4/true-api/codes/check"
CERT_MODES = ("valid", "expired", "wrong-name", "untrusted")
CERT_FILES = {"valid": "server", "expired": "expired", "wrong-name": "wrong-name", "untrusted": "untrusted"}
MAX_BODY = 1024 * 1024

# Alphabet of the maximum retail price in a tobacco code (positions 22 to 25, base 80).
MRP_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!\"%&'*+-./_,:;=<>?"


def tobacco_price(code):
    """The maximum retail price a 29-character tobacco code carries, or None."""
    if len(code) != 29:
        return None
    value = 0
    for ch in code[21:25]:
        if ch not in MRP_ALPHABET:
            return None
        value = value * 80 + MRP_ALPHABET.index(ch)
    return value


class State:
    """What the stand-in answers, and what it received. Guarded by one lock."""

    def __init__(self, token):
        self.lock = threading.Lock()
        self.token = token
        self.requests = []
        self.codes = {}            # code → fields replacing the defaults
        self.unknown = set()       # codes the service does not know
        self.unknown_all = False
        self.check_mode = ("normal",)
        self.cdn_status = 200
        self.cdn_code = 0
        self.cdn_hosts = None      # None: the CDN listeners (or this host); else a list of URIs
        self.health = {}           # port → "ok" | "bad" | "status:N" | "slow:MS"
        self.answer_code = 0
        self.connections = set()

    def record(self, entry):
        with self.lock:
            entry["seq"] = len(self.requests) + 1
            self.requests.append(entry)


def code_entry(state, code):
    """The service's object for one code: known and sellable unless configured otherwise."""
    if code in state.unknown or (state.unknown_all and code not in state.codes):
        return {"cis": code, "valid": False, "found": False, "utilised": False, "verified": False,
                "realizable": False, "sold": False, "isBlocked": False, "errorCode": 2,
                "message": "Код идентификации не найден"}
    now = datetime.datetime.now(datetime.timezone.utc)
    price = tobacco_price(code)
    entry = {
        "cis": code,
        "valid": True,
        "printView": code[:31],
        "gtin": code[2:16] if code.startswith("01") else "",
        "groupIds": [3] if price is not None else [8],
        "verified": True,
        "found": True,
        "realizable": True,
        "utilised": True,
        "isBlocked": False,
        "sold": False,
        "grayZone": False,
        "isOwner": False,
        "isTracking": True,
        "packageType": "UNIT",
        "errorCode": 0,
        "productionDate": (now - datetime.timedelta(days=10)).strftime("%Y-%m-%dT%H:%M:%S.000Z"),
        "expireDate": (now + datetime.timedelta(days=365)).strftime("%Y-%m-%dT%H:%M:%S.000Z"),
    }
    if price is not None:
        entry["mrp"] = price
    entry.update(state.codes.get(code, {}))
    return entry


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "MarkingStandin/1.0"

    def log_message(self, fmt, *args):
        if self.server.standin.verbose:
            sys.stderr.write("%s %s\n" % (self.server.server_address[1], fmt % args))

    timeout = 30  # a client that goes quiet does not hold a thread for ever

    def setup(self):
        self.request.settimeout(self.timeout)
        self.request.do_handshake()  # in the connection's own thread, never in the accept loop
        super().setup()
        with self.server.standin.state.lock:
            self.server.standin.state.connections.add(self.connection)

    def finish(self):
        try:
            super().finish()
        finally:
            with self.server.standin.state.lock:
                self.server.standin.state.connections.discard(self.connection)

    # -- helpers

    def _send(self, status, body, content_type="application/json", close=False):
        data = body if isinstance(body, bytes) else json.dumps(body, ensure_ascii=False).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        if close:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(data)
        self.wfile.flush()

    def _read_body(self, violations):
        length = self.headers.get("Content-Length")
        if self.headers.get("Transfer-Encoding"):
            violations.append("chunked body")
            return b""
        if length is None:
            return b""
        try:
            n = int(length)
        except ValueError:
            violations.append("bad Content-Length")
            return b""
        if n < 0 or n > MAX_BODY:
            violations.append("Content-Length out of range")
            self.close_connection = True
            return b""
        return self.rfile.read(n)

    def _record(self, body, violations, api_key):
        entry = {
            "port": self.server.server_address[1],
            "method": self.command,
            "path": self.path,
            "http_version": self.request_version,
            "host": self.headers.get("Host"),
            "user_agent": self.headers.get("User-Agent"),
            "content_type": self.headers.get("Content-Type"),
            "content_length": self.headers.get("Content-Length"),
            "api_key": api_key,
            "body": body.decode("utf-8", "replace"),
            "violations": violations,
        }
        try:
            entry["json"] = json.loads(body) if body else None
        except ValueError:
            entry["json"] = None
        self.server.standin.state.record(entry)
        return entry

    def _api_key(self, violations):
        key = self.headers.get("X-API-KEY")
        state = self.server.standin.state
        if key is None:
            violations.append("X-API-KEY missing")
            return "missing"
        if state.token is not None and key != state.token:
            return "wrong"
        return "ok"

    def _common_checks(self, violations, method):
        if self.command != method:
            violations.append("method %s, expected %s" % (self.command, method))
        if self.request_version != "HTTP/1.1":
            violations.append("not HTTP/1.1")
        host = self.headers.get("Host", "")
        if host not in ("127.0.0.1", "localhost"):
            violations.append("Host %r is not the bare host name" % host)
        if self.headers.get("Content-Type") != "application/json":
            violations.append("Content-Type is not application/json")
        if not (self.headers.get("User-Agent") or "").startswith("dapi_crpt_client/"):
            violations.append("User-Agent is not dapi_crpt_client/<version>")

    # -- requests

    def do_GET(self):
        self._dispatch("GET")

    def do_POST(self):
        self._dispatch("POST")

    def do_PUT(self):
        self._dispatch("PUT")

    def _dispatch(self, method):
        violations = []
        body = self._read_body(violations)
        api_key = self._api_key(violations)
        path = self.path.split("?", 1)[0]
        self._common_checks(violations, "POST" if path == CHECK else "GET")
        if path != CHECK and self.headers.get("Content-Length") is not None and body == b"":
            violations.append("a GET without a body carries Content-Length")
        self._record(body, violations, api_key)
        if api_key != "ok":
            self._send(401, {"code": 401, "description": "API key is missing or wrong"})
            return
        if path == CDN_INFO:
            self._cdn_info()
        elif path == HEALTH:
            self._health()
        elif path == CHECK:
            self._check(body)
        else:
            self._send(404, {"code": 404, "description": "no such resource"})

    def _cdn_info(self):
        standin = self.server.standin
        with standin.state.lock:
            status, code, hosts = standin.state.cdn_status, standin.state.cdn_code, standin.state.cdn_hosts
        if status != 200:
            self._send(status, {"code": status, "description": "CDN list not available"})
            return
        if hosts is None:
            ports = standin.cdn_ports or [standin.port]
            hosts = ["https://127.0.0.1:%d" % p for p in ports]
        answer = {"code": code, "description": "ok" if code == 0 else "error"}
        if hosts != ["-"]:
            answer["hosts"] = [{"host": h} for h in hosts]
        self._send(200, answer)

    def _health(self):
        standin = self.server.standin
        with standin.state.lock:
            health = standin.state.health.get(self.server.server_address[1], "ok")
        if health.startswith("slow:"):
            time.sleep(int(health[5:]) / 1000.0)
            health = "ok"
        if health.startswith("status:"):
            self._send(int(health[7:]), {"code": 1, "description": "unavailable"})
        elif health == "bad":
            self._send(200, {"code": 1, "description": "unhealthy"})
        else:
            self._send(200, {"code": 0, "description": "ok"})

    def _check(self, body):
        state = self.server.standin.state
        with state.lock:
            mode = state.check_mode
            answer_code = state.answer_code
        try:
            request = json.loads(body)
            codes = request.get("codes") if isinstance(request, dict) else None
        except ValueError:
            codes = None
        if not isinstance(codes, list) or not all(isinstance(c, str) for c in codes):
            self._send(400, {"code": 400, "description": "codes must be an array of strings"})
            return
        if mode[0] == "status":
            self._send(mode[1], {"code": mode[1], "description": "service error"})
            return
        if mode[0] == "close":
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if mode[0] == "not-json":
            self._send(200, b"<html>busy</html>", "text/html")
            return
        with state.lock:
            entries = [code_entry(state, c) for c in codes]
        answer = {"code": answer_code, "description": "ok" if answer_code == 0 else "check failed",
                  "codes": entries, "reqId": str(uuid.uuid4()), "reqTimestamp": int(time.time() * 1000)}
        data = json.dumps(answer, ensure_ascii=False).encode("utf-8")
        if mode[0] == "big":
            padding = max(0, mode[1] - len(data) - len(',"padding":""'))
            answer["padding"] = " " * padding
            data = json.dumps(answer, ensure_ascii=False).encode("utf-8")
        if mode[0] == "cut-json":
            self._send(200, data[:mode[1]])
        elif mode[0] in ("cut", "stall"):
            # The header promises the whole answer; only the first bytes come.
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[:mode[1]])
            self.wfile.flush()
            if mode[0] == "stall":
                self.server.standin.stalled.wait()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        else:
            self._send(200, data)


class Standin:
    def __init__(self, args):
        self.args = args
        self.verbose = args.verbose
        self.state = State(args.token)
        self.stalled = threading.Event()
        self.cert_dir = args.cert_dir
        self.cert_mode = args.cert_mode
        self._tls = None
        self._tls_lock = threading.Lock()
        self.tls()  # fails early on a missing certificate
        self.main = Listener(self, args.port, Handler)
        self.port = self.main.server_address[1]
        self.cdn = [Listener(self, 0, Handler) for _ in range(args.cdn_hosts)]
        self.cdn_ports = [l.server_address[1] for l in self.cdn]
        self.control = LineControlServer(args.control_port, self.dispatch, self.stop)
        self.done = threading.Event()

    def tls(self):
        with self._tls_lock:
            if self._tls is None:
                name = CERT_FILES[self.cert_mode]
                context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
                context.load_cert_chain(os.path.join(self.cert_dir, name + ".pem"),
                                        os.path.join(self.cert_dir, name + ".key"))
                self._tls = context
            return self._tls

    def serve(self):
        for listener in [self.main, *self.cdn]:
            threading.Thread(target=listener.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True).start()
        self.control.start()
        announce(["CONTROL %d" % self.control.port] + ["CDN %d" % p for p in self.cdn_ports], self.port,
                 self.args.port_file)
        self.done.wait()

    def stop(self):
        self.stalled.set()
        for listener in [self.main, *self.cdn]:
            listener.shutdown()
        self.control.shutdown()
        self.done.set()

    # -- control

    def dispatch(self, command, args, line):
        s = self.state
        if command == "ping":
            return []
        if command == "requests":
            since = int(args[0]) if args else 0
            with s.lock:
                return [json.dumps(r, ensure_ascii=False) for r in s.requests if r["seq"] > since]
        if command == "clear":
            with s.lock:
                s.requests.clear()
            return []
        if command == "mode":
            return self._mode(args)
        if command == "code":
            if len(args) < 2:
                raise ControlError("code CIS JSON")
            fields = json.loads(line.split(None, 2)[2])
            if not isinstance(fields, dict):
                raise ControlError("the fields must be a JSON object")
            with s.lock:
                s.codes[args[0]] = fields
                s.unknown.discard(args[0])
            return []
        if command == "unknown":
            with s.lock:
                if args == ["all"]:
                    s.unknown_all = True
                elif args == ["none"]:
                    s.unknown_all = False
                    s.unknown.clear()
                else:
                    s.unknown.update(args)
            return []
        if command == "answer-code" and len(args) == 1:
            with s.lock:
                s.answer_code = int(args[0])
            return []
        if command == "cdn":
            return self._cdn(args)
        if command == "health" and len(args) == 2:
            port = int(args[0])
            if args[1] not in ("ok", "bad") and not args[1].startswith(("status:", "slow:")):
                raise ControlError("health PORT ok|bad|status:N|slow:MS")
            with s.lock:
                s.health[port] = args[1]
            return []
        if command == "token":
            with s.lock:
                s.token = args[0] if args else None
            return []
        if command == "cert" and len(args) == 1 and args[0] in CERT_MODES:
            with self._tls_lock:
                self.cert_mode, self._tls = args[0], None
            self.tls()
            return []
        if command == "drop-connections":
            with s.lock:
                conns = list(s.connections)
            for c in conns:
                try:
                    c.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
            return [str(len(conns))]
        if command == "release":
            self.stalled.set()
            self.stalled = threading.Event()
            return []
        if command == "ports":
            return ["main %d" % self.port] + ["cdn %d" % p for p in self.cdn_ports]
        if command == "quit":
            return []
        raise ControlError("unknown command " + command)

    def _mode(self, args):
        if not args:
            raise ControlError("mode NAME [ARG]")
        name = args[0]
        if name in ("normal", "close", "not-json"):
            mode = (name,)
        elif name in ("status", "cut", "cut-json", "stall", "big") and len(args) == 2:
            mode = (name, int(args[1]))
        else:
            raise ControlError("mode normal|close|not-json|status N|cut N|cut-json N|stall N|big N")
        with self.state.lock:
            self.state.check_mode = mode
        return []

    def _cdn(self, args):
        s = self.state
        if len(args) == 2 and args[0] == "status":
            with s.lock:
                s.cdn_status = int(args[1])
        elif len(args) == 2 and args[0] == "code":
            with s.lock:
                s.cdn_code = int(args[1])
        elif args and args[0] == "hosts":
            with s.lock:
                s.cdn_hosts = None if args[1:] == ["default"] else args[1:]
        else:
            raise ControlError("cdn status N | cdn code N | cdn hosts default|-|URI...")
        return []


def main():
    p = argparse.ArgumentParser(description="Marking-code check service stand-in (HTTPS on 127.0.0.1)")
    add_common_arguments(p)
    p.add_argument("--cert-dir", required=True, help="folder made by make_certs.py")
    p.add_argument("--cert-mode", choices=CERT_MODES, default="valid")
    p.add_argument("--token", help="the API key the service expects (default: any non-empty key)")
    p.add_argument("--cdn-hosts", type=int, default=0, help="extra CDN host listeners")
    p.add_argument("--verbose", action="store_true")
    run(Standin, p.parse_args(), (OSError, OverflowError, ValueError, ssl.SSLError))


if __name__ == "__main__":
    main()
