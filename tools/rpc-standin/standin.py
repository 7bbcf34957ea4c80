#!/usr/bin/env python3
"""Remote driver server stand-in: a local counterpart, over TCP on 127.0.0.1,
of the server that owns a register and runs driver methods for a client of the
driver library's RPC channel. A packet is a 31-byte little-endian header
(signature 62 9C 5D B6, 20-byte device id, 16-bit id, type, 32-bit payload
length) and one BSON document. The register is served through our own library
(librvk10 with ctypes, its reflection entry) on the register its settings
name, normally the register emulator; without a library every method answers
from the canned answers of the control interface. Its control interface
records every packet and injects faults: a dropped answer, a truncated body,
an oversized length, a slow drip, a closed connection, busy, bad version,
connect errors, an invalidated device id, answers that are no BSON.
Standard library only. See README.md.

    python3 standin.py --library build/rvk10/librvk10.so --device-settings '{"Model":500,...}'
"""

import argparse
import json
import os
import platform
import socket
import struct
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
import bsoncodec  # noqa: E402
from linecontrol import ControlError  # noqa: E402
from rvk10host import RegisterServing, add_register_arguments, run_with_register  # noqa: E402
from tcpstandin import TcpStandin, add_limit_arguments, drip  # noqa: E402
from wire import add_common_arguments  # noqa: E402

HEADER = 31
SIGN = 0xB65D9C62
PING, CONNECT, REQUEST, GET_RESULT, GET_MAPPING, GET_INFO = 1, 2, 3, 4, 5, 6
PONG, CONNECT_OK, RESPONSE, INVALID_DEVICE, INVALID_DATA = 0x81, 0x82, 0x83, 0x84, 0x86
INVALID_VERSION, DEVICE_BUSY, INTERNAL_ERROR, CONNECT_ERROR, MAPPING, SERVER_INFO = 0x88, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E
NAMES = {0: "INVALID", 1: "PING", 2: "CONNECT", 3: "REQUEST", 4: "GET REQUEST RESULT", 5: "GET MAPPING",
         6: "GET SERVER INFO", 0x81: "PONG", 0x82: "CONNECT OK", 0x83: "RESPONSE", 0x84: "INVALID DEVICE",
         0x86: "INVALID DATA", 0x88: "INVALID VERSION", 0x8A: "DEVICE BUSY", 0x8B: "INTERNAL ERROR",
         0x8C: "CONNECT ERROR", 0x8D: "MAPPING", 0x8E: "SERVER INFO"}
SECRET_SETTINGS = ("AccessPassword", "UserPassword")
# What the client sends under another name than the library's C entry.
METHOD_ALIASES = {"librvk_get_last_closed_document": "librvk_get_last_document_journal"}
FAULTS = ("drop", "close", "truncate", "oversize", "drip", "delay", "not-bson", "no-e", "bad-sign", "wrong-id",
          "retype", "internal-error", "invalid-data")
FAULT_TARGETS = {"request": REQUEST, "connect": CONNECT, "ping": PING, "mapping": GET_MAPPING, "info": GET_INFO}


def type_name(code):
    return NAMES.get(code, "UNKNOWN (%d)" % code)


def header(kind, packet_id, length, device_id=b"", sign=SIGN):
    return struct.pack("<I20sHBI", sign, device_id[:20].ljust(20, b"\0"), packet_id & 0xFFFF, kind & 0xFF, length)


def masked(document):
    """The connect document with the password settings shown as ***."""
    out = bsoncodec.to_json_ready(document)
    settings = out.get("s") if isinstance(out, dict) else None
    if isinstance(settings, dict):
        for key in SECRET_SETTINGS:
            if key in settings:
                settings[key] = "***"
    return out


ENTRY_TYPES = {"t": int, "s": int, "n": int, "np": bool, "u": bool}
VALUE_TYPES = {0: int, 1: float, 2: bool, 3: str, 4: bytes, 5: bsoncodec.DateTime}


def check_request(document, violations):
    """What a request document must hold: "m" text, "w" bool, "p" an array of
    parameter entries with "t", "s", "n", "np", "u" and a "v" of the type "t"
    names, "f" binary and only when "w" is false."""
    if not isinstance(document.get("w"), bool):
        violations.append("\"w\" is not a bool")
    if "f" in document and (not isinstance(document["f"], bytes) or document.get("w") is True):
        violations.append("\"f\" is not binary or comes with \"w\" true")
    params = document.get("p")
    if not isinstance(params, list):
        violations.append("\"p\" is not an array")
        return
    for i, p in enumerate(params):
        if not isinstance(p, dict):
            violations.append("parameter %d is not a document" % i)
            continue
        for key, kind in ENTRY_TYPES.items():
            value = p.get(key)
            if not isinstance(value, kind) or (kind is int and isinstance(value, bool)):
                violations.append("parameter %d: \"%s\" missing or not %s" % (i, key, kind.__name__))
        want = VALUE_TYPES.get(p.get("t"))
        value = p.get("v")
        if want is not None and (not isinstance(value, want) or (want is int and isinstance(value, bool))):
            violations.append("parameter %d: \"v\" does not fit type %s" % (i, p.get("t")))


class Connection:
    """One client connection: a reader loop; requests run on a worker thread so
    that pings are answered while a method runs."""

    def __init__(self, standin, sock, number):
        self.standin, self.sock, self.number = standin, sock, number
        self.write_lock = threading.Lock()
        self.device_id = None
        self.closed = False

    def send(self, kind, packet_id, payload=b"", device_id=b"", fault=None, entry=None):
        name, value = fault if fault else (None, 0)
        if name == "retype":
            kind = value
        head = header(kind, packet_id, len(payload), device_id)
        data = head + payload
        answer = {"type": type_name(kind), "id": packet_id, "len": len(payload), "fault": None}
        if entry is not None:
            entry["answer"] = answer
        if name == "drop":
            answer["fault"] = "dropped"
            return
        if name == "close":
            answer["fault"] = "closed without an answer"
            self.shutdown()
            return
        if name == "delay":
            time.sleep(value / 1000.0)
        if name == "bad-sign":
            data = header(kind, packet_id, len(payload), device_id, sign=0x12345678) + payload
        if name == "wrong-id":
            data = header(kind, packet_id ^ 0x0F00 or 1, len(payload), device_id) + payload
        with self.write_lock:
            if name == "truncate":
                # The header promises the whole payload; value bytes of it come, then the end.
                answer["fault"] = "truncated to %d bytes" % value
                self._sendall(data[:HEADER + value])
                self.shutdown()
                return
            if name == "oversize":
                answer["fault"] = "length %d announced" % value
                self._sendall(header(kind, packet_id, value, device_id) + payload)
                return
            if name == "drip":
                answer["fault"] = "dripped, %d ms a byte" % value
                drip(self._sendall, data, value)
                return
            if name:
                answer["fault"] = name
            self._sendall(data)

    def _sendall(self, data):
        try:
            self.sock.sendall(data)
            return True
        except OSError:
            return False

    def shutdown(self):
        self.closed = True
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def _read(self, n, timeout):
        data = b""
        self.sock.settimeout(timeout)
        while len(data) < n:
            try:
                chunk = self.sock.recv(min(n - len(data), 65536))
            except socket.timeout:
                return data, "time-out"
            except OSError:
                return data, "closed"
            if not chunk:
                return data, "closed"
            data += chunk
        return data, None

    def serve(self):
        args = self.standin.args
        try:
            while not self.closed and not self.standin.done.is_set():
                # A silent connection may wait long for its next packet; a begun one may not.
                head, why = self._read(1, args.idle_timeout_ms / 1000.0)
                if head:
                    rest, why = self._read(HEADER - 1, args.read_timeout_ms / 1000.0)
                    head += rest
                if len(head) < HEADER:
                    if head:
                        self.standin.record({"conn": self.number, "violations": ["header cut after %d bytes (%s)" % (len(head), why)]})
                    return
                sign, device_id, packet_id, kind, length = struct.unpack("<I20sHBI", head)
                # Every key is there before the entry is recorded: what the answer adds later
                # only replaces values.
                entry = {"conn": self.number, "id": packet_id, "type": type_name(kind), "code": kind,
                         "device_id": device_id.hex().upper() if any(device_id) else "", "len": length,
                         "doc": None, "violations": [], "invalid_device": False, "result": None, "answer": None}
                if sign != SIGN:
                    entry["violations"].append("signature %08X" % sign)
                if length > args.max_length:
                    entry["violations"].append("length %d over the limit %d" % (length, args.max_length))
                    self.send(INVALID_DATA, packet_id, entry=entry)
                    self.standin.record(entry)
                    return
                payload, why = self._read(length, args.read_timeout_ms / 1000.0) if length else (b"", None)
                if len(payload) < length:
                    entry["violations"].append("payload cut after %d of %d bytes (%s)" % (len(payload), length, why))
                    self.standin.record(entry)
                    return
                if sign != SIGN:
                    self.send(INVALID_DATA, packet_id, entry=entry)
                    self.standin.record(entry)
                    return
                document = None
                if length:
                    try:
                        problems = []
                        document = bsoncodec.decode(payload, problems)
                        entry["violations"].extend(problems)
                        entry["doc"] = masked(document) if kind == CONNECT else bsoncodec.to_json_ready(document)
                    except bsoncodec.BsonError as e:
                        entry["violations"].append("payload is no BSON: %s" % e)
                        self.send(INVALID_DATA, packet_id, entry=entry)
                        self.standin.record(entry)
                        continue
                self.dispatch(kind, packet_id, device_id, document, entry)
        finally:
            self.closed = True
            self.standin.release(self, gone=True)
            try:
                self.sock.close()
            except OSError:
                pass

    def dispatch(self, kind, packet_id, device_id, document, entry):
        s = self.standin
        fault = s.take_fault(kind)
        if kind == PING:
            if not 1 <= packet_id <= 255:
                entry["violations"].append("ping id %d outside 1-255" % packet_id)
            s.record(entry)
            if s.pong:
                self.send(PONG, packet_id, device_id=device_id, fault=fault, entry=entry)
            return
        if kind == CONNECT:
            self.handle_connect(packet_id, document, entry, fault)
            return
        if kind == REQUEST:
            if not 256 <= packet_id <= 4095:
                entry["violations"].append("request id %d outside 256-4095" % packet_id)
            if self.device_id is None or device_id != self.device_id or not s.holds(self):
                entry["invalid_device"] = True
                s.record(entry)
                self.send(INVALID_DEVICE, packet_id, device_id=device_id, fault=fault, entry=entry)
                return
            if not isinstance(document, dict) or not isinstance(document.get("m"), str):
                entry["violations"].append("request without a method name")
                s.record(entry)
                self.send(INVALID_DATA, packet_id, entry=entry)
                return
            check_request(document, entry["violations"])
            s.record(entry)
            threading.Thread(target=self.run_request, args=(packet_id, document, entry, fault), daemon=True).start()
            return
        if kind == GET_MAPPING:
            key = document.get("k") if isinstance(document, dict) else None
            if not isinstance(key, str):
                entry["violations"].append("mapping request without a key")
                s.record(entry)
                self.send(INVALID_DATA, packet_id, entry=entry)
                return
            s.record(entry)
            with s.lock:
                value = s.mappings.get(key)
            self.send(MAPPING, packet_id, bsoncodec.encode({"d": value}), device_id, fault, entry)
            return
        if kind == GET_INFO:
            s.record(entry)
            self.send(SERVER_INFO, packet_id, bsoncodec.encode(s.server_info()), device_id, fault, entry)
            return
        entry["violations"].append("type %s is not a request" % type_name(kind))
        s.record(entry)
        self.send(INVALID_DATA, packet_id, entry=entry)

    def handle_connect(self, packet_id, document, entry, fault):
        s = self.standin
        if not 256 <= packet_id <= 4095:
            entry["violations"].append("connect id %d outside 256-4095" % packet_id)
        doc = document if isinstance(document, dict) else {}
        settings = doc.get("s") if isinstance(doc.get("s"), dict) else {}
        if not isinstance(doc.get("s"), dict):
            entry["violations"].append("connect document without the settings document \"s\"")
        for key in ("RemoteServerAddr", "RemoteServerConnectionTimeout", "LibraryPath"):
            if key in settings:
                entry["violations"].append("setting %s was sent" % key)
        s.record(entry)
        if doc.get("v") != "1" or s.take_counter("invalid_version"):
            self.send(INVALID_VERSION, packet_id, fault=fault, entry=entry)
            return
        if s.take_counter("busy") or not s.acquire(self):
            self.send(DEVICE_BUSY, packet_id, fault=fault, entry=entry)
            return
        error = s.connect_error
        if error is None:
            for key, want in s.passwords.items():
                if want is not None and settings.get(key) != want:
                    error = (71, "Неверный пароль")
        if error is None:
            code, text = s.open_register()
            if code:
                error = (code, text)
        if error is not None:
            s.release(self)
            body = bsoncodec.encode({"e": {"c": error[0], "d": error[1]}})
            self.send(CONNECT_ERROR, packet_id, body, fault=fault, entry=entry)
            return
        self.device_id = os.urandom(20)
        with s.lock:
            s.device_id = self.device_id
        self.send(CONNECT_OK, packet_id, device_id=self.device_id, fault=fault, entry=entry)

    def run_request(self, packet_id, document, entry, fault):
        s = self.standin
        if s.drops.take(document.get("m")):
            # The connection goes while the register runs the method: no answer
            # comes. The register finishes the method, and the server lets go of
            # the device, before the client can see the connection gone, so that
            # a client that connects again finds the device free.
            entry["answer"] = {"type": None, "id": packet_id, "len": 0, "fault": "connection dropped during the request"}
            answer = s.run_method(document)
            entry["result"] = bsoncodec.to_json_ready(answer.get("e"))
            s.release(self)
            self.shutdown()
            return
        answer = s.run_method(document)
        if fault and fault[0] == "not-bson":
            payload = b"\x05\x00\x00\x00"  # a length that is not the document's
        else:
            if fault and fault[0] == "no-e":
                answer.pop("e", None)
            payload = bsoncodec.encode(answer)
        if fault and fault[0] == "internal-error":
            self.send(INTERNAL_ERROR, packet_id, device_id=self.device_id, entry=entry)
            return
        if fault and fault[0] == "invalid-data":
            self.send(INVALID_DATA, packet_id, device_id=self.device_id, entry=entry)
            return
        entry["result"] = bsoncodec.to_json_ready(answer.get("e"))
        self.send(RESPONSE, packet_id, payload, self.device_id, fault, entry)


class Standin(RegisterServing, TcpStandin):
    RECORDS_COMMAND = "packets"
    COUNT_REFUSED = False
    CONTROL = ("drop-connections",)

    def __init__(self, args):
        self.targeted = []        # (target type, name, value), first match is used once
        self.counters = {"busy": 0, "invalid_version": 0}
        self.connect_error = None
        self.passwords = {"AccessPassword": args.access_password, "UserPassword": args.user_password}
        self.pong = True
        self.mappings = {}
        self.info = {"o": platform.system(), "v": "1.0"}
        self.holder = None
        self.device_id = None
        super().__init__(args)
        self.info["d"] = self.register.version() if self.register else ""

    # -- serving

    def open_connection(self, sock, number):
        return Connection(self, sock, number)

    def run_connection(self, conn, number):
        conn.serve()

    def shut(self, conn):
        conn.shutdown()

    def take_fault(self, kind):
        with self.lock:
            for i, (target, name, value) in enumerate(self.targeted):
                if target in (kind, None):
                    del self.targeted[i]
                    return name, value
        return None

    def take_counter(self, name):
        with self.lock:
            if self.counters[name] > 0:
                self.counters[name] -= 1
                return True
        return False

    def acquire(self, conn):
        with self.lock:
            if self.holder not in (None, conn):
                return False
            self.holder = conn
            return True

    def holds(self, conn):
        with self.lock:
            return self.holder is conn and self.device_id == conn.device_id

    def release(self, conn, gone=False):
        with self.lock:
            if self.holder is conn:
                self.holder = None
            if gone and conn in self.connections:
                self.connections.remove(conn)

    def open_register(self):
        if not self.register:
            return 0, ""
        return self.register.ensure_open()

    def server_info(self):
        with self.lock:
            return dict(self.info)

    def run_method(self, document):
        """The RESPONSE document for one REQUEST document."""
        method = document.get("m")
        canned = self.canned.get(method)
        if canned is not None:
            return json.loads(json.dumps(canned))
        if not self.register:
            return {"p": [], "e": {"c": 0, "d": ""}}
        request = {"m": METHOD_ALIASES.get(method, method), "w": bool(document.get("w", False)),
                   "p": document.get("p") if isinstance(document.get("p"), list) else []}
        if isinstance(document.get("f"), bytes):
            request["f"] = bsoncodec.Binary(document["f"])
        answer, code, text = self.register.call(request)
        out = {"p": answer.get("p", [])}
        if request["w"] and isinstance(answer.get("f"), bytes):
            out["f"] = bsoncodec.Binary(answer["f"])
        out["e"] = {"c": code, "d": text}
        return out

    # -- control

    def command(self, command, args, line):
        if command == "fault":
            if not args or args[0] not in FAULTS:
                raise ControlError("fault " + "|".join(FAULTS) + " [N] [" + "|".join(FAULT_TARGETS) + "|any]")
            value = int(args[1]) if len(args) > 1 and args[1].isdigit() else {
                "truncate": 3, "oversize": 0x7FFFFFF0, "drip": 20, "delay": 200}.get(args[0], 0)
            target_word = next((a for a in args[1:] if not a.isdigit()), "request")
            if target_word != "any" and target_word not in FAULT_TARGETS:
                raise ControlError("fault target " + "|".join(FAULT_TARGETS) + "|any")
            with self.lock:
                self.targeted.append((FAULT_TARGETS.get(target_word), args[0], value))
            return []
        if command == "faults" and args == ["clear"]:
            with self.lock:
                self.targeted.clear()
            return []
        if command in ("busy", "invalid-version") and len(args) == 1:
            with self.lock:
                self.counters[command.replace("-", "_")] = int(args[0])
            return []
        if command == "connect-error":
            with self.lock:
                self.connect_error = None if args == ["off"] else (int(args[0]), line.split(None, 2)[2] if len(args) > 1 else "")
            return []
        if command == "passwords":
            with self.lock:
                self.passwords = {"AccessPassword": None, "UserPassword": None} if args == ["any"] else {
                    "AccessPassword": args[0], "UserPassword": args[1] if len(args) > 1 else None}
            return []
        if command == "pong" and args in (["on"], ["off"]):
            with self.lock:
                self.pong = args[0] == "on"
            return []
        if command == "invalidate":
            with self.lock:
                self.device_id = None
            return []
        if command == "mapping" and len(args) >= 1:
            value = json.loads(line.split(None, 2)[2]) if len(args) > 1 else None
            with self.lock:
                self.mappings[args[0]] = value
            return []
        if command == "server-info":
            info = json.loads(line.split(None, 1)[1])
            with self.lock:
                self.info = {k: v for k, v in info.items()}
            return []
        if command == "state":
            with self.lock:
                held = self.holder is not None
                device = self.device_id.hex().upper() if self.device_id else ""
                conns = len(self.connections)
            opened = self.register.is_open() if self.register else False
            return ["connections=%d" % conns, "held=%d" % held, "device_id=%s" % device,
                    "register_open=%d" % opened]
        raise ControlError("unknown command " + command)


def main():
    p = argparse.ArgumentParser(description="Remote driver server stand-in (RPC over TCP on 127.0.0.1)")
    add_common_arguments(p)
    add_register_arguments(p)
    p.add_argument("--access-password", help="CONNECT must carry this AccessPassword")
    p.add_argument("--user-password", help="CONNECT must carry this UserPassword")
    p.add_argument("--max-length", type=int, default=16 * 1024 * 1024, help="largest payload accepted")
    add_limit_arguments(p, "how long a packet may take to arrive", 300000)
    run_with_register(Standin, p)


if __name__ == "__main__":
    main()
