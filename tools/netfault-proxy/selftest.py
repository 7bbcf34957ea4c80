#!/usr/bin/env python3
"""Self-test of the fault proxy: an echo server of its own on 127.0.0.1 behind
the proxy, each fault in each direction, the byte counts, "once", "clear" on a
stalled connection and "drop"; then, for each framing, a counterpart of the
test's own that answers known requests with known replies (frames built here
from the protocols' descriptions), each reply fault, "match" (by order and, for
register frames, by the answer's id), "once" and the message counts; framing
1's plain transfer; refused connections (in a network namespace of their own,
which the test makes with unshare -rn); the Kassatka stand-in behind the proxy
for HTTP and (given its path as the first argument) the oxdrvjson register
emulator behind it. Standard library only; no wait longer than 100 ms;
time-outs are safety nets only."""

import json
import os
import select
import socket
import struct
import subprocess
import sys
import threading
import time
import unittest
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
from linecontrol import ControlClient, ControlError, stop_counterpart  # noqa: E402
from procs import start_counterpart  # noqa: E402
from wire import crc16  # noqa: E402

sys.path.insert(0, HERE)
from refusals import is_refusal, open_socket  # noqa: E402

SAFETY = 10.0
# The oxdrvjson register emulator, when given as the first argument.
EMULATOR = sys.argv[1] if len(sys.argv) > 1 else ""
# Set in the network namespace the refused connections' cases run in.
INSIDE = "VL_NETFAULT_SELFTEST_NAMESPACE"


def can_watch_attempts():
    try:
        open_socket().close()
        return True
    except OSError:
        return False


class TestServer:
    """A server of the test's own on 127.0.0.1: each connection served on a
    thread of its own, which hands every chunk it reads to take(sock, data,
    state) (state: a dict of the connection's) until the peer closes or take
    returns False."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                sock, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(sock,), daemon=True).start()

    def _serve(self, sock):
        state = {}
        with sock:
            while True:
                try:
                    data = sock.recv(65536)
                except OSError:
                    return
                if not data or not self.take(sock, data, state):
                    return

    def close(self):
        self.listener.close()


class Echo(TestServer):
    """Echoes every byte back; remembers how many bytes came in."""

    def __init__(self):
        self.received = 0
        self.lock = threading.Lock()
        super().__init__()

    def take(self, sock, data, state):
        with self.lock:
            self.received += len(data)
        try:
            sock.sendall(data)
            return True
        except OSError:
            return False


def wait_for(predicate):
    deadline = time.monotonic() + SAFETY
    while not predicate():
        if time.monotonic() > deadline:
            raise TimeoutError("condition not reached")
        time.sleep(0.01)


def read_exactly(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            break
        data += chunk
    return data


def start_proxy_process(testcase, target_port, *extra):
    """The proxy in front of target_port for one test: (its process, its port,
    its control client)."""
    proc, ports = start_counterpart([sys.executable, os.path.join(HERE, "proxy.py"),
                                     "--target-port", str(target_port), *extra])
    ctl = ControlClient(ports["CONTROL"])
    testcase.addCleanup(stop_counterpart, proc, ctl)
    return proc, ports["LISTENING"], ctl


def start_proxy(testcase, target_port, *extra):
    """The proxy in front of target_port for one test: (its port, its control client)."""
    return start_proxy_process(testcase, target_port, *extra)[1:]


class ProxyTest(unittest.TestCase):
    def setUp(self):
        self.echo = Echo()
        self.addCleanup(self.echo.close)
        self.port, self.ctl = start_proxy(self, self.echo.port)

    def connect(self):
        sock = socket.create_connection(("127.0.0.1", self.port), timeout=SAFETY)
        self.addCleanup(sock.close)
        return sock

    def counts(self):
        return {k: int(v) for k, v in (line.split() for line in self.ctl("counts"))}

    def test_passes_both_ways_and_counts(self):
        sock = self.connect()
        sock.sendall(b"hello")
        self.assertEqual(read_exactly(sock, 5), b"hello")
        c = self.counts()
        self.assertEqual((c["up"], c["down"], c["connections"]), (5, 5, 1))

    def test_stall_after_n_then_clear_goes_on(self):
        for direction, passed_key in (("up", "up"), ("down", "down")):
            with self.subTest(direction=direction):
                sock = self.connect()
                before = self.counts()[passed_key]
                self.ctl("fault %s stall 3" % direction)
                sock.sendall(b"abcdef")
                wait_for(lambda: self.counts()[passed_key] == before + 3)
                sock.settimeout(0.1)
                got = b""
                try:
                    got = sock.recv(16)
                except socket.timeout:
                    pass
                self.assertLessEqual(len(got), 3)
                self.ctl("clear")
                sock.settimeout(SAFETY)
                self.assertEqual(got + read_exactly(sock, 6 - len(got)), b"abcdef")

    def test_reset_and_close_after_n(self):
        for direction in ("up", "down"):
            for kind, error in (("reset", ConnectionResetError), ("close", None)):
                with self.subTest(direction=direction, kind=kind):
                    sock = self.connect()
                    self.ctl("fault %s %s 2 once" % (direction, kind))
                    sock.sendall(b"wxyz")
                    got = b""
                    try:
                        while True:
                            chunk = sock.recv(16)
                            if not chunk:
                                break
                            got += chunk
                        ended = None
                    except ConnectionResetError as e:
                        ended = type(e)
                    self.assertEqual(ended, error)
                    self.assertLessEqual(len(got), 2)
                    # "once": the next connection passes everything.
                    again = self.connect()
                    again.sendall(b"ok")
                    self.assertEqual(read_exactly(again, 2), b"ok")

    def test_blackhole_reads_and_never_answers(self):
        sock = self.connect()
        self.ctl("fault up blackhole")
        sock.sendall(b"x" * 100000)  # read by the proxy: the send does not block
        sock.settimeout(0.1)
        with self.assertRaises(socket.timeout):
            sock.recv(16)
        self.assertEqual(self.echo.received, 0)

    def test_drip_and_delay_pass_everything_in_order(self):
        for fault in ("down drip 5", "up delay 50", "down delay 20"):
            with self.subTest(fault=fault):
                self.ctl("fault " + fault)
                sock = self.connect()
                sock.sendall(b"0123456789")
                self.assertEqual(read_exactly(sock, 10), b"0123456789")
                self.ctl("clear")

    def test_drop_resets_open_connections(self):
        sock = self.connect()
        sock.sendall(b"a")
        self.assertEqual(read_exactly(sock, 1), b"a")
        self.assertEqual(self.ctl("drop"), ["dropped 1"])
        with self.assertRaises(ConnectionResetError):
            while sock.recv(16):
                pass

    def test_a_side_that_resets_its_connection_resets_the_other(self):
        # A program killed with bytes unread resets its connection: the
        # counterpart must see its own end too (a server would otherwise hold
        # its device for a client that is gone), and the other way round.
        listener = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(listener.close)
        listener.settimeout(SAFETY)
        port, _ = start_proxy(self, listener.getsockname()[1])
        for resetting in ("client", "target"):
            with self.subTest(resetting=resetting):
                client = socket.create_connection(("127.0.0.1", port), timeout=SAFETY)
                self.addCleanup(client.close)
                target, _ = listener.accept()
                self.addCleanup(target.close)
                target.settimeout(SAFETY)
                client.sendall(b"up")
                self.assertEqual(read_exactly(target, 2), b"up")
                target.sendall(b"unread by the client")
                gone, other = (client, target) if resetting == "client" else (target, client)
                gone.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                gone.close()
                ended = None
                try:
                    while other.recv(64):
                        pass
                    ended = "closed"
                except ConnectionResetError:
                    ended = "reset"
                except socket.timeout:
                    ended = "still open"
                self.assertEqual(ended, "reset")

    def test_bad_commands_are_refused(self):
        for line in ("fault sideways stall 1", "fault up stall", "fault up melt 3", "fault up drip 5 once", "nothing"):
            with self.subTest(line=line):
                with self.assertRaises(ControlError):
                    self.ctl(line)


# -- frames of the protocols, built here

def frame_50(channel, frame_id, payload, host):
    """A protocol 5.0 frame: 24 40 len id addr chan flags payload sum, 24h and
    26h after the start escaped with 26h; the host's frames carry 01h in byte 5
    and the channel in byte 6, the register's the other way round."""
    body = bytes([0x40, 0, 0, frame_id, 1 if host else channel, channel if host else 1, 0x40]) + payload
    body = bytearray(body)
    length = len(body) + 2
    body[1], body[2] = length & 0xFF, length >> 8
    body.append(sum(body) & 0xFF)
    out = bytearray([0x24])
    for b in body:
        if b in (0x24, 0x26):
            out.append(0x26)
        out.append(b)
    return bytes(out)


def unescape_50(raw):
    out, i = bytearray(raw[:1]), 1
    while i < len(raw):
        if raw[i] == 0x26 and i + 1 < len(raw):
            i += 1
        out.append(raw[i])
        i += 1
    return bytes(out)


def frame_v2(packet_id, body):
    """An oxdrvjson framing 2 frame: 8F, then length, id, body and CRC-16, stuffed."""
    inner = (len(body) + 2).to_bytes(2, "little") + packet_id.to_bytes(2, "little") + body
    inner += crc16(inner).to_bytes(2, "little")
    return b"\x8f" + inner.replace(b"\x9f", b"\x9f\x83").replace(b"\x8f", b"\x9f\x81")


def v2_good(raw):
    inner = raw[1:].replace(b"\x9f\x81", b"\x8f").replace(b"\x9f\x83", b"\x9f")
    return crc16(inner[:-2]) == int.from_bytes(inner[-2:], "little")


def frame_v1(body):
    lrc = len(body)
    for b in body:
        lrc ^= b
    return b"\x02" + bytes([len(body)]) + body + bytes([lrc])


class Responder(TestServer):
    """A counterpart of the test's own: answers each known request (bytes) with
    its reply as soon as the request is whole; other bytes are skipped. With
    hold=N the replies wait until N requests came and go out in reverse order."""

    def __init__(self, answers, hold=0):
        self.answers, self.hold = answers, hold
        self.seen = []  # the whole requests that reached it, in order
        super().__init__()

    def take(self, sock, data, state):
        buf = state.get("buf", b"") + data
        held = state.setdefault("held", [])
        while buf:
            whole = [r for r in self.answers if buf.startswith(r)]
            if whole:
                buf = buf[len(whole[0]):]
                self.seen.append(whole[0])
                held.append(self.answers[whole[0]])
            elif any(r.startswith(buf) for r in self.answers):
                break
            else:
                buf = buf[1:]
        state["buf"] = buf
        if len(held) >= self.hold:
            for reply in (reversed(held) if self.hold else held):
                sock.sendall(reply)
            held.clear()
        return True


HTTP_A = b"POST /fr/api/v2/NoOperation HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}"
HTTP_B = b"POST /fr/api/v2/Complex HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}"
HTTP_HALF = b"POST /fr/api/v2/Half HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}"


def http_reply(text):
    return b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(text) + text


# Per case: the framing, two requests with their replies (bytes before the
# reply that are no message, such as framing 1's acknowledgement, and the reply),
# a match word that only the second request holds, and whether the counterpart
# answers the two out of order.
FRAMED = {
    "http": ("http", [(HTTP_A, b"", http_reply(b'{"Response":{"Error":0}}')),
                      (HTTP_B, b"", b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n{\"A\":\r\n2\r\n1}\r\n0\r\n\r\n")],
             "Complex", False),
    "orbek50": ("orbek50", [(frame_50(0xC3, 0x21, b"\x05\x40\x31\x31", True), b"",
                             frame_50(0xC3, 0x18, b"\x05\x30\x30\x24\x26;", False)),
                            (frame_50(0xC3, 0x22, b"\x06\x40\x31\x32", True), b"",
                             frame_50(0xC3, 0x19, b"\x06\x30\x30\x26\x26;", False))],
                "hex:403132", True),
    "oxdrv framing 2": ("oxdrv", [(frame_v2(1, b"\xfc"), b"", frame_v2(1, b"\xfc\x00\x8f")),
                                  (frame_v2(2, b"\xc1\x9f"), b"", frame_v2(2, b"\xc1\x00\x01\x02"))],
                        "hex:c19f", True),
    "oxdrv framing 1": ("oxdrv", [(frame_v1(b"\xfc"), b"\xff\x06", frame_v1(b"\xfc\x00")),
                                  (frame_v1(b"\xc1\x9f"), b"\x06", frame_v1(b"\xc1\x00\x01"))],
                        "hex:c19f", False),
    "mitsu": ("mitsu", [(b"<GET DEV='?' />", b"", b"<OK DEV='MITSU-1-F'/>"),
                        (b"<DO CHECK='CLOSE'/>", b"",
                         b"<OK CHECK='1' FD='5' FP='1234567890' TOTAL='50.00'><T>x</T></OK>")],
              "CLOSE", False),
}


def well_formed(framing, reply):
    """Whether a spoiled reply still has its frame but no longer checks out as the real one."""
    if framing == "orbek50":
        frame = unescape_50(reply)
        return frame[0] == 0x24 and sum(frame[1:-1]) & 0xFF != frame[-1]
    if framing == "oxdrv" and reply[:1] == b"\x8f":
        return not v2_good(reply)
    if framing == "oxdrv":
        lrc = 0
        for b in reply[1:-1]:
            lrc ^= b
        return reply[0] == 2 and lrc != reply[-1]
    if framing == "http":
        return reply.startswith(b"HTTP/1.1 200")
    return reply.startswith(b"<OK") and reply.endswith(b">")


class FramedProxyTest(unittest.TestCase):
    """Each reply fault on each framing against a counterpart of the test's own."""

    def proxy(self, framing, pairs, hold=False):
        responder = Responder({req: before + reply for req, before, reply in pairs}, 2 if hold else 0)
        self.addCleanup(responder.close)
        port, ctl = start_proxy(self, responder.port, "--framing", framing, "--flush-ms", "50")
        return port, ctl

    def connect(self, port):
        sock = socket.create_connection(("127.0.0.1", port), timeout=SAFETY)
        self.addCleanup(sock.close)
        return sock

    def counts(self, ctl):
        return {k: int(v) for k, v in (line.split() for line in ctl("counts"))}

    def test_reply_faults(self):
        for name, (framing, pairs, _, _) in FRAMED.items():
            (req_a, before_a, rep_a), (req_b, before_b, rep_b) = pairs
            for fault in ("none", "lose-reply once", "spoil-reply once", "cut-reply once", "double-reply once",
                          "delay-reply 30 once"):
                with self.subTest(name, fault=fault):
                    port, ctl = self.proxy(framing, pairs)
                    sock = self.connect(port)
                    if fault != "none":
                        ctl("fault down " + fault)
                    sock.sendall(req_a)
                    kind = fault.split()[0]
                    if before_a:
                        self.assertEqual(before_a, read_exactly(sock, len(before_a)))
                    if kind == "lose-reply":
                        self.assertFalse(select_readable(sock))
                    elif kind == "cut-reply":
                        got = read_all(sock)
                        self.assertTrue(0 < len(got) < len(rep_a) and rep_a.startswith(got), got)
                        self.assertEqual(1, self.counts(ctl)["replies"])
                        continue
                    elif kind == "spoil-reply":
                        got = read_until_quiet(sock)  # its escaping may have grown or shrunk
                        self.assertNotEqual(rep_a, got)
                        self.assertTrue(well_formed(framing, got), got)
                    elif kind == "double-reply":
                        self.assertEqual(rep_a + rep_a, read_exactly(sock, 2 * len(rep_a)))
                    else:
                        self.assertEqual(rep_a, read_exactly(sock, len(rep_a)))
                    # "once": the next reply passes, on the same connection.
                    sock.sendall(req_b)
                    self.assertEqual(before_b + rep_b, read_exactly(sock, len(before_b) + len(rep_b)))
                    c = self.counts(ctl)
                    self.assertEqual((2, 2, int(fault != "none")), (c["requests"], c["replies"], c["hits"]))

    def test_match_picks_the_reply_of_its_request(self):
        """Without "once" every reply of a matching request is hit, the others
        pass; replies that come out of order still meet their own request (by
        the answer's id)."""
        for name, (framing, pairs, word, hold) in FRAMED.items():
            with self.subTest(name):
                (req_a, before_a, rep_a), (req_b, before_b, rep_b) = pairs
                port, ctl = self.proxy(framing, pairs, hold)
                ctl("fault down lose-reply match " + word)
                sock = self.connect(port)
                passed = before_b + before_a + rep_a if hold else before_a + rep_a + before_b
                for _ in range(2):
                    sock.sendall(req_a + req_b)
                    self.assertEqual(passed, read_exactly(sock, len(passed)))
                    self.assertFalse(select_readable(sock))
                ctl("fault down none")
                sock.sendall(req_a + req_b)
                both = before_b + rep_b + before_a + rep_a if hold else before_a + rep_a + before_b + rep_b
                self.assertEqual(both, read_exactly(sock, len(both)))

    def recorded(self, framing, pairs):
        """A counterpart that records the requests reaching it, behind a proxy."""
        responder = Responder({req: before + reply for req, before, reply in pairs})
        self.addCleanup(responder.close)
        port, ctl = start_proxy(self, responder.port, "--framing", framing, "--flush-ms", "50")
        return responder, port, ctl

    def test_request_faults(self):
        """A request held on its way reaches the counterpart after the client
        gave up on it (closed its connection); a lost one never does, and the
        client's connection is reset. "match" picks the request, "once" lets
        the next one pass."""
        for name, (framing, pairs, word, _) in FRAMED.items():
            (req_a, before_a, rep_a), (req_b, before_b, rep_b) = pairs
            with self.subTest(name, fault="hold-request"):
                responder, port, ctl = self.recorded(framing, pairs)
                ctl("fault up hold-request 1500 match %s once" % word)
                sock = self.connect(port)
                sock.sendall(req_a)
                self.assertEqual(before_a + rep_a, read_exactly(sock, len(before_a) + len(rep_a)))
                sock.sendall(req_b)
                sock.close()
                self.assertEqual([req_a], responder.seen)  # the held one is still on its way
                deadline = time.monotonic() + SAFETY
                while len(responder.seen) < 2 and time.monotonic() < deadline:
                    time.sleep(0.01)
                self.assertEqual([req_a, req_b], responder.seen)
                sock = self.connect(port)
                sock.sendall(req_b)
                self.assertEqual(before_b + rep_b, read_exactly(sock, len(before_b) + len(rep_b)))
                self.assertEqual(1, self.counts(ctl)["hits"])
            with self.subTest(name, fault="lose-request"):
                responder, port, ctl = self.recorded(framing, pairs)
                ctl("fault up lose-request match %s once" % word)
                sock = self.connect(port)
                sock.sendall(req_b)
                try:
                    self.assertEqual(b"", read_all(sock))
                except ConnectionResetError:
                    pass
                sock = self.connect(port)
                sock.sendall(req_a)
                self.assertEqual(before_a + rep_a, read_exactly(sock, len(before_a) + len(rep_a)))
                self.assertEqual([req_a], responder.seen)
            with self.subTest(name, fault="lose-request offline"):
                ctl("fault up lose-request match %s once offline" % word)
                sock = self.connect(port)
                sock.sendall(req_b)
                try:
                    read_all(sock)
                except ConnectionResetError:
                    pass
                sock = self.connect(port)
                sock.sendall(req_a)
                self.assertFalse(select_readable(sock))  # the network is gone
                ctl("clear")
                sock = self.connect(port)
                sock.sendall(req_a)
                self.assertEqual(before_a + rep_a, read_exactly(sock, len(before_a) + len(rep_a)))
                self.assertEqual([req_a, req_a], responder.seen)
        with self.assertRaises(ControlError):
            ctl("fault down hold-request 100")
        with self.assertRaises(ControlError):
            ctl("fault up hold-request")

    def test_a_request_held_until_release(self):
        """A request held until release stays on its way, with the bytes behind
        it on its connection, for as long as the test takes (other connections
        go on meanwhile), until "release" or "clear" lets it go, also when its
        client gave up on it; a release lets go only what is held then. Without
        one it goes on after the safety bound, and the proxy says so."""
        framing, pairs, word, _ = FRAMED["orbek50"]
        (req_a, before_a, rep_a), (req_b, before_b, rep_b) = pairs
        # name: (the command that ends the hold, None for the safety bound; whether the client stays)
        cases = {"release": ("release", True), "clear": ("clear", True), "client gone": ("release", False),
                 "safety bound": (None, True)}
        for name, (command, stays) in cases.items():
            with self.subTest(name):
                responder = Responder({req: before + reply for req, before, reply in pairs})
                self.addCleanup(responder.close)
                bound = ["--release-bound-ms", "50"] if command is None else []
                proc, port, ctl = start_proxy_process(self, responder.port, "--framing", framing, *bound)
                self.assertEqual(["released 0"], ctl("release"))
                ctl("fault up hold-request until-release match %s once" % word)
                sock = self.connect(port)
                sock.sendall(req_b)
                sock.sendall(req_a)
                wait_for(lambda: self.counts(ctl)["holding"] == 1 or command is None)
                if command is not None:
                    other = self.connect(port)
                    other.sendall(req_a)
                    self.assertEqual(before_a + rep_a, read_exactly(other, len(before_a) + len(rep_a)))
                    self.assertEqual([req_a], responder.seen)  # the held one and the one behind it wait
                    if not stays:
                        sock.close()
                    self.assertEqual(["released 1"] if command == "release" else [], ctl(command))
                    # A release came: a request held after it waits for the next one.
                    self.assertEqual(["released 0"], ctl("release"))
                else:
                    self.assertTrue(select.select([proc.stderr], [], [], SAFETY)[0], "no line on the standard error")
                    self.assertIn("safety bound of 50 ms: no release came", proc.stderr.readline())
                wait_for(lambda: len(responder.seen) >= (3 if command else 2))
                self.assertEqual(([req_a] if command else []) + [req_b, req_a], responder.seen)
                if stays:
                    both = before_b + rep_b + before_a + rep_a
                    self.assertEqual(both, read_exactly(sock, len(both)))
                self.assertEqual(0, self.counts(ctl)["holding"])
        for bad in ("fault up hold-request until", "fault down hold-request until-release"):
            with self.subTest(bad=bad):
                with self.assertRaises(ControlError):
                    ctl(bad)

    def test_a_reply_that_never_ends_passes_as_it_came(self):
        half = b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{"
        port, ctl = self.proxy("http", [(HTTP_HALF, b"", half)])
        sock = self.connect(port)
        sock.sendall(HTTP_HALF)
        self.assertEqual(half, read_exactly(sock, len(half)))
        self.assertEqual(0, self.counts(ctl)["replies"])

    def test_a_doubled_reply_comes_as_a_copy_of_its_own(self):
        """A doubled reply's copy comes after it, as a duplicate from the
        network does: a reader waiting for the reply takes it alone in one
        read and the copy in a later one, with the gap given or without one."""
        for name, (framing, pairs, _, _) in FRAMED.items():
            (req_a, before_a, rep_a), _ = pairs
            for fault in ("double-reply once", "double-reply 300 once"):
                with self.subTest(name, fault=fault):
                    responder = Responder({req: before + reply for req, before, reply in pairs}, 0)
                    self.addCleanup(responder.close)
                    port, ctl = start_proxy(self, responder.port, "--framing", framing, "--flush-ms", "300")
                    sock = self.connect(port)
                    ctl("fault down " + fault)
                    sock.sendall(req_a)
                    if before_a:
                        self.assertEqual(before_a, read_exactly(sock, len(before_a)))
                    first = b""
                    while len(first) < len(rep_a):
                        chunk = sock.recv(65536)
                        self.assertTrue(chunk)
                        first += chunk
                    self.assertEqual(rep_a, first, "the copy came glued to the reply")
                    self.assertEqual(rep_a, read_exactly(sock, len(rep_a)))

    def test_refused_reply_faults(self):
        port, ctl = self.proxy("mitsu", FRAMED["mitsu"][1])
        for bad in ("fault up lose-reply", "fault down http-500", "fault down delay-reply", "fault down lose-reply match",
                    "fault down double-reply 20 twice",
                    "fault down lose-reply match hex:zz", "fault down spoil-reply twice"):
            with self.subTest(bad=bad):
                with self.assertRaises(ControlError):
                    ctl(bad)
        raw_port, raw_ctl = start_proxy(self, port)
        with self.assertRaises(ControlError):
            raw_ctl("fault down lose-reply")


# Framing 1's switch to plain transfer: FEh, its answer, the host's ACK; then
# bare messages (len body) both ways.
PLAIN_ON = frame_v1(b"\xfe\x05\x00\x00\x00\x00")
PLAIN_ON_ANSWER = b"\x06" + frame_v1(b"\xfe\x00")
PLAIN = [(b"\x01\xfc", b"", b"\x05\xfc\x00\x01\x02\x06"),
         (b"\x06\xff\x45\x1e\x00\x00\x00", b"", b"\x04\xff\x45\x00\x07")]


class RefusedConnectionsTest(unittest.TestCase):
    """refuse-connect: the proxy needs to see the refused attempts on the
    loopback device, which a network namespace of the test's own allows; the
    cases run there (RefusedConnectionsInside), this process outside it."""

    def test_in_a_namespace_of_its_own(self):
        if os.environ.get(INSIDE) == "1":
            self.skipTest("runs the cases themselves")
        if not can_watch_attempts():
            # Outside a namespace the fault is refused with its reason.
            echo = Echo()
            self.addCleanup(echo.close)
            _, ctl = start_proxy(self, echo.port)
            with self.assertRaisesRegex(ControlError, "CAP_NET_RAW"):
                ctl("fault up refuse-connect")
        try:
            made = subprocess.run(["unshare", "-rn", "true"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        except OSError as e:
            made = subprocess.CompletedProcess([], 1, str(e).encode())
        if made.returncode != 0:
            self.skipTest("the system allows no network namespace of the test's own (unshare -rn): %s"
                          % made.stdout.decode("utf-8", "replace").strip())
        inside = subprocess.run(["unshare", "-rn", "bash", "-c", 'ip link set lo up && exec "$@"', "selftest",
                                 sys.executable, os.path.abspath(__file__)], env=dict(os.environ, **{INSIDE: "1"}),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        self.assertEqual(0, inside.returncode, inside.stdout.decode("utf-8", "replace"))


@unittest.skipUnless(os.environ.get(INSIDE) == "1", "needs a network namespace of its own")
class RefusedConnectionsInside(unittest.TestCase):
    def counts(self, ctl):
        return {k: int(v) for k, v in (line.split() for line in ctl("counts"))}

    def connect(self, port):
        sock = socket.create_connection(("127.0.0.1", port), timeout=SAFETY)
        self.addCleanup(sock.close)
        return sock

    def test_the_watch_holds_the_refusals_of_its_port_alone(self):
        """The socket's filter keeps the port's refusals and nothing else: the
        traffic of a connection on the port and a refusal of another port
        never reach it (the watch would read all of the loopback's traffic)."""
        other = socket.socket()
        other.bind(("127.0.0.1", 0))
        port = other.getsockname()[1]
        other.close()
        server = socket.socket()
        self.addCleanup(server.close)
        server.bind(("127.0.0.1", 0))
        server.listen(1)
        watched = server.getsockname()[1]
        watch = open_socket(watched)
        self.addCleanup(watch.close)
        client = self.connect(watched)
        accepted, _ = server.accept()
        self.addCleanup(accepted.close)
        accepted.sendall(b"traffic")
        self.assertEqual(b"traffic", read_exactly(client, 7))
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", port), timeout=SAFETY)
        server.close()
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", watched), timeout=SAFETY)
        # The last refusal is there (a safety time for the first read), then
        # whatever else the socket holds.
        held = []
        while select.select([watch], [], [], 0.1 if held else SAFETY)[0]:
            held.append(watch.recv(65535))
        self.assertEqual([True], [is_refusal(packet, watched) for packet in held])

    def test_refused_from_the_command_until_cleared(self):
        """Every attempt is refused, a connection made before goes on; after
        "clear" the port listens again."""
        echo = Echo()
        self.addCleanup(echo.close)
        port, ctl = start_proxy(self, echo.port)
        before = self.connect(port)
        ctl("fault up refuse-connect")
        for _ in range(2):
            with self.assertRaises(ConnectionRefusedError):
                socket.create_connection(("127.0.0.1", port), timeout=SAFETY)
        wait_for(lambda: self.counts(ctl)["refused"] == 2)
        before.sendall(b"still")
        self.assertEqual(b"still", read_exactly(before, 5))
        self.assertEqual(1, self.counts(ctl)["refusing"])
        ctl("clear")
        again = self.connect(port)
        again.sendall(b"ok")
        self.assertEqual(b"ok", read_exactly(again, 2))
        c = self.counts(ctl)
        self.assertEqual((2, 2, 0), (c["refused"], c["hits"], c["refusing"]))

    def test_every_refused_attempt_is_counted(self):
        """With "once" the port listens again at the first refusal; a client
        trying again at once may be refused a few more times meanwhile: each
        attempt refused is counted, also when read after the next refusal
        began (which only its own attempts end)."""
        echo = Echo()
        self.addCleanup(echo.close)
        port, ctl = start_proxy(self, echo.port)
        refused = 0
        for _ in range(5):
            ctl("fault up refuse-connect once")
            deadline = time.monotonic() + SAFETY
            while True:
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=SAFETY).close()
                    break
                except ConnectionRefusedError:
                    refused += 1
                    self.assertLess(time.monotonic(), deadline)
        wait_for(lambda: self.counts(ctl)["refused"] >= refused)
        self.assertGreaterEqual(refused, 5)
        self.assertEqual((refused, 0), (self.counts(ctl)["refused"], self.counts(ctl)["refusing"]))

    def test_refused_once_after_the_nth_matching_request(self):
        """The port refuses right after the N-th request holding the match (the
        connection that carried it goes on), one attempt, then listens again;
        nothing of the refused connection reaches the counterpart."""
        for name, (framing, pairs, word, _) in FRAMED.items():
            with self.subTest(name):
                (req_a, before_a, rep_a), (req_b, before_b, rep_b) = pairs
                responder = Responder({req: before + reply for req, before, reply in pairs})
                self.addCleanup(responder.close)
                port, ctl = start_proxy(self, responder.port, "--framing", framing, "--flush-ms", "50")
                ctl("fault up refuse-connect 2 match %s once" % word)
                first = self.connect(port)
                for req, answer in ((req_b, before_b + rep_b), (req_a, before_a + rep_a)):
                    first.sendall(req)
                    self.assertEqual(answer, read_exactly(first, len(answer)))
                second = self.connect(port)  # one matching request so far: it still listens
                for req, answer in ((req_b, before_b + rep_b), (req_a, before_a + rep_a)):
                    second.sendall(req)
                    self.assertEqual(answer, read_exactly(second, len(answer)))
                with self.assertRaises(ConnectionRefusedError):
                    socket.create_connection(("127.0.0.1", port), timeout=SAFETY)
                wait_for(lambda: self.counts(ctl)["refusing"] == 0)
                third = self.connect(port)
                third.sendall(req_a)
                self.assertEqual(before_a + rep_a, read_exactly(third, len(before_a) + len(rep_a)))
                c = self.counts(ctl)
                self.assertEqual((1, 1, 3), (c["refused"], c["hits"], c["connections"]))
                self.assertEqual([req_b, req_a, req_b, req_a, req_a], responder.seen)

    def test_bad_refusals_are_refused(self):
        echo = Echo()
        self.addCleanup(echo.close)
        _, ctl = start_proxy(self, echo.port)
        for line in ("fault down refuse-connect", "fault up refuse-connect 2", "fault up refuse-connect match x",
                     "fault up refuse-connect once now"):
            with self.subTest(line=line):
                with self.assertRaises(ControlError):
                    ctl(line)


def plain_well_formed(reply, real):
    """A spoiled plain message: its length kept, its command code no longer the request's."""
    return len(reply) == len(real) and reply[0] == real[0] and reply[1] != real[1]


class PlainTransferTest(unittest.TestCase):
    """After the switch to plain transfer each reply fault still hits one
    whole reply, and "match" finds its request; a new connection starts in
    framing 1 again; a refused switch keeps framing 1."""

    def proxy(self, answers):
        responder = Responder(answers)
        self.addCleanup(responder.close)
        return start_proxy(self, responder.port, "--framing", "oxdrv", "--flush-ms", "50")

    def plain_connection(self, port):
        sock = socket.create_connection(("127.0.0.1", port), timeout=SAFETY)
        self.addCleanup(sock.close)
        sock.sendall(PLAIN_ON)
        self.assertEqual(PLAIN_ON_ANSWER, read_exactly(sock, len(PLAIN_ON_ANSWER)))
        sock.sendall(b"\x06")
        return sock

    def test_reply_faults_after_the_switch(self):
        (req_a, _, rep_a), (req_b, _, rep_b) = PLAIN
        answers = {PLAIN_ON: PLAIN_ON_ANSWER, req_a: rep_a, req_b: rep_b}
        for fault in ("none", "lose-reply once", "spoil-reply once", "cut-reply once", "double-reply once",
                      "delay-reply 30 once", "lose-reply match hex:ff45 once"):
            with self.subTest(fault=fault):
                port, ctl = self.proxy(answers)
                sock = self.plain_connection(port)
                if fault != "none":
                    ctl("fault down " + fault)
                kind = fault.split()[0]
                if "match" in fault:
                    # The matching request's reply goes, the other passes.
                    sock.sendall(req_a + req_b)
                    self.assertEqual(rep_a, read_exactly(sock, len(rep_a)))
                    self.assertFalse(select_readable(sock))
                    sock.sendall(req_b)
                    self.assertEqual(rep_b, read_exactly(sock, len(rep_b)))
                    continue
                sock.sendall(req_a)
                if kind == "lose-reply":
                    self.assertFalse(select_readable(sock))
                elif kind == "cut-reply":
                    got = read_all(sock)
                    self.assertTrue(0 < len(got) < len(rep_a) and rep_a.startswith(got), got)
                    continue
                elif kind == "spoil-reply":
                    got = read_exactly(sock, len(rep_a))
                    self.assertTrue(plain_well_formed(got, rep_a), got)
                elif kind == "double-reply":
                    self.assertEqual(rep_a + rep_a, read_exactly(sock, 2 * len(rep_a)))
                else:
                    self.assertEqual(rep_a, read_exactly(sock, len(rep_a)))
                sock.sendall(req_b)
                self.assertEqual(rep_b, read_exactly(sock, len(rep_b)))
                c = {k: int(v) for k, v in (line.split() for line in ctl("counts"))}
                self.assertEqual((3, 3), (c["requests"], c["replies"]))

    def test_a_new_connection_and_a_refused_switch_keep_framing_1(self):
        req, reply = frame_v1(b"\xfc"), b"\x06" + frame_v1(b"\xfc\x00")
        refused = b"\x06" + frame_v1(b"\xfe\x37")
        for name, answer in (("new connection", PLAIN_ON_ANSWER), ("refused", refused)):
            with self.subTest(name):
                port, ctl = self.proxy({PLAIN_ON: answer, req: reply})
                sock = socket.create_connection(("127.0.0.1", port), timeout=SAFETY)
                self.addCleanup(sock.close)
                sock.sendall(PLAIN_ON)
                self.assertEqual(answer, read_exactly(sock, len(answer)))
                sock.sendall(b"\x06")
                if answer == PLAIN_ON_ANSWER:
                    sock.close()  # plain until the connection ends
                    sock = socket.create_connection(("127.0.0.1", port), timeout=SAFETY)
                    self.addCleanup(sock.close)
                ctl("fault down lose-reply once")
                sock.sendall(req)
                # The register's ACK passes; the framing-1 answer is the one lost.
                self.assertEqual(b"\x06", read_exactly(sock, 1))
                self.assertFalse(select_readable(sock))
                sock.sendall(req)
                self.assertEqual(reply, read_exactly(sock, len(reply)))


class OxdrvjsonEmulatorBehindProxyTest(unittest.TestCase):
    """The oxdrv framing in front of the register emulator, spoken to as the
    driver does over TCP: framing 1, FEh, then plain transfer; a lost and a
    spoiled reply hit the register's answers."""

    def setUp(self):
        if len(sys.argv) < 2 or not os.path.exists(EMULATOR):
            self.skipTest("no emulator given")
        proc, ports = start_counterpart([EMULATOR, "--transport", "tcp", "--port", "0", "--quiet"])
        self.emulator = ControlClient(ports["CONTROL"])
        self.addCleanup(stop_counterpart, proc, self.emulator)
        self.port, self.ctl = start_proxy(self, ports["LISTENING"], "--framing", "oxdrv", "--flush-ms", "50")

    def test_faults_hit_the_plain_exchange(self):
        sock = socket.create_connection(("127.0.0.1", self.port), timeout=SAFETY)
        self.addCleanup(sock.close)
        sock.sendall(b"\x05")
        self.assertEqual(b"\x15", read_exactly(sock, 1))  # NAK: nothing pending
        sock.sendall(PLAIN_ON)
        self.assertEqual(b"\x06", read_exactly(sock, 1))
        answer = read_exactly(sock, 2)
        answer += read_exactly(sock, answer[1] + 1)
        self.assertEqual(b"\xfe\x00", answer[2:4])
        sock.sendall(b"\x06")
        model = b"\x01\xfc"  # the device model: no password, answered in plain transfer
        sock.sendall(model)
        size = read_exactly(sock, 1)
        good = size + read_exactly(sock, size[0])
        self.assertEqual(b"\xfc\x00", good[1:3])
        self.ctl("fault down spoil-reply once")
        sock.sendall(model)
        self.assertTrue(plain_well_formed(read_exactly(sock, len(good)), good))
        self.ctl("fault down lose-reply once")
        sock.sendall(model)
        self.assertFalse(select_readable(sock))
        sock.sendall(model)
        self.assertEqual(good, read_exactly(sock, len(good)))
        c = {k: int(v) for k, v in (line.split() for line in self.ctl("counts"))}
        self.assertEqual((5, 5), (c["requests"], c["replies"]))


class KassatkaBehindProxyTest(unittest.TestCase):
    """The HTTP framing against the Kassatka stand-in: an HTTP 500 instead of
    the receipt's reply (the register still made it), and the spoiled reply of
    the receipt only, picked by "match Complex"."""

    def setUp(self):
        standin = os.path.join(HERE, "..", "kassatka-standin", "standin.py")
        proc, ports = start_counterpart([sys.executable, standin])
        self.standin = ControlClient(ports["CONTROL"])
        self.addCleanup(stop_counterpart, proc, self.standin)
        self.port, self.ctl = start_proxy(self, ports["LISTENING"], "--framing", "http")

    def post(self, conn, name, body):
        body = dict(body, RequestId=str(uuid.uuid4()))
        conn.request("POST", "/fr/api/v2/" + name, json.dumps(body), {"Content-Type": "application/json"})
        reply = conn.getresponse()
        return reply.status, reply.read()

    def test_http_500_and_match(self):
        import http.client
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=SAFETY)
        self.addCleanup(conn.close)
        sale = {"Password": 1, "Lines": [{"Qty": 1000, "Price": 5000, "TaxId": 1, "Description": "Чай"}], "Cash": 5000}
        self.assertEqual(200, self.post(conn, "OpenTurn", {"Password": 1})[0])
        self.ctl("fault down http-500 match Complex once")
        self.assertEqual(200, self.post(conn, "NoOperation", {"Password": 1})[0])
        self.assertEqual(500, self.post(conn, "Complex", sale)[0])
        self.ctl("fault down spoil-reply match Complex")
        self.assertEqual(200, self.post(conn, "NoOperation", {"Password": 1})[0])
        status, data = self.post(conn, "Complex", sale)
        self.assertEqual(200, status)
        with self.assertRaises(ValueError):
            json.loads(data.decode("utf-8"))
        docs = [json.loads(line[4:]) for line in self.standin("documents")[:-1]]
        self.assertEqual(["openShift", "sell", "sell"], [d["type"] for d in docs])
        c = {k: int(v) for k, v in (line.split() for line in self.ctl("counts"))}
        self.assertEqual((5, 5), (c["requests"], c["replies"]))


def select_readable(sock):
    """True when something (or the end) arrives within 100 ms."""
    import select
    return bool(select.select([sock], [], [], 0.1)[0])


def read_until_quiet(sock):
    """What arrives until nothing more comes for 100 ms (at least one chunk)."""
    data = sock.recv(65536)
    while select_readable(sock):
        chunk = sock.recv(65536)
        if not chunk:
            break
        data += chunk
    return data


def read_all(sock):
    data = b""
    while True:
        chunk = sock.recv(65536)
        if not chunk:
            return data
        data += chunk


if __name__ == "__main__":
    # In the namespace it made, the test runs the refused connections' cases alone.
    unittest.main(argv=sys.argv[:1] + (["RefusedConnectionsInside"] if os.environ.get(INSIDE) == "1" else []))
