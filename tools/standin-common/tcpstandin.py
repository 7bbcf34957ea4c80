"""The frame of the stand-ins that serve their own protocol on a plain TCP
listener at the loopback address: the listener and its accept loop with the
connection limit (and the refusals a test orders), the numbered record of what
came in, the queue of fault switches, the control commands every such stand-in
answers alike, and the stop. A stand-in derives from TcpStandin, serves one
connection in serve_connection(sock, number) and adds its own control commands
in command(); add_limit_arguments() gives it the switches of the listener's
limits. Standard library only."""

import json
import socket
import struct
import threading
import time

from linecontrol import ControlError, LineControlServer
from wire import announce

LISTEN_HOST = "127.0.0.1"


def drip(send, data, ms):
    """Sends data one byte at a time, ms milliseconds apart; stops early (and
    returns False) when send returns False."""
    for i in range(len(data)):
        if send(data[i:i + 1]) is False:
            return False
        time.sleep(ms / 1000.0)
    return True


def add_limit_arguments(parser, read_help, idle_ms):
    """The time-outs and limits of the listener: --read-timeout-ms (read_help),
    --idle-timeout-ms (default idle_ms), --max-connections, --max-records."""
    parser.add_argument("--read-timeout-ms", type=int, default=5000, help=read_help)
    parser.add_argument("--idle-timeout-ms", type=int, default=idle_ms, help="a silent connection is closed after this")
    parser.add_argument("--max-connections", type=int, default=8)
    parser.add_argument("--max-records", type=int, default=10000)


class TcpStandin:
    # The control command that lists the record ("requests SEQ").
    RECORDS_COMMAND = "requests"
    # Whether that listing escapes non-ASCII characters.
    RECORDS_ASCII = False
    # Refused connections (over the limit or ordered by "refuse N") are reset
    # and recorded as {"conn": N, REFUSED_KEY: "refused"}; without a key they
    # are only closed, and then COUNT_REFUSED tells whether they take a number.
    REFUSED_KEY = None
    COUNT_REFUSED = True
    # Optional control commands: "refuse", "drop-connections", "release" and
    # "fault" (with "faults clear"), the latter over FAULTS with FAULT_DEFAULTS.
    CONTROL = ()
    FAULTS = ()
    FAULT_DEFAULTS = {}
    # Whether stop() also shuts the open connections down.
    STOP_CLOSES_CONNECTIONS = True

    def __init__(self, args, refuse_first=0):
        self.args = args
        self.lock = threading.Lock()
        self.records = []
        self.seq = 0
        self.faults = []
        self.refuse_left = refuse_first
        self.connections = []
        self.count = 0
        self.released = threading.Event()
        self.done = threading.Event()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((LISTEN_HOST, args.port))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.control = LineControlServer(args.control_port, self.dispatch, self.stop)

    # -- serving

    def serve(self, lines=()):
        """Accepts and answers control lines until stopped; lines are announced
        after the "CONTROL <port>" line."""
        threading.Thread(target=self._accept_loop, daemon=True).start()
        self.control.start()
        announce(["CONTROL %d" % self.control.port] + list(lines), self.port, self.args.port_file)
        self.done.wait()

    def _accept_loop(self):
        self.listener.settimeout(0.05)
        while not self.done.is_set():
            try:
                sock, _ = self.listener.accept()
            except (socket.timeout, OSError):
                continue
            self._admit(sock)

    def _admit(self, sock):
        with self.lock:
            if self.COUNT_REFUSED:
                self.count += 1
            number = self.count
            refuse = self.refuse_left > 0 or len(self.connections) >= self.args.max_connections
            if self.refuse_left > 0:
                self.refuse_left -= 1
            if not refuse:
                if not self.COUNT_REFUSED:
                    self.count += 1
                    number = self.count
                conn = self.open_connection(sock, number)
                self.connections.append(conn)
        if refuse:
            if self.REFUSED_KEY is None:
                sock.close()
                return
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            sock.close()
            self.record({"conn": number, self.REFUSED_KEY: "refused"})
            return
        threading.Thread(target=self.run_connection, args=(conn, number), daemon=True).start()

    def open_connection(self, sock, number):
        """What stands in the list of connections for sock (called under the lock)."""
        return sock

    def run_connection(self, conn, number):
        try:
            self.serve_connection(conn, number)
        finally:
            self.forget(conn)
            try:
                conn.close()
            except OSError:
                pass

    def serve_connection(self, sock, number):
        raise NotImplementedError

    def forget(self, conn):
        with self.lock:
            if conn in self.connections:
                self.connections.remove(conn)

    def shut(self, conn):
        """Ends one open connection (both directions)."""
        try:
            conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def drop_connections(self):
        with self.lock:
            conns = list(self.connections)
        for c in conns:
            self.shut(c)
        return len(conns)

    def record(self, entry):
        """Numbers entry and adds it to the record (once: a recorded entry keeps its place)."""
        with self.lock:
            if "seq" not in entry:
                self.seq += 1
                entry["seq"] = self.seq
                self.records.append(entry)
                del self.records[:-self.args.max_records]

    def take_fault(self):
        with self.lock:
            return self.faults.pop(0) if self.faults else None

    def stop(self):
        self.released.set()
        self.done.set()
        self.control.shutdown()
        if self.STOP_CLOSES_CONNECTIONS:
            self.drop_connections()

    # -- control

    def dispatch(self, command, args, line):
        if command in ("ping", "quit"):
            return []
        if command == self.RECORDS_COMMAND:
            since = int(args[0]) if args else 0
            with self.lock:
                return [json.dumps(m, ensure_ascii=self.RECORDS_ASCII) for m in self.records if m["seq"] > since]
        if command == "clear":
            with self.lock:
                self.records.clear()
            return []
        if command in self.CONTROL or (command == "faults" and "fault" in self.CONTROL):
            reply = self._common_command(command, args)
            if reply is not None:
                return reply
        return self.command(command, args, line)

    def _common_command(self, command, args):
        if command == "refuse" and len(args) == 1:
            with self.lock:
                self.refuse_left = int(args[0])
            return []
        if command == "drop-connections":
            return ["%d" % self.drop_connections()]
        if command == "release":
            self.released.set()
            self.released = threading.Event()
            return []
        if command == "fault":
            if not args or args[0] not in self.FAULTS:
                raise ControlError("fault " + "|".join(self.FAULTS) + " [N]")
            value = int(args[1]) if len(args) > 1 else self.FAULT_DEFAULTS.get(args[0], 0)
            with self.lock:
                self.faults.append((args[0], value))
            return []
        if command == "faults" and args == ["clear"]:
            with self.lock:
                self.faults.clear()
            return []
        return None

    def command(self, command, args, line):
        """The stand-in's own control commands; reply lines or ControlError."""
        raise ControlError("unknown command " + command)
