"""The host side of the older protocol 2.x link for the emulator's self-test:
frames (FEh start, 7-bit length, FDh escapes, CRC-8), the queue packets (add,
ack, req, abort) and packed decimals. Standard library only."""

import socket
import time

START, ESCAPE = 0xFE, 0xFD
ADD, ACK, REQ, ABORT = 0xC1, 0xC2, 0xC3, 0xC4


def crc8(data):
    crc = 0xFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = ((crc << 1) ^ 0x31) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
    return crc


def frame(transport_id, payload, bad_crc=False):
    body = bytes([transport_id]) + payload
    body += bytes([crc8(body) ^ (1 if bad_crc else 0)])
    out = bytearray([START, len(payload) & 0x7F, len(payload) >> 7])
    for b in body:
        if b == ESCAPE:
            out += b"\xFD\xED"
        elif b == START:
            out += b"\xFD\xEE"
        else:
            out.append(b)
    return bytes(out)


def bcd(value, size):
    digits = "%0*d" % (size * 2, value)
    if len(digits) != size * 2:
        raise ValueError("%d does not fit %d bytes" % (value, size))
    return bytes.fromhex(digits)


def from_bcd(data):
    return int(data.hex()) if data else 0


def password(text):
    """The access password as it travels: the last four digits, packed, high byte first."""
    return bcd(int(text or "0") % 10000, 2)


class Host2x:
    """A host on one TCP link: transport ids and task ids 0 ... 220, 0, ..."""

    def __init__(self, write, read, access_password=""):
        """write(bytes); read(timeout) -> bytes (empty when nothing came in time)."""
        self.write = write
        self.read = read
        self.buf = bytearray()
        self.transport_id = 220
        self.task_id = 220
        self.password = password(access_password)
        self.closers = []

    @classmethod
    def tcp(cls, port, access_password=""):
        sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

        def read(timeout):
            sock.settimeout(timeout)
            try:
                data = sock.recv(4096)
            except socket.timeout:
                return b""
            if not data:
                raise ConnectionError("closed")
            return data
        host = cls(sock.sendall, read, access_password)
        host.closers.append(sock.close)
        return host

    def _next(self, counter):
        value = getattr(self, counter) + 1
        value = 0 if value > 220 else value
        setattr(self, counter, value)
        return value

    def send(self, payload, bad_crc=False):
        tid = self._next("transport_id")
        self.write(frame(tid, payload, bad_crc))
        return tid

    def _byte(self, deadline):
        while not self.buf:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no frame")
            self.buf += self.read(left)
        return self.buf.pop(0)

    def receive(self, timeout=10.0):
        """The next frame: (transport id, payload, CRC good)."""
        deadline = time.monotonic() + timeout
        while self._byte(deadline) != START:
            pass
        lo, hi = self._byte(deadline), self._byte(deadline)
        length = (lo & 0x7F) | hi << 7
        body = bytearray()
        while len(body) < length + 2:
            b = self._byte(deadline)
            if b == ESCAPE and body:
                b = {0xED: ESCAPE, 0xEE: START}[self._byte(deadline)]
            body.append(b)
        return body[0], bytes(body[1:-1]), crc8(body[:-1]) == body[-1]

    def exchange(self, payload, timeout=10.0):
        """Sends a packet and returns the payload of the frame answering it."""
        tid = self.send(payload)
        while True:
            got, data, ok = self.receive(timeout)
            if got == tid:
                return data, ok

    def add(self, command, flags=0x01, task=None):
        task = self._next("task_id") if task is None else task
        answer, _ = self.exchange(bytes([ADD, flags, task]) + self.password + command)
        return task, answer

    def query(self, command):
        """Runs a command as the driver does (add, result, ack): the register's answer."""
        task, answer = self.add(command)
        if answer[0] != 0xA3:
            raise AssertionError("add answered %s" % answer.hex())
        self.exchange(bytes([ACK, task]))
        return answer[1:]

    def ok(self, command):
        """A command that must succeed: its data after 55h 00h."""
        answer = self.query(command)
        if answer[:2] != b"\x55\x00":
            raise AssertionError("%s answered %s" % (command.hex(), answer.hex()))
        return answer[2:]

    def register(self, number, p1=0, p2=0):
        return self.ok(bytes([0x91, number, p1, p2]))

    def mode(self):
        return self.query(b"\x45")[1]

    def set_mode(self, mode, user_password=0):
        self.ok(b"\x48")
        if mode:
            self.ok(bytes([0x56, mode]) + bcd(user_password, 4))

    def wait_report(self, waiting, limit=50):
        """Mode queries while the mode byte is `waiting`: the mode byte it ends in and how many were made."""
        for polls in range(1, limit + 1):
            byte = self.mode()
            if byte != waiting:
                return byte, polls
        raise AssertionError("still printing after %d mode queries" % limit)

    def close(self):
        for close in self.closers:
            close()
