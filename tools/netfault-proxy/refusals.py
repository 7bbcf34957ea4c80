"""Connection attempts a port on 127.0.0.1 refused, seen on the loopback device.

A port that does not listen refuses a connection in the kernel, which answers
the client's SYN with a reset of sequence number 0; no program sees the
attempt. A packet socket on the loopback device sees that reset (a reset that
ends a connection carries the connection's own sequence number). It needs
CAP_NET_RAW, which a network namespace of the test's own gives (unshare -rn).
Each reset carries the time the kernel sent it, so that a refusal read late
is still told apart from those of a later moment. Standard library only."""

import ctypes
import select
import socket
import struct
import threading

ETH_P_IP = 0x0800
PACKET_HOST = 0  # a packet coming in (on loopback each one is also seen going out)
IPPROTO_TCP = 6
RST = 0x04
LOOPBACK = socket.inet_aton("127.0.0.1")
SO_ATTACH_FILTER = getattr(socket, "SO_ATTACH_FILTER", 26)
SO_RCVBUFFORCE = getattr(socket, "SO_RCVBUFFORCE", 33)
SO_TIMESTAMPNS = getattr(socket, "SO_TIMESTAMPNS", 35)  # the kernel's time of a packet, realtime clock
STAMP = struct.Struct("@qq")  # struct timespec
QUEUED = 8 << 20  # bytes of packets the socket may hold unread


def is_refusal(packet, port):
    """Whether an IPv4 packet is a reset of sequence number 0 from 127.0.0.1:port."""
    if len(packet) < 20 or packet[0] >> 4 != 4 or packet[9] != IPPROTO_TCP or packet[12:16] != LOOPBACK:
        return False
    at = (packet[0] & 0x0F) * 4
    if len(packet) < at + 14:
        return False
    sport, seq = struct.unpack_from("!HxxI", packet, at)
    return sport == port and seq == 0 and bool(packet[at + 13] & RST)


def refusals_filter(port):
    """A classic BPF program keeping what is_refusal() keeps, coming in, so
    that the socket holds those resets alone, not the loopback's traffic."""
    drop = 16  # the index of the last instruction (a jump's offset counts from the next one)
    program = [
        (0x20, 0, 0, 0xFFFFF000 + 4),  # ld  packet type (SKF_AD_PKTTYPE)
        (0x15, 0, drop - 2, PACKET_HOST),
        (0x30, 0, 0, 9),  # ldb protocol
        (0x15, 0, drop - 4, IPPROTO_TCP),
        (0x20, 0, 0, 12),  # ld  source address
        (0x15, 0, drop - 6, 0x7F000001),
        (0x28, 0, 0, 6),  # ldh fragment offset
        (0x45, drop - 8, 0, 0x1FFF),
        (0xB1, 0, 0, 0),  # ldx header length
        (0x48, 0, 0, 0),  # ldh source port
        (0x15, 0, drop - 11, port),
        (0x40, 0, 0, 4),  # ld  sequence number
        (0x15, 0, drop - 13, 0),
        (0x50, 0, 0, 13),  # ldb flags
        (0x45, 0, drop - 15, RST),
        (0x06, 0, 0, 0xFFFF),  # keep
        (0x06, 0, 0, 0),  # drop
    ]
    return b"".join(struct.pack("HBBI", *instruction) for instruction in program)


def open_socket(port=None):
    """A packet socket on the loopback device (IPv4), with port keeping only
    the refusals of that port; OSError when the process may not watch it."""
    sock = socket.socket(socket.AF_PACKET, socket.SOCK_DGRAM, socket.htons(ETH_P_IP))
    try:
        if port is not None:
            code = ctypes.create_string_buffer(refusals_filter(port))
            sock.setsockopt(socket.SOL_SOCKET, SO_ATTACH_FILTER,
                            struct.pack("HL", len(code.raw) // 8, ctypes.addressof(code)))
            try:
                sock.setsockopt(socket.SOL_SOCKET, SO_RCVBUFFORCE, QUEUED)  # past the system's limit
            except OSError:
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, QUEUED)
            sock.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
        sock.bind(("lo", ETH_P_IP))
    except OSError:
        sock.close()
        raise
    return sock


def stamp_of(ancillary):
    """The kernel's time of a packet (ns, as time.time_ns()), 0 without one."""
    for level, kind, data in ancillary:
        if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS and len(data) >= STAMP.size:
            seconds, nanoseconds = STAMP.unpack_from(data)
            return seconds * 1_000_000_000 + nanoseconds
    return 0


class RefusalWatch:
    """Calls refused(stamp) for every connection attempt 127.0.0.1:port
    refuses (stamp: when, in ns as time.time_ns()), on a thread of its own,
    until stop()."""

    def __init__(self, port, refused):
        self.port, self.refused = port, refused
        self.stopped = threading.Event()
        self.sock = open_socket(port)
        threading.Thread(target=self._watch, daemon=True).start()

    def stop(self):
        self.stopped.set()

    def _watch(self):
        try:
            while not self.stopped.is_set():
                if not select.select([self.sock], [], [], 0.05)[0]:
                    continue
                packet, ancillary, _, address = self.sock.recvmsg(65535, socket.CMSG_SPACE(STAMP.size))
                # Also what came before the filter and the binding took.
                if address[0] == "lo" and address[2] == PACKET_HOST and is_refusal(packet, self.port):
                    self.refused(stamp_of(ancillary))
        except OSError:
            pass
        finally:
            self.sock.close()
