#!/usr/bin/env python3
"""Mitsu register emulator: a local counterpart of a Mitsu fiscal register for
the tests and benchmarks of the terminal's Mitsu driver. It answers the
register's text commands over TCP on 127.0.0.1 (no framing; long commands come
in pieces that end with ETB) and over a pseudo terminal (serial frames: STX,
16-bit little-endian length, payload, ETX, XOR check byte), in Windows-1251.
Standard library only. See README.md.

    python3 emulator.py [--port 0] [--pty] [--control-port 0]
"""

import argparse
import json
import os
import select
import socket
import sys
import termios
import threading
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
import commands  # noqa: E402
from fiscaldocuments import Rebooted, listing  # noqa: E402
from linecontrol import ControlError, LineControlServer  # noqa: E402
from register import E_UNKNOWN, Register  # noqa: E402
from registercontrol import register_command  # noqa: E402
from wire import add_beyond_device_argument, add_common_arguments, announce, run  # noqa: E402

STX, ETX, ETB = 0x02, 0x03, 0x17
MAX_COMMAND = 64 * 1024
MAX_SERIAL_PAYLOAD = 2040
ENCODING = "cp1251"
FAULTS = ("silence", "garbage", "truncated", "close", "close-after", "error", "flood", "read-late")
# What the flood fault sends instead of an answer: more than any real answer,
# in bytes that make neither a frame nor the end of an element.
FLOOD = b"#" * (96 * 1024)


def frame(payload):
    """One serial frame around payload."""
    body = bytes([STX]) + len(payload).to_bytes(2, "little") + payload + bytes([ETX])
    check = 0
    for b in body:
        check ^= b
    return body + bytes([check])


class Emulator:
    def __init__(self, args):
        self.args = args
        self.register = Register(args.beyond_device_last_document)
        self.faults = []        # [mode, element or None, remaining, code]
        self.log = []           # the commands received, as text
        self.late = 0           # commands read late, not yet done
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", args.port))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.pty_master = self.pty_path = None
        if args.pty:
            self.pty_master, slave = os.openpty()
            tty.setraw(slave)
            attrs = termios.tcgetattr(slave)
            attrs[3] &= ~termios.ECHO
            termios.tcsetattr(slave, termios.TCSANOW, attrs)
            self.pty_path = os.ttyname(slave)
            self.pty_slave = slave  # kept open so the master never sees a hang-up between clients
        self.control = LineControlServer(args.control_port, self.dispatch, self.stop)
        self.wake_r, self.wake_w = os.pipe()
        self.stopping = False
        self.clients = {}       # socket -> bytearray of the command being received
        self.serial = bytearray()
        self.clients_lock = threading.Lock()

    # -- the loop

    def serve(self):
        self.control.start()
        lines = ["CONTROL %d" % self.control.port]
        if self.pty_path:
            lines.append("PTY %s" % self.pty_path)
        announce(lines, self.port, self.args.port_file)
        clients, serial = self.clients, self.serial
        while not self.stopping:
            with self.clients_lock:
                watch = [self.listener, self.wake_r, *clients]
            if self.pty_master is not None:
                watch.append(self.pty_master)
            ready, _, _ = select.select(watch, [], [], 1.0)
            for r in ready:
                if r is self.listener:
                    conn, _ = self.listener.accept()
                    with self.clients_lock:
                        clients[conn] = bytearray()
                elif r == self.wake_r:
                    os.read(self.wake_r, 64)
                elif r == self.pty_master:
                    try:
                        serial += os.read(self.pty_master, 4096)
                    except OSError:
                        continue
                    self._serial(serial)
                elif r in clients:
                    try:
                        data = r.recv(65536)
                    except OSError:
                        data = b""
                    if not data or not self._tcp(r, clients[r] + data):
                        with self.clients_lock:
                            clients.pop(r, None)
                        r.close()
        for c in clients:
            c.close()
        self.listener.close()

    def _drop_connections(self):
        """A restart: every TCP connection is shut (the loop then closes it), and
        a serial frame half received is forgotten."""
        with self.clients_lock:
            for c in self.clients:
                try:
                    c.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
            self.serial.clear()

    def stop(self):
        self.stopping = True
        os.write(self.wake_w, b"x")
        self.control.shutdown()

    # -- transports

    def _tcp(self, conn, buf):
        """Answers the command in buf once it is whole (buf is kept as the
        connection's command being received); False closes the connection."""
        with self.clients_lock:
            if conn not in self.clients:
                return False
            self.clients[conn] = buf
        if buf and buf[-1] == ETB:
            return len(buf) <= MAX_COMMAND
        text_bytes = bytes(b for b in buf if b != ETB)
        try:
            element = commands.parse(text_bytes.decode(ENCODING))
        except commands.Incomplete:
            if len(buf) > MAX_COMMAND:
                buf.clear()
                return self._send_tcp(conn, commands.error(98).encode(ENCODING))
            return True
        except (commands.Malformed, UnicodeDecodeError):
            element = None
        buf.clear()
        late = self._read_late(element)
        if late:
            # A register busy elsewhere reads the command late: it is done
            # then, and answered on the connection if the client still holds it.
            threading.Timer(late / 1000.0, self._late_tcp, (conn, text_bytes, element)).start()
            return True
        answer, action = self._answer(text_bytes.decode(ENCODING, "replace"), element)
        if action in ("close", "close-after", "reboot"):
            return False
        if answer is None:
            return True
        return self._send_tcp(conn, answer)

    @staticmethod
    def _hits(f, element):
        """Whether fault f picks this command: every command, the commands of
        an element (its name), or those whose attribute has a value (NAME=VALUE,
        e.g. CHECK=CLOSE for the command that makes a receipt)."""
        if f[1] is None:
            return True
        if element is None:
            return False
        name, _, value = f[1].partition("=")
        if value:
            return element.attr(name, "").upper() == value
        return element.name == name

    def _read_late(self, element):
        """The milliseconds a read-late fault holds this command, or 0."""
        with self.register.lock:
            for f in self.faults:
                if f[0] == "read-late" and self._hits(f, element):
                    f[2] -= 1
                    if f[2] <= 0:
                        self.faults.remove(f)
                    self.late += 1
                    return f[3]
        return 0

    def _done_late(self):
        with self.register.lock:
            self.late -= 1

    def _late_tcp(self, conn, text_bytes, element):
        if self.stopping:
            return
        answer, action = self._answer(text_bytes.decode(ENCODING, "replace"), element)
        self._done_late()
        if answer is not None and action not in ("close", "close-after", "reboot"):
            self._send_tcp(conn, answer)

    def _send_tcp(self, conn, data):
        try:
            conn.sendall(data)
            return True
        except OSError:
            return False

    def _serial(self, buf):
        """Answers every whole frame in buf; drops noise before a start byte."""
        while buf:
            if buf[0] != STX:
                del buf[0]
                continue
            if len(buf) < 3:
                return
            length = int.from_bytes(buf[1:3], "little")
            if length > MAX_SERIAL_PAYLOAD:
                del buf[0]
                continue
            if len(buf) < length + 5:
                return
            body, check = bytes(buf[: length + 4]), buf[length + 4]
            del buf[: length + 5]
            expected = 0
            for b in body:
                expected ^= b
            if body[-1] != ETX or check != expected:
                self._write_serial(frame(commands.error(E_UNKNOWN).encode(ENCODING)))
                continue
            text = body[3:-1].decode(ENCODING, "replace")
            try:
                element = commands.parse(text)
            except (commands.Incomplete, commands.Malformed):
                element = None
            late = self._read_late(element)
            if late:
                threading.Timer(late / 1000.0, self._late_serial, (text, element)).start()
                continue
            answer, action = self._answer(text, element)
            if action == "reboot":
                return
            if answer is not None and action not in ("close", "close-after"):
                self._write_serial(answer if action in ("garbage", "truncated", "flood") else frame(answer))

    def _late_serial(self, text, element):
        if self.stopping:
            return
        answer, action = self._answer(text, element)
        self._done_late()
        if answer is not None and action not in ("close", "close-after", "reboot"):
            self._write_serial(answer if action in ("garbage", "truncated", "flood") else frame(answer))

    def _write_serial(self, data):
        try:
            while data:
                data = data[os.write(self.pty_master, data):]
        except OSError:
            pass

    # -- answers

    def _answer(self, text, element):
        """(answer bytes or None, fault action or None) for one received command."""
        with self.register.lock:
            self.log.append(text)
            fault = self._take_fault(element)
            mode = fault[0] if fault else None
            if mode in ("silence", "close"):
                return None, mode
            if mode == "error":
                return commands.error(fault[3]).encode(ENCODING), None
            if element is None:
                answer = commands.error(E_UNKNOWN)
            else:
                try:
                    answer = self.register.execute(element)
                except Rebooted:
                    # The register restarts in the middle of the command: no answer.
                    self.register.reboot()
                    self._drop_connections()
                    return None, "reboot"
        data = answer.encode(ENCODING, "replace")
        if mode == "garbage":
            return b"\xff\xfe#garbage#\x00", mode
        if mode == "flood":
            return FLOOD, mode
        if mode == "truncated":
            return data[: max(1, len(data) // 2)], mode
        return data, mode

    def _take_fault(self, element):
        for f in self.faults:
            if f[0] != "read-late" and self._hits(f, element):
                f[2] -= 1
                if f[2] <= 0:
                    self.faults.remove(f)
                return f
        return None

    # -- control

    def dispatch(self, command, args, line):
        r = self.register
        if command in ("ping", "quit"):
            return []
        with r.lock:
            listings = {"receipts": r.receipts, "prints": r.documents, "reports": r.reports, "marks": r.marks}
            if command in listings:
                return [json.dumps(x, ensure_ascii=False) for x in listings[command]]
            if command == "documents":
                return listing(r.fiscal_documents)
            if command == "reboot":
                r.reboot()
                self._drop_connections()
                return []
            if command == "commands":
                since = int(args[0]) if args else 0
                return self.log[since:]
            if command == "state":
                return [json.dumps({
                    "shift_open": r.shift_open, "shift_number": r.shift_number, "shift_expired": r.shift_expired,
                    "document_number": r.document_number, "cash": r.cash, "open_document": r.doc["kind"] if r.doc else None,
                    "drawer_opened": r.drawer_opened, "printed": r.printed, "clock": r.now().isoformat(),
                    "timezone": r.timezone, "unsent": r.unsent,
                    "late": self.late + sum(1 for f in self.faults if f[0] == "read-late")})]
            if command == "fault":
                return self._fault(args)
            if command == "faults-clear":
                self.faults.clear()
                r.reboot_fault.clear()
                return []
            switches = {"paper-out": "paper_out", "cover-open": "cover_open"}
            if command in switches:
                if not args or args[0] not in ("on", "off"):
                    raise ControlError("usage: %s on|off" % command)
                setattr(r, switches[command], args[0] == "on")
                return []
            shared = register_command(r, command, args, code=str.lower)
            if shared is not None:
                return shared
            if command == "clear":
                self.log.clear()
                return []
        raise ControlError("unknown command %s" % command)

    def _fault(self, args):
        """fault MODE [ELEMENT|NAME=VALUE|*] [COUNT] [CODE]: the next COUNT commands (of ELEMENT,
        or with that attribute value);
        CODE is the milliseconds of read-late (default 5000);
        fault reboot before-close|after-close [once]: the register restarts at
        the command that makes the next receipt (CLOSE; PAY of a correction)."""
        if args and args[0] == "reboot":
            self.register.reboot_fault.arm(args[1:])
            return []
        if not args or args[0] not in FAULTS:
            raise ControlError("usage: fault %s [ELEMENT|*] [COUNT] [CODE]" % "|".join(FAULTS))
        element = args[1].upper() if len(args) > 1 and args[1] != "*" else None
        count = int(args[2]) if len(args) > 2 else 1
        code = int(args[3]) if len(args) > 3 else (5000 if args[0] == "read-late" else 504)
        if count < 1:
            raise ControlError("COUNT must be at least 1")
        self.faults.append([args[0], element, count, code])
        return []


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    add_common_arguments(p)
    p.add_argument("--pty", action="store_true", help="also serve a pseudo terminal (its path: the PTY line)")
    add_beyond_device_argument(p)
    run(Emulator, p.parse_args())


if __name__ == "__main__":
    main()
