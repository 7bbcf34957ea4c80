#!/usr/bin/env python3
"""Firmware update server stand-in: a local counterpart, over plain HTTP/1.1
on 127.0.0.1, of the server with which the driver library's firmware updater
registers a register ("POST /registerInstance") and to which it reports the
progress of an update ("POST /updateStatus"). A registration is answered with
the action set for the register's id: nothing (0), store an image (1) or store
it and update at once (2), with the image zlib-compressed, encrypted with
AES-256-CBC under the key and vector of the command line (the `openssl`
command does the cipher) and Base64-encoded. Its control interface records
every request, offers images (also tampered ones) and spoils answers: a dropped
answer, a truncated body, an oversized length, a slow drip, a closed
connection, other status codes. Standard library only. See README.md.

    python3 standin.py --port 0
"""

import argparse
import base64
import hashlib
import json
import os
import socket
import subprocess
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
from jsoncheck import loads_noting  # noqa: E402
from linecontrol import ControlError  # noqa: E402
from tcpstandin import TcpStandin, drip  # noqa: E402
from wire import add_common_arguments, run  # noqa: E402

# The key and vector the driver's updater has by default (its settings can change them).
DEFAULT_KEY = b"VelmoraKitchenUpdaterKey-2026-01".hex()
DEFAULT_IV = b"Vk-Fw-IV-000001!".hex()
MAX_HEAD = 64 * 1024
FAULTS = ("drop", "close", "truncate", "oversize", "drip", "delay", "not-http")
STATUS_TEXT = {200: "OK", 201: "Created", 400: "Bad Request", 404: "Not Found", 500: "Internal Server Error",
               503: "Service Unavailable"}


def test_image(size, seed=b"firmware"):
    """size bytes of a made-up firmware image (repeating, so it compresses)."""
    block = hashlib.sha256(seed).digest() * 8
    return (block * (size // len(block) + 1))[:size]


def encrypt(data, key_hex, iv_hex):
    """AES-256-CBC (PKCS#7 padding) by the openssl command."""
    out = subprocess.run(["openssl", "enc", "-aes-256-cbc", "-K", key_hex, "-iv", iv_hex, "-nosalt"],
                         input=data, capture_output=True, timeout=30)
    if out.returncode != 0:
        raise ControlError("openssl: " + out.stderr.decode("utf-8", "replace").strip())
    return out.stdout


class Standin(TcpStandin):
    CONTROL = ("release", "fault")
    FAULTS = FAULTS
    FAULT_DEFAULTS = {"truncate": 5, "oversize": 1 << 30, "drip": 20, "delay": 200}
    STOP_CLOSES_CONNECTIONS = False

    def __init__(self, args):
        for name, value, size in (("key", args.key, 32), ("iv", args.iv, 16)):
            if len(bytes.fromhex(value)) != size:
                raise ValueError("--%s must be %d bytes in hex" % (name, size))
        self.offers = {}          # id -> answer dict of the registration
        self.images = {}          # id -> plain image
        self.status = {"/registerInstance": 200, "/updateStatus": 200}
        self.tamper = False
        super().__init__(args)

    # -- one request per connection (the updater sends "Connection: close")

    def _read_request(self, sock, entry):
        sock.settimeout(self.args.read_timeout_ms / 1000.0)
        data = b""
        while b"\r\n\r\n" not in data:
            if len(data) > MAX_HEAD:
                entry["violations"].append("header block over %d bytes" % MAX_HEAD)
                return None
            try:
                chunk = sock.recv(65536)
            except (socket.timeout, OSError):
                chunk = b""
            if not chunk:
                entry["violations"].append("request cut in its header block (%d bytes)" % len(data))
                return None
            data += chunk
        head, body = data.split(b"\r\n\r\n", 1)
        lines = head.decode("latin-1").split("\r\n")
        parts = lines[0].split(" ")
        if len(parts) != 3:
            entry["violations"].append("request line %r" % lines[0][:100])
            return None
        entry.update({"method": parts[0], "path": parts[1], "http_version": parts[2]})
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        entry["headers"] = headers
        try:
            length = int(headers.get("content-length", "0"))
        except ValueError:
            entry["violations"].append("Content-Length %r" % headers.get("content-length"))
            return None
        if length > self.args.max_body or length < 0:
            entry["violations"].append("Content-Length %d over the limit %d" % (length, self.args.max_body))
            return None
        while len(body) < length:
            try:
                chunk = sock.recv(min(65536, length - len(body)))
            except (socket.timeout, OSError):
                chunk = b""
            if not chunk:
                entry["violations"].append("body cut after %d of %d bytes" % (len(body), length))
                return None
            body += chunk
        if len(body) > length:
            entry["violations"].append("%d bytes after the body" % (len(body) - length))
            body = body[:length]
        return body

    def _check(self, entry, body):
        v, h = entry["violations"], entry["headers"]
        if entry["method"] != "POST":
            v.append("method %s" % entry["method"])
        if entry["http_version"] != "HTTP/1.1":
            v.append("version %s" % entry["http_version"])
        host = h.get("host", "")
        if not host.rpartition(":")[2].isdigit():
            v.append("Host %r without a port" % host)
        if h.get("connection", "").lower() != "close":
            v.append("Connection %r" % h.get("connection"))
        if h.get("content-type") != "application/json; charset=utf-8":
            v.append("Content-Type %r" % h.get("content-type"))
        if "content-length" not in h:
            v.append("no Content-Length")
        try:
            document = loads_noting(body.decode("utf-8"), v)
            entry["json"] = document
        except (UnicodeDecodeError, ValueError) as e:
            v.append("body is not JSON: %s" % e)
            return None
        if not isinstance(document, dict) or not isinstance(document.get("id"), str):
            v.append("no id")
            return None
        if entry["path"] == "/registerInstance":
            device = document.get("info", {}).get("device", {}) if isinstance(document.get("info"), dict) else {}
            for key in ("platform", "model"):
                if not isinstance(device.get(key), int):
                    v.append("info.device.%s is not an integer" % key)
            for key in ("name", "deviceID", "controlUnitVersion"):
                if not isinstance(device.get(key), str):
                    v.append("info.device.%s is not a string" % key)
            firmware = device.get("firmware") if isinstance(device.get("firmware"), dict) else {}
            for key in ("release", "app", "boot", "scripts"):
                if not isinstance(firmware.get(key), str):
                    v.append("info.device.firmware.%s is not a string" % key)
            if not isinstance(document.get("info", {}).get("driver", {}).get("version"), str):
                v.append("info.driver.version is not a string")
            if not isinstance(document.get("firmwareVersionInCache"), str):
                v.append("firmwareVersionInCache is not a string")
        elif entry["path"] == "/updateStatus":
            if not body.endswith(b"\n"):
                v.append("status body not ended by a line feed")
            if not isinstance(document.get("updated"), bool):
                v.append("updated is not a bool")
            if not isinstance(document.get("progress"), int) or isinstance(document.get("progress"), bool):
                v.append("progress is not an integer")
            if not isinstance(document.get("message"), str):
                v.append("message is not a string")
            if "error" in document and not isinstance(document["error"], bool):
                v.append("error is not a bool")
        return document

    def serve_connection(self, sock, number):
        entry = {"conn": number, "violations": []}
        body = self._read_request(sock, entry)
        if body is None:
            entry["result"] = "not answered"
            self.record(entry)
            return
        document = self._check(entry, body)
        path = entry["path"]
        with self.lock:
            status = self.status.get(path, 404)
        fault = self.take_fault()
        if path == "/registerInstance" and document is not None:
            with self.lock:
                answer = self.offers.get(document["id"], {"action": 0})
        elif path == "/updateStatus" and document is not None:
            answer = {}
        elif path in self.status:
            status, answer = 400, {"error": "bad request"}
        else:
            status, answer = 404, {"error": "not found"}
        payload = json.dumps(answer).encode("utf-8")
        entry["status"] = status
        entry["answer"] = {k: (("<%d bytes>" % len(v)) if k == "firmwareData" and isinstance(v, str) else v)
                           for k, v in answer.items()}
        entry["fault"] = fault[0] if fault else None
        self.record(entry)
        self._send(sock, status, payload, fault, entry)

    def _send(self, sock, status, payload, fault, entry):
        name, value = fault if fault else (None, 0)
        head = ("HTTP/1.1 %d %s\r\nContent-Type: application/json\r\nContent-Length: %d\r\nConnection: close\r\n\r\n"
                % (status, STATUS_TEXT.get(status, "Status"), len(payload if name != "oversize" else b"") + (value if name == "oversize" else 0)))
        data = head.encode("ascii") + payload
        try:
            if name == "drop":
                self.released.wait(self.args.read_timeout_ms / 1000.0)
                return
            if name == "close":
                return
            if name == "not-http":
                sock.sendall(b"<html>no HTTP here</html>")
                return
            if name == "truncate":
                sock.sendall(data[:len(head) + value])
                return
            if name == "delay":
                time.sleep(value / 1000.0)
            if name == "drip":
                drip(sock.sendall, data, value)
                return
            sock.sendall(data)
            sock.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    # -- control

    def make_offer(self, ident, action, version, image):
        compressed = zlib.compress(image)
        cipher = bytearray(encrypt(compressed, self.args.key, self.args.iv))
        with self.lock:
            tamper = self.tamper
        if tamper:
            cipher[len(cipher) // 2] ^= 0x5A
        answer = {"action": action, "firmwareVersion": version,
                  "firmwareData": base64.b64encode(bytes(cipher)).decode("ascii"),
                  "firmwareSha256": hashlib.sha256(image).hexdigest()}
        with self.lock:
            self.offers[ident] = answer
            self.images[ident] = image
        return ["image %d bytes, compressed %d, encrypted %d, sha256 %s%s" % (
            len(image), len(compressed), len(cipher), answer["firmwareSha256"], " (tampered)" if tamper else "")]

    def command(self, command, args, line):
        if command == "offer" and len(args) >= 2:
            if args[1] == "clear":
                with self.lock:
                    self.offers.pop(args[0], None)
                    self.images.pop(args[0], None)
                return []
            if len(args) < 3:
                raise ControlError("offer ID ACTION VERSION-JSON [SIZE|hex:BYTES]")
            version = json.loads(args[2])
            image = test_image(4096)
            if len(args) > 3:
                if not args[3].startswith("hex:") and not 0 <= int(args[3]) <= 64 * 1024 * 1024:
                    raise ControlError("an image of at most 64 MiB")
                image = bytes.fromhex(args[3][4:]) if args[3].startswith("hex:") else test_image(int(args[3]))
            return self.make_offer(args[0], int(args[1]), version, image)
        if command == "offer-raw" and len(args) >= 2:
            answer = json.loads(line.split(None, 2)[2])
            with self.lock:
                self.offers[args[0]] = answer
            return []
        if command == "image" and len(args) == 1:
            with self.lock:
                image = self.images.get(args[0])
            if image is None:
                raise ControlError("no image for " + args[0])
            return [image.hex().upper()]
        if command == "tamper" and args in (["on"], ["off"]):
            with self.lock:
                self.tamper = args[0] == "on"
            return []
        if command == "status" and len(args) == 2 and args[0] in ("registration", "update"):
            path = "/registerInstance" if args[0] == "registration" else "/updateStatus"
            with self.lock:
                self.status[path] = int(args[1])
            return []
        if command == "keys":
            return ["key %s" % self.args.key, "iv %s" % self.args.iv]
        raise ControlError("unknown command " + command)


def main():
    p = argparse.ArgumentParser(description="Firmware update server stand-in (HTTP on 127.0.0.1)")
    add_common_arguments(p)
    p.add_argument("--key", default=DEFAULT_KEY, help="AES-256 key of the images (64 hex digits)")
    p.add_argument("--iv", default=DEFAULT_IV, help="AES initialisation vector (32 hex digits)")
    p.add_argument("--read-timeout-ms", type=int, default=5000, help="how long a request may take; how long drop holds")
    p.add_argument("--max-body", type=int, default=1024 * 1024, help="largest request body")
    p.add_argument("--max-connections", type=int, default=8)
    p.add_argument("--max-records", type=int, default=10000)
    run(Standin, p.parse_args(), errors=(OSError, OverflowError, ValueError))


if __name__ == "__main__":
    main()
