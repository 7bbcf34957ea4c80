#!/usr/bin/env python3
"""Remote-support server stand-in: a local counterpart, on 127.0.0.1 only, of the
server through which a support operator watches and drives a terminal.

  HTTP   POST /rooms                 a room: {"ws_video", "ws_events", "code"}
  WS     /events/sender              the event channel (operator input in, the
                                     terminal's local events out)
  WS     /video/sender               WebSocket video: one JPEG per binary message
  UDP    the video port              "SREG\\n<code>\\n", frame datagrams
                                     ("IMG0", id, index, count, seconds, payload),
                                     "SFINISH\\n<code>\\n"; the stand-in answers
                                     "PLAY\\n" on command

Everything received is recorded; the control interface (one command a line, see
README.md) reads the record, sends input events and "PLAY\\n" (also from a
foreign port, to check that the terminal ignores it), and switches faults.
Standard library only.

    python3 standin.py --token <token>
"""

import argparse
import base64
import hashlib
import http.server
import json
import os
import secrets
import socket
import struct
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
from linecontrol import ControlError, LineControlServer  # noqa: E402
from wire import add_common_arguments, announce, run  # noqa: E402

LISTEN_HOST = "127.0.0.1"
WS_GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
FRAME_MAGIC = b"IMG0"
FRAME_HEADER = 16


# -- WebSocket frames (server side: reads masked frames, writes unmasked ones)

class WebSocketClosed(Exception):
    pass


def read_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise WebSocketClosed("peer closed")
        data += chunk
    return data


def read_frame(sock):
    """One frame: (fin, opcode, payload). Unmasks what the client masked."""
    b0, b1 = read_exact(sock, 2)
    fin, opcode, masked, length = b0 & 0x80, b0 & 0x0F, b1 & 0x80, b1 & 0x7F
    if length == 126:
        length = struct.unpack(">H", read_exact(sock, 2))[0]
    elif length == 127:
        length = struct.unpack(">Q", read_exact(sock, 8))[0]
    if length > 64 * 1024 * 1024:
        raise WebSocketClosed("frame too large")
    key = read_exact(sock, 4) if masked else None
    payload = read_exact(sock, length)
    if key:
        payload = bytes(b ^ key[i % 4] for i, b in enumerate(payload))
    return bool(fin), opcode, payload


def frame_bytes(opcode, payload, mask=False):
    head = bytes([0x80 | opcode])
    n = len(payload)
    m = 0x80 if mask else 0
    if n < 126:
        head += bytes([m | n])
    elif n < 65536:
        head += bytes([m | 126]) + struct.pack(">H", n)
    else:
        head += bytes([m | 127]) + struct.pack(">Q", n)
    if mask:
        key = os.urandom(4)
        payload = bytes(b ^ key[i % 4] for i, b in enumerate(payload))
        head += key
    return head + payload


def read_message(sock, on_control):
    """One whole message (continuations joined): (opcode, payload); control frames
    in between go to on_control(opcode, payload)."""
    opcode, parts = None, []
    while True:
        fin, op, payload = read_frame(sock)
        if op >= 0x8:
            on_control(op, payload)
            if op == 0x8:
                raise WebSocketClosed("close frame")
            continue
        if op != 0:
            opcode, parts = op, []
        parts.append(payload)
        if fin:
            return opcode, b"".join(parts)


class Channel:
    """One accepted WebSocket (events or video)."""

    def __init__(self, sock, kind):
        self.sock, self.kind = sock, kind
        self.lock = threading.Lock()
        self.open = True

    def send(self, opcode, payload):
        with self.lock:
            if self.open:
                self.sock.sendall(frame_bytes(opcode, payload))

    def close(self, code=1000):
        try:
            self.send(0x8, struct.pack(">H", code))
        except OSError:
            pass
        with self.lock:
            self.open = False
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


# -- the stand-in

class Standin:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Condition()
        self.token = args.token
        self.rooms_status = 200
        self.rooms_body = None          # a raw body to answer /rooms with, when set
        self.rooms = []                 # {"type_connection", "code", "authorization_ok"}
        self.refused = []               # requests refused for their authorisation
        self.events_in = []             # JSON objects the terminal sent on the event channel
        self.ws_frames = []             # sizes of JPEG frames over WebSocket video
        self.channels = {"events": [], "video": []}
        self.udp_log = []               # ("SREG"|"SFINISH"|"OTHER", text)
        self.udp_sender = None          # address of the first registration
        self.udp_frames = {}            # frame id -> {"count", "seconds", "chunks": {index: payload}}
        self.udp_done = []              # completed frames: (id, size, jpeg_ok)
        self.udp_bad = 0                # datagrams that were neither control nor a well-formed frame
        self.stopped = threading.Event()

        standin = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *a):
                pass

            def do_POST(self):
                standin.on_post(self)

            def do_GET(self):
                standin.on_get(self)

        self.http = http.server.ThreadingHTTPServer((LISTEN_HOST, args.port), Handler)
        self.http.daemon_threads = True
        self.port = self.http.server_address[1]
        self.udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.udp.bind((LISTEN_HOST, args.udp_port))
        self.udp_port = self.udp.getsockname()[1]
        self.foreign = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.foreign.bind((LISTEN_HOST, 0))
        self.control = LineControlServer(args.control_port, self.dispatch, self.stop)

    # -- serving

    def serve(self):
        threading.Thread(target=self.http.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True).start()
        threading.Thread(target=self._udp_loop, daemon=True).start()
        self.control.start()
        announce(["CONTROL %d" % self.control.port, "UDP %d" % self.udp_port], self.port, self.args.port_file)
        self.stopped.wait()

    def stop(self):
        self.stopped.set()
        for kind in self.channels:
            for ch in list(self.channels[kind]):
                ch.close(1001)
        self.http.shutdown()
        self.udp.close()

    def _authorised(self, handler):
        return handler.headers.get("Authorization", "") == "Bearer " + self.token

    # -- HTTP

    def on_post(self, h):
        length = int(h.headers.get("Content-Length") or 0)
        body = h.rfile.read(length) if length else b""
        if h.path != "/rooms":
            return self._answer(h, 404, {"error": "not found"})
        if not self._authorised(h):
            with self.lock:
                self.refused.append("/rooms")
                self.lock.notify_all()
            return self._answer(h, 401, {"error": "unauthorized"})
        try:
            request = json.loads(body.decode("utf-8"))
            kind = request["type_connection"]
        except (ValueError, KeyError, TypeError):
            return self._answer(h, 400, {"error": "bad request"})
        with self.lock:
            status, raw = self.rooms_status, self.rooms_body
            code = "%06d" % (100000 + secrets.randbelow(900000))
            self.rooms.append({"type_connection": kind, "code": code,
                               "content_type": h.headers.get("Content-Type", "")})
            self.lock.notify_all()
        if status != 200:
            return self._answer(h, status, {"error": "refused by the stand-in"})
        if raw is not None:
            return self._answer(h, 200, raw)
        base = "ws://%s:%d" % (LISTEN_HOST, self.port)
        self._answer(h, 200, {"ws_video": base + "/video", "ws_events": base + "/events", "code": code})

    @staticmethod
    def _answer(h, status, payload):
        data = payload if isinstance(payload, bytes) else json.dumps(payload).encode("utf-8")
        h.send_response(status)
        h.send_header("Content-Type", "application/json")
        h.send_header("Content-Length", str(len(data)))
        h.end_headers()
        h.wfile.write(data)

    def on_get(self, h):
        kinds = {"/events/sender": "events", "/video/sender": "video"}
        kind = kinds.get(h.path)
        if kind is None or h.headers.get("Upgrade", "").lower() != "websocket":
            return self._answer(h, 404, {"error": "not found"})
        if not self._authorised(h):
            with self.lock:
                self.refused.append(h.path)
                self.lock.notify_all()
            return self._answer(h, 401, {"error": "unauthorized"})
        key = h.headers.get("Sec-WebSocket-Key", "").encode("ascii")
        accept = base64.b64encode(hashlib.sha1(key + WS_GUID).digest()).decode("ascii")
        h.send_response(101)
        h.send_header("Upgrade", "websocket")
        h.send_header("Connection", "Upgrade")
        h.send_header("Sec-WebSocket-Accept", accept)
        h.end_headers()
        h.wfile.flush()
        h.close_connection = True
        channel = Channel(h.connection, kind)
        with self.lock:
            self.channels[kind].append(channel)
            self.lock.notify_all()
        try:
            self._serve_channel(channel)
        finally:
            channel.open = False
            with self.lock:
                self.lock.notify_all()

    def _serve_channel(self, channel):
        def on_control(op, payload):
            if op == 0x9:
                channel.send(0xA, payload)
            elif op == 0x8:
                channel.send(0x8, payload[:2])

        while True:
            try:
                opcode, payload = read_message(channel.sock, on_control)
            except (WebSocketClosed, OSError):
                return
            with self.lock:
                if channel.kind == "events":
                    try:
                        self.events_in.append(json.loads(payload.decode("utf-8")))
                    except ValueError:
                        self.events_in.append({"unparsed": payload.decode("utf-8", "replace")})
                else:
                    self.ws_frames.append(len(payload) if is_jpeg(payload) else -len(payload))
                self.lock.notify_all()

    # -- UDP

    def _udp_loop(self):
        while not self.stopped.is_set():
            try:
                data, addr = self.udp.recvfrom(65536)
            except OSError:
                return
            with self.lock:
                self._on_datagram(data, addr)
                self.lock.notify_all()

    def _on_datagram(self, data, addr):
        for word in ("SREG", "SFINISH"):
            prefix = word.encode("ascii") + b"\n"
            if data.startswith(prefix):
                code = data[len(prefix):].decode("utf-8", "replace")
                if not code.endswith("\n"):
                    self.udp_bad += 1
                    return
                self.udp_log.append((word, code[:-1]))
                if word == "SREG" and self.udp_sender is None:
                    self.udp_sender = addr
                return
        if len(data) < FRAME_HEADER or not data.startswith(FRAME_MAGIC):
            self.udp_bad += 1
            return
        frame_id, index, count, seconds = struct.unpack(">IHHI", data[4:FRAME_HEADER])
        payload = data[FRAME_HEADER:]
        if count == 0 or index >= count or len(payload) > 1200:
            self.udp_bad += 1
            return
        frame = self.udp_frames.setdefault(frame_id, {"count": count, "seconds": seconds, "chunks": {}})
        if frame["count"] != count or frame["seconds"] != seconds:
            self.udp_bad += 1
            return
        frame["chunks"][index] = payload
        if len(frame["chunks"]) == count:
            jpeg = b"".join(frame["chunks"][i] for i in range(count))
            self.udp_done.append((frame_id, len(jpeg), is_jpeg(jpeg)))
            del self.udp_frames[frame_id]

    # -- control

    def _wait(self, predicate, timeout):
        with self.lock:
            if not self.lock.wait_for(predicate, timeout):
                raise ControlError("timed out")

    def _open(self, kind):
        live = [c for c in self.channels[kind] if c.open]
        if not live:
            raise ControlError("no open %s channel" % kind)
        return live[-1]

    def dispatch(self, cmd, args, line):
        timeout = float(args[-1]) if cmd.startswith("wait-") and len(args) > 1 else 10.0
        if cmd == "status":
            with self.lock:
                return [json.dumps({
                    "port": self.port, "udp_port": self.udp_port,
                    "rooms": self.rooms, "refused": self.refused,
                    "events_open": sum(c.open for c in self.channels["events"]),
                    "video_open": sum(c.open for c in self.channels["video"]),
                    "udp_sender": list(self.udp_sender) if self.udp_sender else None,
                    "udp_log": self.udp_log, "udp_frames": self.udp_done, "udp_bad": self.udp_bad,
                    "ws_frames": self.ws_frames, "events_in": self.events_in})]
        if cmd == "token":
            self.token = args[0] if args else ""
            return []
        if cmd == "rooms-status":
            self.rooms_status = int(args[0])
            return []
        if cmd == "rooms-body":
            self.rooms_body = line.split(None, 1)[1].encode("utf-8") if len(args) else None
            return []
        if cmd == "event":
            self._open("events").send(0x2, line.split(None, 1)[1].encode("utf-8"))
            return []
        if cmd == "close":
            self._open(args[0]).close(int(args[1]) if len(args) > 1 else 1000)
            return []
        if cmd in ("play", "play-foreign"):
            if self.udp_sender is None:
                raise ControlError("no sender registered")
            (self.udp if cmd == "play" else self.foreign).sendto(b"PLAY\n", self.udp_sender)
            return []
        if cmd == "wait-rooms":
            self._wait(lambda: len(self.rooms) >= int(args[0]), timeout)
            return []
        if cmd == "wait-channel":
            self._wait(lambda: any(c.open for c in self.channels[args[0]]), timeout)
            return []
        if cmd == "wait-registered":
            self._wait(lambda: self.udp_sender is not None, timeout)
            return []
        if cmd == "wait-udp-frames":
            self._wait(lambda: len(self.udp_done) >= int(args[0]), timeout)
            return []
        if cmd == "wait-ws-frames":
            self._wait(lambda: len(self.ws_frames) >= int(args[0]), timeout)
            return []
        if cmd == "wait-events":
            self._wait(lambda: len(self.events_in) >= int(args[0]), timeout)
            return []
        if cmd == "wait-finished":
            self._wait(lambda: any(w == "SFINISH" for w, _ in self.udp_log), timeout)
            return []
        if cmd == "clear":
            with self.lock:
                self.rooms, self.refused, self.events_in, self.ws_frames = [], [], [], []
                self.udp_log, self.udp_done, self.udp_frames, self.udp_bad = [], [], {}, 0
                self.udp_sender = None
            return []
        if cmd == "quit":
            return []
        raise ControlError("unknown command: " + cmd)


def is_jpeg(data):
    return data.startswith(b"\xff\xd8") and data.endswith(b"\xff\xd9")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    add_common_arguments(parser)
    parser.add_argument("--udp-port", type=int, default=0, help="UDP video port (0: the OS chooses)")
    parser.add_argument("--token", default="", help="the API token the terminal must send as 'Bearer <token>'")
    run(Standin, parser.parse_args())


if __name__ == "__main__":
    main()
