#!/usr/bin/env python3
"""Network printer emulator for tests: an ESC/POS receipt printer or a ZPL label
printer on 127.0.0.1.

It records every byte of every connection (one connection = one job), decodes
the stream as it arrives, answers real-time status requests (ESC/POS DLE EOT,
GS r, GS I; ZPL ~HS, ~HI) and on command refuses connections, stalls (accepts
and stops reading) or drops a connection after N bytes. See README.md.

    python3 printer_emulator.py --kind escpos [--port 0] [--record-dir DIR] ...

Standard output: "LISTENING <port>", then "CONTROL <port>" (the control
interface, a line protocol with one JSON answer line per command), then one
line per job event ("JOB <id> OPEN", "JOB <id> END <bytes> <how>").
"""

import argparse
import hashlib
import json
import os
import signal
import socket
import socketserver
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import escpos  # noqa: E402
import zpl  # noqa: E402

HOST = "127.0.0.1"
DEFAULT_WAIT_MS = 5000
STATUS_FLAGS = ("paper-out", "paper-near-end", "cover-open", "drawer-open", "offline", "error")


class Fault:
    """What happens to the next connections: "stall" (stop reading) or "drop"
    (close, or reset) once `after` bytes were read; `count` connections, or all."""

    def __init__(self, kind, after, count=None, reset=False):
        self.kind = kind
        self.after = after
        self.count = count
        self.reset = reset

    def as_dict(self):
        return {"kind": self.kind, "after": self.after, "count": self.count, "reset": self.reset}


class Job:
    def __init__(self, job_id, peer, fault, decoder):
        self.id = job_id
        self.peer = peer
        self.fault = fault
        self.data = bytearray()
        self.answers = bytearray()
        self.end = None           # how it ended, None while open
        self.stalled = False
        self.released = False
        self.closing = False
        self.file = None
        self.decoder = decoder
        self.commands = []
        self.conn = None

    def info(self):
        return {"id": self.id, "peer_port": self.peer[1], "bytes": len(self.data), "open": self.end is None,
                "end": self.end, "stalled": self.stalled, "fault": self.fault.as_dict() if self.fault else None,
                "answers": self.answers.hex(), "file": self.file, "commands": len(self.commands)}


class Printer:
    def __init__(self, options):
        self.options = options
        self.kind = options.kind
        self.cond = threading.Condition()
        self.jobs = {}
        self.next_id = 1
        self.accepted = 0
        self.refusing = False
        self.refuse_timer = None
        self.stopping = False
        self.answers = not options.no_answers
        self.flags = set(options.status or [])
        self.fault = None
        if options.stall_after is not None:
            self.fault = Fault("stall", options.stall_after, options.fault_count)
        elif options.drop_after is not None:
            self.fault = Fault("drop", options.drop_after, options.fault_count, options.drop_reset)
        self.record_dir = options.record_dir
        if self.record_dir:
            os.makedirs(self.record_dir, exist_ok=True)
        self.listener = self._bind(options.port)
        if options.rcvbuf:
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, options.rcvbuf)
        self.port = self.listener.getsockname()[1]
        if options.refuse:
            self.refusing = True
        else:
            self.listener.listen(64)

    @staticmethod
    def _bind(port):
        """The printer socket, bound by port number: a socket bound to port 0
        gives its port up when it stops listening, one bound by number keeps it
        (and the kernel hands it to no other socket) while the printer refuses."""
        def attempt(number):
            sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                sock.bind((HOST, number))
                return sock
            except OSError:
                sock.close()
                raise
        if port:
            return attempt(port)
        last = None
        for _ in range(50):
            probe = attempt(0)
            number = probe.getsockname()[1]
            probe.close()
            try:
                return attempt(number)
            except OSError as e:   # taken meanwhile: another one
                last = e
        raise last

    # events

    def event(self, text):
        if not self.options.quiet:
            sys.stdout.write(text + "\n")
            sys.stdout.flush()

    # accepting

    def accept_loop(self):
        while True:
            with self.cond:
                while self.refusing and not self.stopping:
                    self.cond.wait()
                if self.stopping:
                    return
            try:
                conn, peer = self.listener.accept()
            except OSError:
                with self.cond:
                    if self.stopping:
                        return
                    if not self.refusing:   # not a refusal: a real error, go on after a short wait
                        self.cond.wait(0.05)
                continue
            with self.cond:
                job_id = self.next_id
                self.next_id += 1
                self.accepted += 1
                fault = self.fault
                if fault is not None and fault.count is not None:
                    fault.count -= 1
                    if fault.count <= 0:
                        self.fault = None
                decoder = escpos.EscPosDecoder() if self.kind == "escpos" else zpl.ZplDecoder()
                job = Job(job_id, peer, fault, decoder)
                job.conn = conn
                if self.record_dir:
                    job.file = os.path.join(self.record_dir, f"job-{job_id:04d}.bin")
                    open(job.file, "wb").close()
                self.jobs[job_id] = job
                self.cond.notify_all()
            self.event(f"JOB {job_id} OPEN")
            threading.Thread(target=self.serve, args=(job,), daemon=True).start()

    def refuse(self, ms=None):
        with self.cond:
            if self.refuse_timer is not None:
                self.refuse_timer.cancel()
                self.refuse_timer = None
            if not self.refusing:
                self.refusing = True
                try:
                    self.listener.shutdown(socket.SHUT_RD)   # stops listening, keeps the port
                except OSError:
                    pass
            if ms is not None:
                self.refuse_timer = threading.Timer(ms / 1000.0, self.resume)
                self.refuse_timer.daemon = True
                self.refuse_timer.start()

    def resume(self):
        with self.cond:
            if self.refuse_timer is not None:
                self.refuse_timer.cancel()
                self.refuse_timer = None
            if self.refusing and not self.stopping:
                self.listener.listen(64)
                self.refusing = False
                self.cond.notify_all()

    # one connection

    def serve(self, job):
        conn = job.conn
        how = "peer"
        try:
            while True:
                fault = job.fault
                limit = 65536
                if fault is not None and not job.released:
                    if len(job.data) >= fault.after:
                        if fault.kind == "drop":
                            how = "reset" if fault.reset else "dropped"
                            break
                        with self.cond:
                            job.stalled = True
                            self.cond.notify_all()
                            while not job.released and not job.closing:
                                self.cond.wait()
                            job.stalled = False
                            if job.closing:
                                how = "closed"
                                break
                        continue
                    limit = min(limit, fault.after - len(job.data))
                data = conn.recv(limit)
                if not data:
                    how = "closed" if job.closing else "peer"
                    break
                self.take(job, data)
        except ConnectionResetError:
            how = "closed" if job.closing else "peer-reset"
        except OSError:
            how = "closed"
        if how == "reset" or (how == "closed" and job.closing == "reset"):
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
        try:
            conn.close()
        except OSError:
            pass
        with self.cond:
            job.commands += job.decoder.finish()
            info = job.info()
        info.update(open=False, end=how)
        if self.record_dir:  # the record is complete before waiters learn of the end
            with open(os.path.join(self.record_dir, "jobs.jsonl"), "a", encoding="utf-8") as f:
                f.write(json.dumps(info) + "\n")
        with self.cond:
            job.end = how
            job.conn = None
            self.cond.notify_all()
        self.event(f"JOB {job.id} END {len(job.data)} {how}")

    def take(self, job, data):
        commands = job.decoder.feed(data)
        replies = b"".join(self.reply(c) for c in commands) if self.answers else b""
        if job.file:
            with open(job.file, "ab") as f:
                f.write(data)
        with self.cond:
            job.data += data
            job.commands += commands
            job.answers += replies
            self.cond.notify_all()
        if replies:
            try:
                job.conn.sendall(replies)
            except OSError:
                pass

    # real-time answers

    def reply(self, cmd):
        f = self.flags
        name = cmd["cmd"]
        if name == "status-request":
            n = cmd["n"]
            if n == 1:
                return bytes([0x12 | (0x04 if "drawer-open" in f else 0) | (0x08 if "offline" in f else 0)])
            if n == 2:
                return bytes([0x12 | (0x04 if "cover-open" in f else 0) | (0x20 if "paper-out" in f else 0)
                              | (0x40 if "error" in f else 0)])
            if n == 3:
                return bytes([0x12 | (0x40 if "error" in f else 0)])
            if n == 4:
                return bytes([0x12 | (0x0C if "paper-near-end" in f else 0) | (0x60 if "paper-out" in f else 0)])
            return b""
        if name == "status-transmit":
            n = cmd["n"]
            if n in (1, 49):
                return bytes([(0x03 if "paper-near-end" in f else 0) | (0x0C if "paper-out" in f else 0)])
            if n in (2, 50):
                return bytes([0x01 if "drawer-open" in f else 0])
            return b""
        if name == "printer-id":
            n = cmd["n"]
            fixed = {1: 0x20, 49: 0x20, 2: 0x02, 50: 0x02, 3: 0x10, 51: 0x10}
            if n in fixed:
                return bytes([fixed[n]])
            texts = {65: "1.00", 66: "EMULATOR", 67: "ESCPOS-EMULATOR", 68: "00000001"}
            if n in texts:
                return b"_" + texts[n].encode("ascii") + b"\x00"
            return b""
        if name == "~HS":
            paper = "1" if "paper-out" in f else "0"
            pause = "1" if "offline" in f else "0"
            head = "1" if "cover-open" in f else "0"
            return (f"\x02030,{paper},{pause},1245,000,0,0,0,000,0,0,0\x03\r\n"
                    f"\x02000,0,{head},0,0,2,4,0,00000000,1,000\x03\r\n"
                    "\x021234,0\x03\r\n").encode("ascii")
        if name == "~HI":
            return b"\x02ZPL-EMULATOR,V1.0.0,8,8192KB\x03\r\n"
        return b""

    # control

    def wait_for(self, predicate, timeout_ms):
        deadline = time.monotonic() + (timeout_ms if timeout_ms is not None else DEFAULT_WAIT_MS) / 1000.0
        with self.cond:
            while not predicate():
                left = deadline - time.monotonic()
                if left <= 0 or self.stopping:
                    return False
                self.cond.wait(left)
            return True

    def close_all(self, reset=False):
        with self.cond:
            jobs = [j for j in self.jobs.values() if j.end is None]
            for job in jobs:
                job.closing = "reset" if reset else True
            self.cond.notify_all()
        for job in jobs:
            conn = job.conn
            if conn is not None:
                try:
                    conn.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def stop(self):
        with self.cond:
            self.stopping = True
            self.cond.notify_all()
        self.close_all()
        try:
            self.listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.listener.close()

    def status(self):
        with self.cond:
            return {"ok": True, "kind": self.kind, "port": self.port, "refusing": self.refusing,
                    "fault": self.fault.as_dict() if self.fault else None, "accepted": self.accepted,
                    "jobs": len(self.jobs), "open": sum(1 for j in self.jobs.values() if j.end is None),
                    "ended": sum(1 for j in self.jobs.values() if j.end is not None),
                    "flags": sorted(self.flags), "answers": self.answers}

    def job(self, text_id):
        job = self.jobs.get(int(text_id))
        if job is None:
            raise ValueError(f"no job {text_id}")
        return job

    def decoded(self, job, form):
        with self.cond:
            commands = list(job.commands)
            if job.end is None:
                commands += _pending(job.decoder)
        line = escpos.command_line if self.kind == "escpos" else zpl.command_line
        answer = {"ok": True, "id": job.id, "open": job.end is None}
        if form == "lines":
            answer["lines"] = [line(c) for c in commands]
        else:
            answer["commands"] = commands
        if self.kind == "zpl":
            answer["labels"] = zpl.labels(commands)
        return answer

    def command(self, line):
        words = line.split()
        if not words:
            return {"ok": False, "error": "empty command"}
        verb, args = words[0].lower(), words[1:]

        def num(i, default=None):
            return int(args[i]) if len(args) > i else default

        if verb == "status":
            return self.status()
        if verb == "jobs":
            with self.cond:
                return {"ok": True, "jobs": [j.info() for j in self.jobs.values()]}
        if verb == "job":
            job = self.job(args[0])
            with self.cond:
                info = job.info()
                info["hex"] = job.data.hex()
                info["sha256"] = hashlib.sha256(job.data).hexdigest()
            return {"ok": True, **info}
        if verb == "decode":
            return self.decoded(self.job(args[0]), args[1] if len(args) > 1 else "json")
        if verb == "wait-jobs":
            n = num(0, 1)
            done = self.wait_for(lambda: sum(1 for j in self.jobs.values() if j.end is not None) >= n, num(1))
            return self._waited(done, "ended")
        if verb == "wait-accepted":
            n = num(0, 1)
            return self._waited(self.wait_for(lambda: self.accepted >= n, num(1)), "accepted")
        if verb == "wait-bytes":
            job, n = self.job(args[0]), num(1, 1)
            done = self.wait_for(lambda: len(job.data) >= n or job.end is not None, num(2))
            return {"ok": done and len(job.data) >= n, "bytes": len(job.data), "open": job.end is None,
                    **({} if done else {"error": "timeout"})}
        if verb == "wait-stalled":
            job = self.job(args[0])
            done = self.wait_for(lambda: job.stalled or job.end is not None, num(1))
            return {"ok": done and job.stalled, "bytes": len(job.data), **({} if done else {"error": "timeout"})}
        if verb == "refuse":
            self.refuse(num(0))
            return self.status()
        if verb == "wait-listening":
            return {**self.status(), "ok": self.wait_for(lambda: not self.refusing, num(0))}
        if verb == "resume":
            self.resume()
            return self.status()
        if verb in ("stall", "drop"):
            after = num(0, 0)
            count = None
            reset = False
            for word in args[1:]:
                if word == "reset" and verb == "drop":
                    reset = True
                else:
                    count = int(word)
            with self.cond:
                self.fault = Fault(verb, after, count, reset)
            return self.status()
        if verb == "normal":
            with self.cond:
                self.fault = None
            return self.status()
        if verb == "release":
            with self.cond:
                for job in self.jobs.values():
                    job.released = True
                self.cond.notify_all()
            return self.status()
        if verb == "close-all":
            self.close_all(reset=bool(args and args[0] == "reset"))
            return self.status()
        if verb == "set-status":
            flags = set()
            for word in args:
                if word == "ok":
                    continue
                if word not in STATUS_FLAGS:
                    raise ValueError(f"unknown status flag {word}")
                flags.add(word)
            with self.cond:
                self.flags = flags
            return self.status()
        if verb == "answers":
            with self.cond:
                self.answers = bool(args) and args[0] == "on"
            return self.status()
        if verb == "rcvbuf":
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, num(0))
            return self.status()
        if verb == "clear":
            with self.cond:
                for job_id in [k for k, j in self.jobs.items() if j.end is not None]:
                    del self.jobs[job_id]
            return self.status()
        if verb == "shutdown":
            threading.Thread(target=self.stop, daemon=True).start()
            return {"ok": True}
        return {"ok": False, "error": f"unknown command {verb}"}

    def _waited(self, done, key):
        with self.cond:
            counts = {"accepted": self.accepted,
                      "ended": sum(1 for j in self.jobs.values() if j.end is not None)}
        return {"ok": done, **counts, **({} if done else {"error": "timeout"})}


def _pending(decoder):
    """What an open job's decoder holds back (a text run, an unfinished command), without finishing it."""
    import copy
    return copy.deepcopy(decoder).finish()


class ControlHandler(socketserver.StreamRequestHandler):
    def handle(self):
        printer = self.server.printer
        for raw in self.rfile:
            line = raw.decode("utf-8", errors="replace").strip()
            if not line:
                continue
            try:
                answer = printer.command(line)
            except (ValueError, IndexError) as e:
                answer = {"ok": False, "error": str(e) or "bad arguments"}
            self.wfile.write((json.dumps(answer, ensure_ascii=False) + "\n").encode("utf-8"))
            self.wfile.flush()
            if line.split()[0].lower() == "shutdown":
                threading.Thread(target=self.server.shutdown, daemon=True).start()
                return


class ControlServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def write_atomic(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write(text)
    os.replace(tmp, path)


def parse_args(argv):
    p = argparse.ArgumentParser(description="ESC/POS and ZPL network printer emulator (127.0.0.1 only)")
    p.add_argument("--kind", choices=("escpos", "zpl"), default="escpos", help="printer language (default escpos)")
    p.add_argument("--port", type=int, default=0, help="printer TCP port; 0 picks a free one (default)")
    p.add_argument("--port-file", help="write the printer port here once bound")
    p.add_argument("--control-port", type=int, default=0, help="control TCP port; 0 picks a free one")
    p.add_argument("--control-port-file", help="write the control port here once listening")
    p.add_argument("--record-dir", help="write job-NNNN.bin per connection and jobs.jsonl here")
    p.add_argument("--refuse", action="store_true", help="start refusing connections (port bound, not listening)")
    p.add_argument("--stall-after", type=int, metavar="N", help="stop reading a connection after N bytes (0: at once)")
    p.add_argument("--drop-after", type=int, metavar="N", help="close a connection after reading N bytes")
    p.add_argument("--drop-reset", action="store_true", help="drop with a TCP reset instead of a close")
    p.add_argument("--fault-count", type=int, metavar="C", help="apply the stall/drop to the next C connections only")
    p.add_argument("--rcvbuf", type=int, metavar="BYTES", help="receive buffer size of accepted connections")
    p.add_argument("--status", action="append", choices=STATUS_FLAGS,
                   help="status flag reported to status requests (repeatable)")
    p.add_argument("--no-answers", action="store_true", help="never answer status requests")
    p.add_argument("--quiet", action="store_true", help="no job event lines on standard output")
    options = p.parse_args(argv)
    if options.stall_after is not None and options.drop_after is not None:
        p.error("--stall-after and --drop-after exclude each other")
    return options


def main(argv=None):
    options = parse_args(argv)
    try:
        printer = Printer(options)
        control = ControlServer((HOST, options.control_port), ControlHandler)
    except OSError as e:
        sys.stderr.write(f"printer-emulator: cannot listen: {e}\n")
        return 2
    control.printer = printer
    if options.port_file:
        write_atomic(options.port_file, f"{printer.port}\n")
    if options.control_port_file:
        write_atomic(options.control_port_file, f"{control.server_address[1]}\n")

    def on_signal(signum, frame):
        threading.Thread(target=control.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    sys.stdout.write(f"LISTENING {printer.port}\nCONTROL {control.server_address[1]}\n")
    sys.stdout.flush()
    threading.Thread(target=printer.accept_loop, daemon=True).start()
    try:
        control.serve_forever(poll_interval=0.05)
    finally:
        printer.stop()
        control.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
