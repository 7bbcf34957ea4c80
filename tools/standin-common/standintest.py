"""Pieces of the stand-ins' self-tests: a stand-in (or the register emulator)
started for one test and stopped when it ends, a test case frame that keeps
the stand-in's port, its control client and the test's connections, and the
client socket those connections share. Standard library only."""

import json
import select
import socket

from linecontrol import ControlClient, stop_counterpart
from procs import start_counterpart

SAFETY = 10.0


def start_standin(testcase, command):
    """Starts the stand-in command for one test, stopped through its control
    port when the test ends; returns its ports by word and its control client."""
    proc, ports = start_counterpart(command)
    control = ControlClient(ports["CONTROL"])
    testcase.addCleanup(stop_counterpart, proc, control)
    return ports, control


def start_emulator(testcase, emulator):
    """Starts the register emulator for one test, ended when the test ends;
    returns its ports by word."""
    proc, ports = start_counterpart([emulator], last="CONTROL")

    def stop():
        proc.terminate()
        proc.wait(SAFETY)
        for pipe in (proc.stdout, proc.stderr):
            pipe.close()
    testcase.addCleanup(stop)
    return ports


# The fiscal documents of the day the register counterparts' self-tests make
# (type, total, shift, receipt): in shift 1 a sale, a return, a sale and a
# return correction and a purchase of 50.00 each, 7.00 cash in and 3.00 out,
# its close; in shift 2 one sale.
A_DAY_OF_DOCUMENTS = [("openShift", 0, 1, 0), ("sell", 5000, 1, 1), ("sellReturn", 5000, 1, 2),
                      ("sellCorrection", 5000, 1, 3), ("sellReturnCorrection", 5000, 1, 4),
                      ("other", 5000, 1, 5), ("cashIn", 700, 1, 0), ("cashOut", 300, 1, 0),
                      ("closeShift", 0, 1, 0), ("openShift", 0, 2, 0), ("sell", 5000, 2, 1)]


def read_documents(testcase, control):
    """The fiscal documents a register counterpart lists ("documents"), as
    dicts, checking the form of the lines, the count line and that the
    numbers rise."""
    lines = control("documents")
    testcase.assertEqual("COUNT %d" % (len(lines) - 1), lines[-1])
    testcase.assertTrue(all(line.startswith("DOC {") for line in lines[:-1]), lines)
    documents = [json.loads(line[4:]) for line in lines[:-1]]
    numbers = [d["number"] for d in documents]
    testcase.assertEqual(sorted(set(numbers)), numbers, "numbers that do not rise")
    return documents


def emulator_documents(testcase, control_port):
    """The fiscal documents of the register emulator (tools/rvk10-emulator)
    behind a stand-in, read on its control port: the one answer of many lines
    there ends with "OK"."""
    def lines(command):
        with socket.create_connection(("127.0.0.1", control_port), timeout=SAFETY) as sock:
            sock.sendall(command.encode() + b"\n")
            data = b""
            while not (data.endswith(b"\nOK\n") or data == b"OK\n" or data.startswith(b"ERR")):
                chunk = sock.recv(65536)
                if not chunk:
                    break
                data += chunk
        return data.decode("utf-8").splitlines()[:-1]
    return read_documents(testcase, lines)


def day_of(documents):
    """(type, total, shift, receipt) of each document, to compare with A_DAY_OF_DOCUMENTS."""
    return [(d["type"], d["total"], d["shift"], d["receipt"]) for d in documents]


class StandinCase:
    """Mixin of a unittest.TestCase whose setUp calls start(command): then
    self.port is the stand-in's port, self.ctl its control client, and
    client() opens a CLIENT connection to it, closed (when still in
    self.clients) before the stand-in stops."""

    CLIENT = None
    RECORDS = "requests"

    def start(self, command):
        ports, self.ctl = start_standin(self, command)
        self.port = ports["LISTENING"]
        self.clients = []
        self.addCleanup(self._close_clients)
        return ports

    def _close_clients(self):
        for c in self.clients:
            c.close()

    def client(self):
        c = self.CLIENT(self.port)
        self.clients.append(c)
        return c

    def records(self):
        return [json.loads(line) for line in self.ctl(self.RECORDS)]


class SocketClient:
    """One connection of a test to a stand-in on the loopback address."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=SAFETY)

    def read_exact(self, n):
        """n bytes, or fewer when the connection ends first."""
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                break
            data += chunk
        return data

    def silent(self):
        """True when nothing arrives within 100 ms (used only where a switch drops the answer)."""
        return not select.select([self.sock], [], [], 0.1)[0]

    def at_end(self):
        try:
            return self.sock.recv(1) == b""
        except OSError:
            return True

    def close(self):
        self.sock.close()
