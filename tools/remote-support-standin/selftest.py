#!/usr/bin/env python3
"""Self-test of the remote-support stand-in: a room over HTTP, both WebSocket
channels with their authorisation, input events both ways, UDP registration,
frames cut into datagrams and put together again, "PLAY" from the server's own
port and from a foreign one, and the finish datagram. Standard library only;
waits are on outcomes, time-outs are safety nets only."""

import base64
import json
import os
import socket
import struct
import subprocess
import sys
import time
import unittest
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
import standin  # noqa: E402
from linecontrol import ControlClient, ControlError  # noqa: E402

SAFETY = 10.0
TOKEN = "dGVzdC10b2tlbi1vZi10aGUtc2Vzc2lvbg=="
JPEG = b"\xff\xd8" + bytes(range(256)) * 10 + b"\xff\xd9"


def start():
    proc = subprocess.Popen([sys.executable, os.path.join(HERE, "standin.py"), "--token", TOKEN],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    ports = {}
    deadline = time.monotonic() + SAFETY
    while "LISTENING" not in ports:
        if time.monotonic() > deadline:
            raise TimeoutError("did not start")
        line = proc.stdout.readline()
        if not line:
            raise RuntimeError("stopped: " + proc.stderr.read())
        word, value = line.split()
        ports[word] = int(value)
    return proc, ports


def post_room(port, token=TOKEN, kind="udp"):
    req = urllib.request.Request("http://127.0.0.1:%d/rooms" % port, method="POST",
                                 data=json.dumps({"type_connection": kind}).encode(),
                                 headers={"Authorization": "Bearer " + token,
                                          "Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=SAFETY) as r:
        return json.loads(r.read())


class WsClient:
    def __init__(self, url, token=TOKEN):
        assert url.startswith("ws://")
        hostport, path = url[5:].split("/", 1)
        host, port = hostport.split(":")
        self.sock = socket.create_connection((host, int(port)), timeout=SAFETY)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET /%s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n"
                           "Authorization: Bearer %s\r\n\r\n" % (path, hostport, key, token)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(1)
            if not chunk:
                break
            head += chunk
        self.status = int(head.split(b" ", 2)[1]) if head else 0

    def send(self, payload):
        self.sock.sendall(standin.frame_bytes(0x2, payload, mask=True))

    def receive(self):
        return standin.read_message(self.sock, lambda op, p: None)


class StandinTest(unittest.TestCase):
    def setUp(self):
        self.proc, self.ports = start()
        self.ctl = ControlClient(self.ports["CONTROL"])

    def tearDown(self):
        try:
            self.ctl("quit")
        except (ControlError, OSError):
            pass
        self.proc.wait(timeout=SAFETY)
        self.proc.stdout.close()
        self.proc.stderr.close()

    def status(self):
        return json.loads(self.ctl("status")[0])

    def test_room_and_event_channel(self):
        room = post_room(self.ports["LISTENING"])
        self.assertEqual(set(room), {"ws_video", "ws_events", "code"})
        ws = WsClient(room["ws_events"] + "/sender")
        self.assertEqual(ws.status, 101)
        self.ctl("wait-channel events")
        self.ctl('event {"type": 1504}')
        opcode, payload = ws.receive()
        self.assertEqual((opcode, json.loads(payload)), (0x2, {"type": 1504}))
        ws.send(json.dumps({"type": 5, "x": 100, "y": 200}).encode())
        self.ctl("wait-events 1")
        self.assertEqual(self.status()["events_in"], [{"type": 5, "x": 100, "y": 200}])

    def test_wrong_token_is_refused_everywhere(self):
        with self.assertRaises(urllib.error.HTTPError) as e:
            post_room(self.ports["LISTENING"], token="wrong")
        self.assertEqual(e.exception.code, 401)
        ws = WsClient("ws://127.0.0.1:%d/events/sender" % self.ports["LISTENING"], token="wrong")
        self.assertEqual(ws.status, 401)
        self.assertEqual(self.status()["refused"], ["/rooms", "/events/sender"])

    def test_rooms_fault(self):
        self.ctl("rooms-status 503")
        with self.assertRaises(urllib.error.HTTPError) as e:
            post_room(self.ports["LISTENING"])
        self.assertEqual(e.exception.code, 503)

    def test_websocket_video(self):
        room = post_room(self.ports["LISTENING"], kind="websocket")
        ws = WsClient(room["ws_video"] + "/sender")
        ws.send(JPEG)
        ws.send(b"not a picture")
        self.ctl("wait-ws-frames 2")
        self.assertEqual(self.status()["ws_frames"], [len(JPEG), -13])

    def test_udp_registration_frames_play_and_finish(self):
        room = post_room(self.ports["LISTENING"])
        udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        udp.settimeout(SAFETY)
        server = ("127.0.0.1", self.ports["UDP"])
        udp.sendto(b"SREG\n" + room["code"].encode() + b"\n", server)
        self.ctl("wait-registered")
        count = (len(JPEG) + 1199) // 1200
        for index in range(count):
            chunk = JPEG[index * 1200:(index + 1) * 1200]
            udp.sendto(b"IMG0" + struct.pack(">IHHI", 7, index, count, 1700000000) + chunk, server)
        udp.sendto(b"IMG0" + b"\0" * 4, server)  # too short: counted as bad
        self.ctl("wait-udp-frames 1")
        self.ctl("play")
        data, addr = udp.recvfrom(100)
        self.assertEqual((data, addr[1]), (b"PLAY\n", self.ports["UDP"]))
        self.ctl("play-foreign")
        data, addr = udp.recvfrom(100)
        self.assertEqual(data, b"PLAY\n")
        self.assertNotEqual(addr[1], self.ports["UDP"])
        udp.sendto(b"SFINISH\n" + room["code"].encode() + b"\n", server)
        self.ctl("wait-finished")
        st = self.status()
        self.assertEqual(st["udp_frames"], [[7, len(JPEG), True]])
        self.assertEqual(st["udp_log"], [["SREG", room["code"]], ["SFINISH", room["code"]]])
        self.assertEqual(st["udp_bad"], 1)


if __name__ == "__main__":
    unittest.main()
