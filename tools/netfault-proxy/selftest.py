#!/usr/bin/env python3
"""Self-test of the fault proxy: an echo server of its own on 127.0.0.1 behind
the proxy, each fault in each direction, the byte counts, "once", "clear" on a
stalled connection and "drop". Standard library only; no wait longer than
100 ms; time-outs are safety nets only."""

import os
import socket
import sys
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
from linecontrol import ControlClient, ControlError, stop_counterpart  # noqa: E402
from procs import start_counterpart  # noqa: E402

SAFETY = 10.0


class Echo:
    """Echoes every byte back; remembers how many bytes came in."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.received = 0
        self.lock = threading.Lock()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                sock, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(sock,), daemon=True).start()

    def _serve(self, sock):
        with sock:
            while True:
                try:
                    data = sock.recv(65536)
                except OSError:
                    return
                if not data:
                    return
                with self.lock:
                    self.received += len(data)
                try:
                    sock.sendall(data)
                except OSError:
                    return

    def close(self):
        self.listener.close()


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


class ProxyTest(unittest.TestCase):
    def setUp(self):
        self.echo = Echo()
        self.addCleanup(self.echo.close)
        proc, ports = start_counterpart([sys.executable, os.path.join(HERE, "proxy.py"),
                                         "--target-port", str(self.echo.port)])
        self.ctl = ControlClient(ports["CONTROL"])
        self.addCleanup(stop_counterpart, proc, self.ctl)
        self.port = ports["LISTENING"]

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

    def test_bad_commands_are_refused(self):
        for line in ("fault sideways stall 1", "fault up stall", "fault up melt 3", "fault up drip 5 once", "nothing"):
            with self.subTest(line=line):
                with self.assertRaises(ControlError):
                    self.ctl(line)


if __name__ == "__main__":
    unittest.main()
