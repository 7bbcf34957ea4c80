#!/usr/bin/env python3
"""A TCP proxy on 127.0.0.1 that puts a bad network between a program and its
counterpart: it forwards every connection it accepts to --target-port on
127.0.0.1 and, on a control command, applies one fault to each direction ("up":
from the client to the target, "down": from the target to the client).

Control lines (see tools/standin-common/linecontrol.py), each answered "OK":
  fault up|down stall N [once]   after N more bytes pass no more (keep the connection)
  fault up|down drip MS          pass one byte every MS milliseconds
  fault up|down reset N [once]   after N more bytes reset the connection (RST both ways)
  fault up|down close N [once]   after N more bytes close the connection (FIN both ways)
  fault up|down blackhole        read and throw away, pass nothing
  fault up|down delay MS         hold every chunk MS milliseconds
  fault up|down none             pass everything again
  clear                          no fault either way; stalled connections go on
  counts                         "up N", "down N" (bytes passed), "connections N" (accepted), "open N"
  drop                           resets every open connection
  quit                           stops
N counts the bytes of that direction from the command on, over all connections.
A fault with "once" is cleared after it fired. Standard library only."""

import argparse
import os
import socket
import struct
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
from linecontrol import ControlError, LineControlServer  # noqa: E402
from wire import add_common_arguments, announce, stop_on_signals  # noqa: E402

HOST = "127.0.0.1"
DIRECTIONS = ("up", "down")
KINDS = {"stall": "N", "drip": "MS", "reset": "N", "close": "N", "blackhole": None, "delay": "MS", "none": None}


class Fault:
    def __init__(self, kind="none", value=0, once=False):
        self.kind, self.value, self.once = kind, value, once
        self.left = value  # bytes still to pass before stall/reset/close


class Link:
    """One accepted connection and its connection to the target."""

    def __init__(self, client, target):
        self.client, self.target = client, target
        self.ended = False

    def end(self, reset):
        if self.ended:
            return
        self.ended = True
        for s in (self.client, self.target):
            try:
                if reset:
                    # Linger 0: the last close sends RST; shutting the reading
                    # side wakes the pump blocked in recv so that it lets go.
                    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    s.shutdown(socket.SHUT_RD)
                else:
                    s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            try:
                s.close()
            except OSError:
                pass


class Proxy:
    def __init__(self, args):
        self.args = args
        self.cond = threading.Condition()
        self.faults = {d: Fault() for d in DIRECTIONS}
        self.passed = {d: 0 for d in DIRECTIONS}
        self.accepted = 0
        self.links = []
        self.done = threading.Event()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((HOST, args.port))
        self.listener.listen(32)
        self.port = self.listener.getsockname()[1]
        self.control = LineControlServer(args.control_port, self.dispatch, self.stop)

    # -- serving

    def serve(self):
        threading.Thread(target=self._accept_loop, daemon=True).start()
        self.control.start()
        announce(["CONTROL %d" % self.control.port], self.port, self.args.port_file)
        self.done.wait()

    def _accept_loop(self):
        self.listener.settimeout(0.05)
        while not self.done.is_set():
            try:
                client, _ = self.listener.accept()
            except (socket.timeout, OSError):
                continue
            threading.Thread(target=self._open, args=(client,), daemon=True).start()

    def _open(self, client):
        try:
            target = socket.create_connection((HOST, self.args.target_port), timeout=5.0)
            target.settimeout(None)
        except OSError:
            client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            client.close()
            return
        for s in (client, target):
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        link = Link(client, target)
        with self.cond:
            self.accepted += 1
            self.links.append(link)
        threading.Thread(target=self._pump, args=(link, "up", client, target), daemon=True).start()
        self._pump(link, "down", target, client)

    def _pump(self, link, direction, src, dst):
        try:
            while not link.ended:
                self._wait_unstalled(link, direction)
                if link.ended:
                    break
                data = src.recv(65536)
                if not data:
                    if link.ended:
                        break
                    # The peer closed its side: pass the FIN on.
                    try:
                        dst.shutdown(socket.SHUT_WR)
                    except OSError:
                        pass
                    break
                if not self._forward(link, direction, data, dst):
                    break
        except OSError:
            pass
        finally:
            with self.cond:
                other_done = getattr(link, "half_done", False)
                link.half_done = True
            if other_done or link.ended:
                link.end(reset=False)
                with self.cond:
                    if link in self.links:
                        self.links.remove(link)

    def _wait_unstalled(self, link, direction):
        with self.cond:
            while not link.ended and not self.done.is_set():
                f = self.faults[direction]
                if f.kind != "stall" or f.left > 0:
                    return
                self.cond.wait(0.05)

    def _forward(self, link, direction, data, dst):
        """Passes data on under the direction's fault; False when the link ended."""
        while data:
            with self.cond:
                f = self.faults[direction]
                kind = f.kind
                if kind in ("stall", "reset", "close"):
                    if f.left <= 0:
                        if kind == "stall":
                            piece = b""
                        else:
                            if f.once:
                                self.faults[direction] = Fault()
                            self.cond.notify_all()
                            link.end(reset=(kind == "reset"))
                            return False
                    else:
                        piece = data[:f.left]
                        f.left -= len(piece)
                elif kind == "drip":
                    piece = data[:1]
                elif kind == "blackhole":
                    return True
                else:
                    piece = data
            if not piece:
                # Stalled in the middle of a chunk: hold the rest until released.
                self._wait_unstalled(link, direction)
                if link.ended:
                    return False
                continue
            if kind == "delay":
                time.sleep(f.value / 1000.0)
            # Counted before it goes, so that whoever has received it sees it counted.
            with self.cond:
                self.passed[direction] += len(piece)
            try:
                dst.sendall(piece)
            except OSError:
                with self.cond:
                    self.passed[direction] -= len(piece)
                raise
            data = data[len(piece):]
            if kind == "drip":
                time.sleep(f.value / 1000.0)
        return True

    def stop(self):
        self.done.set()
        self.control.shutdown()
        with self.cond:
            links = list(self.links)
            self.cond.notify_all()
        for link in links:
            link.end(reset=False)

    # -- control

    def dispatch(self, command, args, line):
        with self.cond:
            if command == "fault":
                if len(args) < 2 or args[0] not in DIRECTIONS or args[1] not in KINDS:
                    raise ControlError("usage: fault up|down %s [value] [once]" % "|".join(KINDS))
                direction, kind, rest = args[0], args[1], args[2:]
                value, once = 0, False
                if KINDS[kind]:
                    if not rest or not rest[0].isdigit():
                        raise ControlError("%s needs %s" % (kind, KINDS[kind]))
                    value = int(rest[0])
                    rest = rest[1:]
                if rest == ["once"] and kind in ("stall", "reset", "close"):
                    once = True
                elif rest:
                    raise ControlError("unexpected: %s" % " ".join(rest))
                self.faults[direction] = Fault(kind, value, once)
                self.cond.notify_all()
                return []
            if command == "clear":
                self.faults = {d: Fault() for d in DIRECTIONS}
                self.cond.notify_all()
                return []
            if command == "counts":
                return ["up %d" % self.passed["up"], "down %d" % self.passed["down"],
                        "connections %d" % self.accepted, "open %d" % len(self.links)]
            if command == "drop":
                links = list(self.links)
                self.cond.notify_all()
            elif command == "quit":
                return []
            else:
                raise ControlError("unknown command: %s" % command)
        for link in links:
            link.end(reset=True)
        return ["dropped %d" % len(links)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    add_common_arguments(parser)
    parser.add_argument("--target-port", type=int, required=True, help="the counterpart's port on 127.0.0.1")
    args = parser.parse_args()
    try:
        proxy = Proxy(args)
    except (OSError, OverflowError, ValueError) as e:
        sys.stderr.write("cannot start: %s\n" % e)
        sys.exit(2)
    stop_on_signals(proxy.stop)
    proxy.serve()


if __name__ == "__main__":
    main()
