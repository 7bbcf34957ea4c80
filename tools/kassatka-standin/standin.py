#!/usr/bin/env python3
"""Kassatka register stand-in: a local counterpart, over HTTP or HTTPS on
127.0.0.1, of a Kassatka fiscal register's REST interface (POST of a JSON
object to "/fr/api/v2/<request>"). With --cert-dir it speaks HTTPS and asks
every client for a certificate issued by the test authority. Standard library
only; the certificates come from make_certs.py. See README.md.

    python3 standin.py [--cert-dir DIR] [--password 1] [--admin-password 30]
"""

import argparse
import http.server
import json
import os
import socket
import ssl
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
from fiscaldocuments import Rebooted, listing  # noqa: E402
from httplisten import Listener  # noqa: E402
from linecontrol import ControlError, LineControlServer  # noqa: E402
from register import Register, RegisterError  # noqa: E402
from registercontrol import register_command  # noqa: E402
from wire import add_beyond_device_argument, add_common_arguments, announce, run  # noqa: E402

API = "/fr/api/v2/"
MAX_BODY = 1024 * 1024
FAULTS = ("not-json", "truncated", "wrong-types", "silence", "close", "close-after", "error", "read-late")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "KassatkaStandin/1.0"
    timeout = 30  # a client that goes quiet does not hold a thread for ever

    def log_message(self, fmt, *args):
        if self.server.standin.verbose:
            sys.stderr.write("%s\n" % (fmt % args))

    def setup(self):
        self.request.settimeout(self.timeout)
        self.server.standin.connection_opened(self.request)
        if isinstance(self.request, ssl.SSLSocket):
            self.request.do_handshake()  # in the connection's own thread, never in the accept loop
        super().setup()

    def finish(self):
        self.server.standin.connection_closed(self.request)
        try:
            super().finish()
        except OSError:
            pass  # a connection a restart dropped

    def _send(self, status, data, close=False):
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        if close:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        try:
            self.wfile.write(data)
            self.wfile.flush()
        except OSError:
            self.close_connection = True  # a client that gave up before the reply

    def _drop(self):
        """Closes the connection without a reply."""
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def do_GET(self):
        self._send(405, b'{"error":"POST only"}', close=True)

    def do_POST(self):
        standin = self.server.standin
        if not self.path.startswith(API) or len(self.path) == len(API):
            self._send(404, b'{"error":"no such request"}', close=True)
            return
        name = self.path[len(API):]
        try:
            length = int(self.headers.get("Content-Length", "-1"))
        except ValueError:
            length = -1
        if length < 0 or length > MAX_BODY:
            self._send(413 if length > MAX_BODY else 411, b'{"error":"bad length"}', close=True)
            return
        raw = self.rfile.read(length)
        fault = standin.take_fault(name)
        if fault and fault[0] == "close":
            standin.record(name, raw, self.client_certificate(), "dropped")
            self._drop()
            return
        if fault and fault[0] == "silence":
            standin.record(name, raw, self.client_certificate(), "silent")
            standin.wait_silent(120)
            self._drop()
            return
        if fault and fault[0] == "read-late":
            # A register busy printing reads the request late: it is done
            # then, whether the client still waits or gave up long before.
            with standin.register.lock:
                standin.late += 1
            try:
                standin.wait_late(fault[3] / 1000.0)
                reply = standin.answer(name, raw, self.client_certificate(), fault)
            finally:
                with standin.register.lock:
                    standin.late -= 1
        else:
            reply = standin.answer(name, raw, self.client_certificate(), fault)
        if reply is None or (fault and fault[0] == "close-after"):
            self._drop()
            return
        data = json.dumps(reply, ensure_ascii=False).encode("utf-8")
        if fault and fault[0] == "not-json":
            data = b"<html>Internal error</html>"
        elif fault and fault[0] == "truncated":
            data = data[: max(1, len(data) // 2)]
        elif fault and fault[0] == "wrong-types":
            data = json.dumps({"Response": "busy", "FiscalDocNumber": "x", "TurnNumber": [1]}).encode()
        elif fault and fault[0] == "reply":
            data = fault[4]
        self._send(200, data)

    def client_certificate(self):
        if isinstance(self.connection, ssl.SSLSocket):
            cert = self.connection.getpeercert()
            if cert:
                for entry in cert.get("subject", ()):
                    for key, value in entry:
                        if key == "commonName":
                            return value
                return "?"
        return None


class Standin:
    def __init__(self, args):
        self.args = args
        self.verbose = args.verbose
        self.register = Register(args.password, args.admin_password,
                                 beyond_device_last_document=args.beyond_device_last_document)
        self.requests = []
        self.faults = []  # [mode, path or None, remaining, code]
        self.late = 0  # requests read late, not yet done
        self.stopping = threading.Event()
        self.connections = set()  # the sockets of the open connections
        self.restarted = threading.Event()  # set (and replaced) by each restart
        context = None
        if args.cert_dir:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(os.path.join(args.cert_dir, "server.pem"),
                                    os.path.join(args.cert_dir, "server.key"))
            if not args.no_client_cert:
                context.verify_mode = ssl.CERT_REQUIRED
                context.load_verify_locations(os.path.join(args.cert_dir, "ca.pem"))
        self.https = context is not None
        self._tls = context
        self.main = Listener(self, args.port, Handler)
        self.port = self.main.server_address[1]
        self.control = LineControlServer(args.control_port, self.dispatch, self.stop)
        self.done = threading.Event()

    def tls(self):
        return self._tls

    def serve(self):
        threading.Thread(target=self.main.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True).start()
        self.control.start()
        announce(["CONTROL %d" % self.control.port, "SCHEME %s" % ("https" if self.https else "http")],
                 self.port, self.args.port_file)
        self.done.wait()

    def stop(self):
        self.stopping.set()
        self.main.shutdown()
        self.control.shutdown()
        self.done.set()

    # -- connections and restarts

    def connection_opened(self, sock):
        with self.register.lock:
            self.connections.add(sock)

    def connection_closed(self, sock):
        with self.register.lock:
            self.connections.discard(sock)

    def wait_silent(self, seconds):
        """Holds a silent reply until the stand-in stops or the register restarts."""
        with self.register.lock:
            restarted = self.restarted
        restarted.wait(seconds)

    def wait_late(self, seconds):
        """Holds a request read late; the stand-in stopping ends the wait."""
        self.stopping.wait(seconds)

    def _reboot(self):
        """The register restarts (called with the lock held): every open
        connection drops, a reply held back goes with it; the fiscal memory,
        the counters and the shift stay, and it serves again at once."""
        for sock in list(self.connections):
            try:
                socket.socket.shutdown(sock, socket.SHUT_RDWR)
            except OSError:
                pass
        self.restarted.set()
        self.restarted = threading.Event()

    # -- requests

    def take_fault(self, name):
        with self.register.lock:
            for f in self.faults:
                if f[1] in (None, name):
                    f[2] -= 1
                    if f[2] <= 0:
                        self.faults.remove(f)
                    return f
        return None

    def record(self, name, raw, client, outcome, body=None):
        with self.register.lock:
            self._record(name, raw, client, outcome, body)

    def _record(self, name, raw, client, outcome, body):
        entry = {"seq": len(self.requests) + 1, "path": name, "client_cert": client, "outcome": outcome}
        if body is not None:
            entry["body"] = body
        else:
            entry["raw"] = raw.decode("utf-8", "replace")
        self.requests.append(entry)

    def answer(self, name, raw, client, fault):
        """The register's reply to one request, whatever the request holds;
        None when the register restarted while it served it (no reply). Every
        request is done, also one whose "RequestId" came before: the register
        keeps no replies."""
        with self.register.lock:
            try:
                body = json.loads(raw.decode("utf-8"))
            except (UnicodeDecodeError, ValueError):
                self._record(name, raw, client, "error 246", None)
                return _refusal(RegisterError(246))
            if not isinstance(body, dict):
                self._record(name, raw, client, "error 246", None)
                return _refusal(RegisterError(246))
            request_id = body.get("RequestId")
            try:
                if not isinstance(request_id, str) or not request_id:
                    raise RegisterError(243)
                if fault and fault[0] == "error":
                    raise RegisterError(fault[3])
                reply = self.register.handle(name, body)
                reply.setdefault("Response", {"Error": 0})
                self._record(name, raw, client, "ok", body)
                return reply
            except Rebooted as e:
                self._record(name, raw, client, "reboot " + str(e), body)
                self._reboot()
                return None
            except RegisterError as e:
                self._record(name, raw, client, "error %d" % e.code, body)
                return _refusal(e)

    # -- control

    def dispatch(self, command, args, line):
        r = self.register
        if command == "ping":
            return []
        with r.lock:
            if command == "requests":
                since = int(args[0]) if args else 0
                return [json.dumps(e, ensure_ascii=False) for e in self.requests if e["seq"] > since]
            if command == "receipts":
                return [json.dumps(x, ensure_ascii=False) for x in r.receipts]
            if command == "documents":
                return listing(r.documents)
            if command == "reboot":
                self._reboot()
                return []
            if command == "reports":
                return [json.dumps(x, ensure_ascii=False) for x in r.reports]
            if command == "prints":
                return [json.dumps(x, ensure_ascii=False) for x in r.prints]
            if command == "marking":
                return [json.dumps(x, ensure_ascii=False) for x in r.marking]
            if command == "state":
                return [json.dumps({"shift_open": r.shift_open, "shift_number": r.shift_number,
                                    "shift_expired": r.shift_expired, "document_number": r.document_number,
                                    "receipt_number": r.receipt_number,
                                    "cash": r.cash, "drawer_opened": r.drawer_opened,
                                    "clock": r.now().isoformat(), "send_queue": r.send_queue,
                                    "late": self.late + sum(1 for f in self.faults if f[0] == "read-late")})]
            if command == "clear":
                self.requests.clear()
                return []
            if command == "fault":
                return self._fault(args)
            if command == "reply":
                return self._reply(args, line)
            if command == "faults-clear":
                self.faults.clear()
                r.reboot_fault.clear()
                return []
            shared = register_command(r, command, args)
            if shared is not None:
                return shared
            if command == "sent":
                r.send_queue = 0
                return []
        if command == "quit":
            return []
        raise ControlError("unknown command %s" % command)

    def _fault(self, args):
        """fault MODE [PATH|*] [COUNT] [CODE]: the next COUNT requests (of PATH);
        CODE is the milliseconds of read-late (default 5000);
        fault reboot before-close|after-close [once]: the register restarts at
        the next receipt ("Complex"), before or after it made it."""
        if args and args[0] == "reboot":
            self.register.reboot_fault.arm(args[1:])
            return []
        if not args or args[0] not in FAULTS:
            raise ControlError("usage: fault %s [PATH|*] [COUNT] [CODE]" % "|".join(FAULTS))
        path = args[1] if len(args) > 1 and args[1] != "*" else None
        count = int(args[2]) if len(args) > 2 else 1
        code = int(args[3]) if len(args) > 3 else (5000 if args[0] == "read-late" else 57)
        if count < 1:
            raise ControlError("COUNT must be at least 1")
        self.faults.append([args[0], path, count, code])
        return []


    def _reply(self, args, line):
        """reply PATH TEXT: the next reply to PATH, once the register acted, is TEXT as it stands."""
        if len(args) < 2:
            raise ControlError("usage: reply PATH TEXT")
        text = line.split(None, 2)[2]
        self.faults.append(["reply", args[0], 1, None, text.encode("utf-8")])
        return []


def _refusal(error):
    return {"Response": {"Error": error.code, "ErrorMessages": [str(error)]}}


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    add_common_arguments(p)
    p.add_argument("--cert-dir", help="HTTPS with the certificates of make_certs.py in DIR (default: HTTP)")
    p.add_argument("--no-client-cert", action="store_true", help="HTTPS without asking for a client certificate")
    p.add_argument("--password", type=int, default=1, help="access password (default 1)")
    p.add_argument("--admin-password", type=int, default=30, help="administrator password (default 30)")
    p.add_argument("--verbose", action="store_true", help="one line per request on standard error")
    add_beyond_device_argument(p)
    run(Standin, p.parse_args(), (OSError, OverflowError, ValueError, ssl.SSLError))


if __name__ == "__main__":
    main()
