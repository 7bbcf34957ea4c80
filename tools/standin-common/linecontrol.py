"""The line control interface shared by the test counterparts of the driver
library (the register emulator speaks the same): a TCP listener on the loopback
address; each line a client sends is one command; the answer is zero or more
lines and a last line "OK" or "ERR <text>". Also a small client for tests.
Standard library only."""

import socket
import socketserver
import threading


class ControlError(Exception):
    """A command the counterpart refuses; its text goes back after "ERR"."""


class _Handler(socketserver.StreamRequestHandler):
    def handle(self):
        for raw in self.rfile:
            line = raw.decode("utf-8", "replace").strip()
            if not line:
                continue
            words = line.split()
            try:
                reply = self.server.dispatch(words[0], words[1:], line) or []
                out = "".join(r + "\n" for r in reply) + "OK\n"
            except ControlError as e:
                out = "ERR %s\n" % e
            except Exception as e:  # a bad command never stops the counterpart
                out = "ERR %s: %s\n" % (type(e).__name__, e)
            self.wfile.write(out.encode("utf-8"))
            self.wfile.flush()
            if words[0] == "quit":
                threading.Thread(target=self.server.on_quit, daemon=True).start()
                return


class LineControlServer(socketserver.ThreadingTCPServer):
    """Serves control lines; dispatch(command, args, line) returns the reply lines
    or raises ControlError. "quit" answers OK and then calls on_quit."""

    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, dispatch, on_quit):
        self.dispatch, self.on_quit = dispatch, on_quit
        super().__init__(("127.0.0.1", port), _Handler)

    @property
    def port(self):
        return self.server_address[1]

    def start(self):
        threading.Thread(target=self.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True).start()
        return self


class ControlClient:
    """Sends control lines and returns the reply lines; raises ControlError on ERR."""

    def __init__(self, port, timeout=10.0):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.buf = b""

    def __call__(self, line):
        self.sock.sendall(line.encode("utf-8") + b"\n")
        lines = []
        while True:
            while b"\n" not in self.buf:
                chunk = self.sock.recv(65536)
                if not chunk:
                    raise ConnectionError("control connection closed")
                self.buf += chunk
            one, self.buf = self.buf.split(b"\n", 1)
            text = one.decode("utf-8")
            if text == "OK":
                return lines
            if text.startswith("ERR"):
                raise ControlError(text[4:])
            lines.append(text)

    def close(self):
        self.sock.close()


def stop_counterpart(proc, control, safety=10.0):
    """Asks a counterpart started by a test to quit through its control client,
    waits for it (kills it after safety seconds) and closes its pipes."""
    try:
        control("quit")
    except (OSError, ControlError):
        pass
    control.close()
    try:
        proc.wait(safety)
    except Exception:
        proc.kill()
        proc.wait()
    for pipe in (proc.stdin, proc.stdout, proc.stderr):
        if pipe:
            pipe.close()
