#!/usr/bin/env python3
"""Soak of the fiscal service under faults: the headless fiscal helper
(src/vl4Core/vl4Lib/tests/fiscal/helper) sells bursts of receipts on each
register family's counterpart (the scripted register, the rvk10 emulator,
the oxdrvjson emulator, the Kassatka stand-in, the Mitsu emulator), each
through the fault proxy (tools/netfault-proxy), while a fault injector,
seeded, picks a fault for each case: a kill -9 at a random point of a burst
or of a repetition, a full disk (a small tmpfs of the run's own mount
namespace), a lost, spoiled, cut, doubled or delayed reply of the receipt's
close, the register restarting before or after it closes the receipt, the
receipt's request reaching the register late (within the time the terminal
waits for such a request, or past it), two terminals on one register, the
register's port refusing the next receipt's connection.

After each case the helper is started again until recovery ends, the
receipts without a fiscal record are sold again (as a cook would), and the
counterpart's documents are counted against the store: every document the
register made belongs to one receipt, which has its fiscal record (equal to
the document: number, sign, total) or is flagged for a check; none twice,
none lost. Counts are printed per fault kind and in all; the exit code is 1
when a document was made twice, lost or mismatched.

All network on 127.0.0.1: the script re-executes itself in a new user,
network and mount namespace (unshare -rnm) unless it already runs in one it
made. Standard library only."""

import argparse
import collections
import json
import os
import queue
import random
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(TOOLS, "standin-common"))
from linecontrol import ControlClient, ControlError, stop_counterpart  # noqa: E402
from procs import start_counterpart  # noqa: E402

INSIDE = "VL_FISCAL_SOAK_NAMESPACE"
SAFETY = 180.0       # seconds a helper run may take before the case counts as hung
SALES = 6            # receipts in a burst
BASE_TOTAL = 85000   # receipt k costs BASE_TOTAL + k kopecks (--distinct-totals)
RECOVERIES = 3       # recovery runs while tasks stay in flight

REPLY_KINDS = ("lose-reply", "spoil-reply", "cut-reply", "double-reply", "delay-reply")
# A receipt's request that reaches the register only after the driver gave up
# on it: held in the network (the proxy), or read late by a register busy
# printing (the counterpart; Kassatka and Mitsu). The "past-wait" ones come
# after the service stopped waiting for such a request and asked the register
# (the driver's time-out and the family's late wait, IDevice::lateRequestMs);
# shared-past-wait with a second terminal selling on the register meanwhile.
PAST_WAIT_KINDS = ("hold-past-wait", "read-past-wait", "shared-past-wait")
LATE_KINDS = ("hold-request", "read-late") + PAST_WAIT_KINDS
READ_LATE_KINDS = ("read-late", "read-past-wait")
# Two terminals on one register.
SHARED_KINDS = ("shared-register", "shared-past-wait")
KINDS = ("kill-burst", "kill-repeat", "full-disk") + REPLY_KINDS + (
    "reboot-before-close", "reboot-after-close", "server-drop", "hold-request", "read-late",
    "shared-register") + PAST_WAIT_KINDS + ("connect-refused",)
# How much longer than the driver's time-out a late request is held (ms).
LATE_BY_MS = (500, 2000, 5000)
# How much longer than the driver's time-out and the family's late wait a
# request late past the wait is held (ms).
PAST_WAIT_BY_MS = (1000, 3000, 6000)
# The Kassatka and Mitsu drivers' time-out here (their settings): small, so
# that a late request's case stays short.
SHORT_TIMEOUT_MS = 3000

# Each family: how its counterpart starts, the proxy's framing, what the
# request that closes a receipt holds, the settings of its driver (the
# proxy's port given), how its faults are cleared and how it refuses the
# next receipt (for a repetition to have a failed sale to repeat).
# "timeout_ms": the driver's time-out of a receipt's request; "late_ms": how
# long after that the service still waits before it asks the register (the
# device's lateRequestMs; none where the link answers in order); "sale_end":
# what the last request of a sale holds, where every sale takes connections
# of its own (connect-refused refuses the next sale's first connection after
# it; Orbek's driver keeps one connection for its whole run).
FAMILIES = {
    "mock": None,  # the scripted register of the helper: its fiscal memory is a file
    "orbek": {
        "start": lambda a: [a.rvk10_emulator, "--tcp", "0"], "last": "CONTROL", "framing": "orbek50",
        "close": "hex:6232", "clear": "clear", "refuse": "error fiscal 6232 3432",
        "timeout_ms": 45000,  # the driver library's wait for a receipt's close
        "settings": lambda port, register: {"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": port},
    },
    # The Orbek register through the remote driver server (the stand-in serves
    # the rvk10 emulator through the driver library); the server drops the
    # connection while it runs the receipt.
    "orbek-rpc": {
        "start": lambda a: [a.rvk10_emulator, "--tcp", "0"], "last": "CONTROL", "framing": "raw",
        "close": None, "clear": "clear", "refuse": "error fiscal 6232 3432", "type": "orbek",
        "server": lambda a, port: [sys.executable, os.path.join(TOOLS, "rpc-standin", "standin.py"), "--port", "0",
                                   "--library", a.rvk10_library, "--device-settings",
                                   json.dumps({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": port})],
        "settings": lambda port, register: {"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": register,
                                            "RemoteServerAddr": "127.0.0.1:%d" % port,
                                            "RemoteServerConnectionTimeout": 3000},
    },
    "rr_electro": {
        "start": lambda a: [a.oxdrvjson_emulator, "--transport", "tcp", "--port", "0"], "last": "LISTENING",
        "framing": "oxdrv", "close": "hex:ff45", "clear": "clear-faults", "refuse": "fault error code=FF45 err=50",
        "timeout_ms": 30000,  # the connection's time-out the driver gives the library
        "sale_end": "hex:ff45",  # one connection for each task
        "settings": lambda port, register: {"Port": "TCP/IP", "IPAddress": "127.0.0.1", "IPPort": str(port),
                                  "OperatorPassword": "30"},
    },
    "kassatka": {
        "start": lambda a: [sys.executable, os.path.join(TOOLS, "kassatka-standin", "standin.py")],
        "last": "LISTENING", "framing": "http", "close": "Complex", "clear": "faults-clear",
        "refuse": "fault error Complex 1", "timeout_ms": SHORT_TIMEOUT_MS,
        "late_ms": 2 * SHORT_TIMEOUT_MS,  # twice its time-out
        "read-late": "fault read-late Complex 1 %d",
        "sale_end": "Complex",  # one connection for each request; a sale is one
        "settings": lambda port, register: {"address": "http://127.0.0.1:%d/" % port, "timeout_ms": SHORT_TIMEOUT_MS},
    },
    "mitsu": {
        "start": lambda a: [sys.executable, os.path.join(TOOLS, "mitsu-emulator", "emulator.py")],
        "last": "LISTENING", "framing": "mitsu", "close": "CLOSE", "clear": "faults-clear",
        "refuse": "fault error CHECK=CLOSE 1 504", "timeout_ms": SHORT_TIMEOUT_MS,
        "read-late": "fault read-late CHECK=CLOSE 1 %d",
        "sale_end": "<PRINT/>",  # one connection for each command; a sale ends printing its receipt
        "settings": lambda port, register: {"interface": "tcp/ip", "ip": "127.0.0.1", "ip_port": str(port), "time_zone": 3,
                                  "answer_timeout_ms": SHORT_TIMEOUT_MS},
    },
}
COUNTS = ("faults", "documents", "fiscalised", "flagged", "resold", "twice", "lost", "mismatched", "unsent",
          "unresolved", "hung", "seconds")


def reexec_in_namespace():
    """Runs this script again in a user, network and mount namespace of its own."""
    if os.environ.get(INSIDE) == "1":
        return
    env = dict(os.environ, **{INSIDE: "1"})
    command = ["unshare", "-rnm", "bash", "-c", 'ip link set lo up && exec "$@"', "soak", sys.executable,
               os.path.abspath(__file__)] + sys.argv[1:]
    sys.exit(subprocess.call(command, env=env))


class Helper:
    """One run of the fiscal helper: its output lines as they come."""

    def __init__(self, binary, args, cwd, log):
        # In the run's folder: what the drivers write beside them (their logs) goes with it.
        # Its own log (standard error) goes to the case's folder, kept with the store.
        with open(log, "ab") as out:
            out.write(("== %s\n" % " ".join(args[-3:])).encode())
            out.flush()
            self.proc = subprocess.Popen([binary] + args, stdout=subprocess.PIPE, stderr=out, cwd=cwd)
        self.lines = queue.Queue()
        self.said = []
        self.ended = False  # all its output read
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.decode("utf-8", "replace").strip())
        self.lines.put(None)

    def until(self, word, safety=SAFETY):
        """Reads lines until one starts with word (True) or the program ends (False)."""
        deadline = time.monotonic() + safety
        while not self.ended:
            try:
                line = self.lines.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                return None  # hung
            if line is None:
                self.ended = True
                break
            self.said.append(line)
            if line.startswith(word):
                return True
        return False

    def resold(self):
        """The receipts a resell run (that ended) sold again."""
        self.until("\0")  # what it said to its end
        return sum(1 for line in self.said if line.startswith("RESOLD ") and line.endswith(" ok"))

    def finish(self, safety=SAFETY):
        """Waits for the end; False when it had to be killed."""
        try:
            self.proc.wait(timeout=safety)
            return True
        except subprocess.TimeoutExpired:
            self.kill()
            return False

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()


class Family:
    """A family's counterpart behind the fault proxy, for every case of the run."""

    def __init__(self, name, args):
        self.name, self.spec, self.args = name, FAMILIES[name], args
        self.proc = self.ctl = self.proxy = self.proxy_ctl = None
        if self.spec is None:
            return
        self.proc, ports = start_counterpart(self.spec["start"](args), last=self.spec["last"])
        self.ctl = ControlClient(ports["CONTROL"])
        target = self.register_port = ports["LISTENING"]
        self.server = self.server_ctl = None
        self.burst_ms = 2000  # until a burst of the run tells
        if "server" in self.spec:
            self.server, sports = start_counterpart(self.spec["server"](args, target))
            self.server_ctl = ControlClient(sports["CONTROL"])
            target = sports["LISTENING"]
        self.proxy, pports = start_counterpart([sys.executable, os.path.join(TOOLS, "netfault-proxy", "proxy.py"),
                                                "--target-port", str(target), "--framing", self.spec["framing"]])
        self.proxy_ctl = ControlClient(pports["CONTROL"])
        self.port = pports["LISTENING"]

    def stop(self):
        if self.proxy is not None:
            stop_counterpart(self.proxy, self.proxy_ctl)
        if getattr(self, "server", None) is not None:
            stop_counterpart(self.server, self.server_ctl)
        if self.proc is not None:
            try:
                self.ctl("shutdown" if self.name == "orbek" else "quit")
            except (ControlError, OSError):
                pass
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()

    def register_args(self, direct=False):
        """The helper's register: through the proxy, or (direct) on the register's own port."""
        if self.spec is None:
            return []
        port = self.register_port if direct else self.port
        return ["--register", self.spec.get("type", self.name), json.dumps(self.spec["settings"](port, self.register_port))]

    def hits(self):
        """Requests and replies a fault of the proxy struck so far."""
        return int(dict(line.split() for line in self.proxy_ctl("counts")).get("hits", 0))

    def settle(self, safety=SAFETY):
        """Waits until no request of the case is still on its way: held by the
        proxy or read late by the register (its documents are the case's, not
        the next one's). False when the safety time ran out."""
        if self.spec is None:
            return True
        deadline = time.monotonic() + safety
        while time.monotonic() < deadline:
            late = int(dict(line.split() for line in self.proxy_ctl("counts")).get("holding", 0))
            if "read-late" in self.spec:
                late += json.loads(self.ctl("state")[0]).get("late", 0)
            if not late:
                return True
            time.sleep(0.1)
        return False

    def documents(self, memory):
        """The register's sale documents: (number, total, sign) each, oldest first."""
        if self.spec is None:
            docs = []
            try:
                with open(memory, encoding="utf-8") as f:
                    lines = [line for line in f.read().split("\n") if line]
            except OSError:
                return []
            for number, line in enumerate(lines, 1):
                name, _, form = line.partition(" ")
                if name == "Sell":
                    # The scripted register: the cash part tells the receipt (BASE_TOTAL - 99 k).
                    cash = [int(v) for v in re.findall(r'"sum":(\d+)', form)]
                    ks = [(BASE_TOTAL - c) // 99 for c in cash if c < BASE_TOTAL and (BASE_TOTAL - c) % 99 == 0]
                    docs.append((number, BASE_TOTAL + ks[0] if ks else -1, "1234567890"))
                elif name == "Custom":
                    # A repetition: the journal's JSON task, its total in roubles.
                    body = json.loads(form).get("body", {})
                    if body.get("type") == "sell":
                        docs.append((number, round(float(body.get("total", -1)) * 100), "1234567890"))
            return docs
        lines = self.ctl("documents")
        docs = []
        for line in lines:
            if line.startswith("DOC "):
                d = json.loads(line[4:])
                if d["type"] == "sell":
                    docs.append((d["number"], d["total"], d["sign"]))
        return docs

    def clear(self):
        if self.spec is not None:
            self.proxy_ctl("clear")
            self.ctl(self.spec["clear"])
            if self.server_ctl is not None:
                self.server_ctl("faults clear")
                self.server_ctl("drop-during librvk_close_receipt 0")


def same_sign(a, b):
    a, b = str(a or "").strip(), str(b or "").strip()
    if a.isdigit() and b.isdigit():
        return int(a) == int(b)
    return a == b


def read_store(store):
    """(fiscal records by receipt, flagged, in flight, flagged as a mismatch) of one store."""
    db = sqlite3.connect("file:%s?mode=ro" % store, uri=True, timeout=30)
    try:
        rows = db.execute("SELECT receipt_uuid, kkt_doc_number, kkt_doc_sign, kkt_total FROM receipt_fiscal").fetchall()
        queued = db.execute("SELECT json_extract(context, '$.receipt_uuid'), state FROM kkt_task_queue").fetchall()
    finally:
        db.close()
    by_receipt = collections.defaultdict(list)
    for uuid, number, sign, total in rows:
        by_receipt[uuid].append((number, sign, total))
    return (by_receipt, {u for u, state in queued if state == 3}, {u for u, state in queued if state in (0, 1, 2)},
            {u for u, state in queued if state == 4})


def not_made(stored, docs, mismatch_flagged):
    """The fiscal records that are none of the register's documents (number,
    total, sign), each told as a text."""
    return ["stored %s %s %s%s, the register made %s" % (number, sign, total,
                                                          " (flagged: mismatch)" if mismatch_flagged else "", docs)
            for number, sign, total in stored
            if not any(d[0] == number and d[1] == total and same_sign(d[2], sign) for d in docs)]


def stored_twice(stores, c, problems):
    """Counts as twice each document stored for more than one receipt, over
    the stores given by name ("" for one store alone); the receipts holding
    each document number."""
    holders = collections.defaultdict(set)
    for name, by_receipt in stores.items():
        for uuid, records in by_receipt.items():
            for number, _, _ in records:
                holders[number].add("%s/%s" % (name, uuid) if name else uuid)
    for number, owners in sorted(holders.items(), key=lambda item: str(item[0])):
        if len(owners) > 1:
            c["twice"] += 1
            problems.append("document %s stored for %d receipts: %s" % (number, len(owners), ", ".join(sorted(owners))))
    return holders


def judge_shared(stores, new_docs):
    """Counts of one case of terminals sharing a register: stores is a list of
    (name, path, receipts), each terminal's receipt k costing BASE_TOTAL + k.
    Each document of a total belongs to at most one of the receipts of that
    total: stored for it, or accounted for by one of them flagged for a check."""
    c = collections.Counter()
    problems = []
    read = {}
    try:
        for name, path, _ in stores:
            read[name] = read_store(path)
    except sqlite3.Error as e:
        return collections.Counter(mismatched=1), ["store unreadable: %s" % e]
    most = max(receipts for _, _, receipts in stores)
    docs_of = collections.defaultdict(list)
    for number, total, sign in new_docs:
        k = total - BASE_TOTAL
        if 1 <= k <= most:
            docs_of[k].append((number, total, sign))
        else:
            c["mismatched"] += 1
            problems.append("a document of no receipt: number %s total %s" % (number, total))
    c["documents"] = len(new_docs)
    holders = stored_twice({name: by_receipt for name, (by_receipt, _, _, _) in read.items()}, c, problems)
    for k in range(1, most + 1):
        uuid = "receipt-%d" % k
        docs = docs_of[k]
        sellers = [name for name, _, receipts in stores if k <= receipts]
        if len(docs) > len(sellers):
            c["twice"] += 1
            problems.append("%s: %d documents %s for %d receipts" % (uuid, len(docs), docs, len(sellers)))
        waiting = 0  # receipts of this total that may own a document nobody stored
        for name in sellers:
            by_receipt, flagged, in_flight, mismatch_flagged = read[name]
            stored = by_receipt[uuid]
            if len(stored) > 1:
                c["twice"] += 1
                problems.append("%s/%s: %d fiscal records %s" % (name, uuid, len(stored), stored))
            if stored:
                c["fiscalised"] += 1
                for wrong in not_made(stored, docs, uuid in mismatch_flagged):
                    c["mismatched"] += 1
                    problems.append("%s/%s: %s" % (name, uuid, wrong))
            elif uuid in flagged:
                c["flagged"] += 1
                waiting += 1
            elif uuid in in_flight:
                c["unresolved"] += 1
                waiting += 1
                problems.append("%s/%s: still in flight after recovery; the register made %s" % (name, uuid, docs))
        unowned = [d for d in docs if d[0] not in holders]
        if len(unowned) > waiting:
            c["lost"] += len(unowned) - waiting
            problems.append("%s: the register made %s that no store holds" % (uuid, unowned))
    return c, problems


def judge(store, new_docs, receipts):
    """Counts of one case: the register's new sale documents against the store."""
    c = collections.Counter()
    problems = []
    try:
        by_receipt, flagged, in_flight, mismatch_flagged = read_store(store)
    except sqlite3.Error as e:
        return collections.Counter(mismatched=1), ["store unreadable: %s" % e]
    docs_of = collections.defaultdict(list)
    for number, total, sign in new_docs:
        k = total - BASE_TOTAL
        if 1 <= k <= receipts:
            docs_of["receipt-%d" % k].append((number, total, sign))
        else:
            c["mismatched"] += 1
            problems.append("a document of no receipt: number %s total %s" % (number, total))
    c["documents"] = len(new_docs)
    stored_twice({"": by_receipt}, c, problems)
    for k in range(1, receipts + 1):
        uuid = "receipt-%d" % k
        docs, stored = docs_of[uuid], by_receipt[uuid]
        if len(docs) > 1 or len(stored) > 1:
            c["twice"] += 1
            problems.append("%s: %d documents %s, %d fiscal records %s" % (uuid, len(docs), docs, len(stored), stored))
        if stored:
            c["fiscalised"] += 1
            for wrong in not_made(stored, docs, uuid in mismatch_flagged):
                c["mismatched"] += 1
                problems.append("%s: %s" % (uuid, wrong))
        elif uuid in flagged:
            c["flagged"] += 1
        elif uuid in in_flight:
            # Recovery never ended: the terminal still holds it in flight.
            c["unresolved"] += 1
            problems.append("%s: still in flight after recovery; the register made %s" % (uuid, docs))
        elif docs:
            c["lost"] += 1
            problems.append("%s: the register made %s, the store holds nothing" % (uuid, docs))
    return c, problems


class Soak:
    def __init__(self, args):
        self.args = args
        self.random = random.Random(args.seed)
        self.work = tempfile.mkdtemp(prefix="fiscal-soak-")
        # The helper's machine settings (a remote driver server's address)
        # and the driver library's folder (its log grows by every sale) stay
        # in the run, never in the user's own folders.
        os.environ["XDG_CONFIG_HOME"] = os.path.join(self.work, "config")
        os.environ["XDG_DATA_HOME"] = os.path.join(self.work, "data")
        os.environ["XDG_CACHE_HOME"] = os.path.join(self.work, "cache")
        self.counts = collections.defaultdict(collections.Counter)
        self.findings = []
        self.lock = threading.Lock()
        self.serial = 0
        self.draws = threading.local()  # each family's own draws, seeded from the run's seed

    def helper(self, case, *words):
        return Helper(self.args.helper, ["--store", case["store"], "--memory", case["memory"], "--distinct-totals"]
                      + case["family"].register_args(case.get("direct", False)) + list(words), self.work,
                      os.path.join(case["folder"], "helper-b.log" if case.get("direct") else "helper.log"))

    def run_to_end(self, case, *words):
        run = self.helper(case, *words)
        if not run.finish():
            case["hung"] = True
        return run

    def new_case(self, family, kind):
        with self.lock:
            self.serial += 1
            folder = os.path.join(self.work, "case-%d" % self.serial)
        os.makedirs(folder)
        if kind == "full-disk":
            # A small disk of the case's own, in the run's mount namespace.
            subprocess.check_call(["mount", "-t", "tmpfs", "-o", "size=24m", "tmpfs", folder])
        case = {"family": family, "kind": kind, "folder": folder, "store": os.path.join(folder, "point.db"),
                "memory": os.path.join(folder, "fiscal-memory.txt"), "hung": False, "faults": 1}
        if kind in SHARED_KINDS:
            # The second terminal: a store of its own, the same register.
            case["other"] = dict(case, store=os.path.join(folder, "point-b.db"), direct=True, other=None)
        return case

    def end_case(self, case):
        if case["kind"] == "full-disk":
            subprocess.call(["umount", "-l", case["folder"]])
        shutil.rmtree(case["folder"], ignore_errors=True)

    # -- the faults

    def burst(self, case, fault=None):
        """A burst of sales on the family; `fault(run)` is called once every sale is queued."""
        run = self.helper(case, "sales", str(SALES), "100000")
        said = run.until("SELLING") if case["family"].spec is not None else True
        if said is None:
            case["hung"] = True
            run.kill()
            return
        if said and fault is not None:
            fault(run)
        if run.proc.poll() is None and not run.finish():
            case["hung"] = True

    @staticmethod
    def strike_after(run, ms):
        """Waits ms milliseconds (the injector's random point) or for the run's end."""
        try:
            run.proc.wait(timeout=ms / 1000.0)
        except subprocess.TimeoutExpired:
            pass

    def kill_later(self, case, run, ms):
        """Kills the run after ms milliseconds; the fault counts where it was still running.
        A run that ended first tells how long one takes (where the next kill can fall)."""
        started = time.monotonic()
        self.strike_after(run, ms)
        case["faults"] = int(run.proc.poll() is None)
        if not case["faults"] and case["kind"] == "kill-burst":
            case["family"].burst_ms = max(50, int((time.monotonic() - started) * 1000))
        run.kill()

    def fill_later(self, case, run, ms):
        self.strike_after(run, ms)
        filler = os.path.join(case["folder"], "filler")
        chunk = b"x" * 65536
        with open(filler, "wb", buffering=0) as f:
            size = len(chunk)
            while size >= 1:
                try:
                    f.write(chunk[:size])
                except OSError:
                    size //= 2

    def inject(self, case):
        family, kind = case["family"], case["kind"]
        if family.spec is None:
            return self.inject_mock(case)
        if kind == "kill-burst":
            span = int(family.burst_ms * 1.2)
            self.burst(case, lambda run: self.kill_later(case, run, self.draws.random.randrange(0, span)))
        elif kind == "kill-repeat":
            family.ctl(family.spec["refuse"])
            self.burst(case)
            family.clear()
            run = self.helper(case, "repeat")
            self.kill_later(case, run, self.draws.random.randrange(0, 1500))
        elif kind == "full-disk":
            self.burst(case, lambda run: self.fill_later(case, run, self.draws.random.randrange(0, 2000)))
            filler = os.path.join(case["folder"], "filler")
            if os.path.exists(filler):
                os.remove(filler)
        elif kind == "server-drop":
            # The remote driver server loses the connection while the register
            # runs one of the burst's receipts.
            family.server_ctl("clear")
            family.server_ctl("drop-during librvk_close_receipt 1")
            self.burst(case)
            dropped = [p for p in (json.loads(line) for line in family.server_ctl("packets") if line.startswith("{"))
                       if (p.get("answer") or {}).get("fault")]
            case["faults"] = len(dropped)
        elif kind in REPLY_KINDS:
            value = " %d" % self.draws.random.choice((200, 800, 1500)) if kind == "delay-reply" else ""
            once = " once" if kind in ("lose-reply", "cut-reply") or (
                kind == "spoil-reply" and family.name == "orbek") else ""
            before = family.hits()
            family.proxy_ctl("fault down %s%s match %s%s" % (kind, value, family.spec["close"], once))
            self.burst(case)
            case["faults"] = family.hits() - before
        elif kind in ("hold-request", "hold-past-wait"):
            # The receipt's request reaches the register after the driver's time-out.
            before = family.hits()
            family.proxy_ctl("fault up hold-request %d match %s once" % (self.late_by(family, kind),
                                                                         family.spec["close"]))
            self.burst(case)
            case["faults"] = family.hits() - before
        elif kind in READ_LATE_KINDS:
            # The register, busy printing, reads the receipt's request after the driver's time-out.
            made = len(family.documents(case["memory"]))
            family.ctl(family.spec["read-late"] % self.late_by(family, kind))
            self.burst(case)
            case["faults"] = int(len(family.documents(case["memory"])) > made)
        elif kind == "shared-register":
            self.share(case)
        elif kind == "shared-past-wait":
            self.share_late(case)
        elif kind == "connect-refused":
            # The port refuses the connection of a sale after the first ones
            # (nothing of it is written), then listens again.
            before = family.hits()
            after = self.draws.random.randrange(1, SALES - 1)
            self.burst(case, lambda run: family.proxy_ctl("fault up refuse-connect %d match %s once" % (
                after, family.spec["sale_end"])))
            case["faults"] = family.hits() - before
        else:
            family.ctl("fault reboot %s once" % kind[len("reboot-"):])
            self.burst(case)
        family.clear()

    def late_by(self, family, kind):
        """How long a request of a late kind is held on its way or read late (ms)."""
        if kind in PAST_WAIT_KINDS:
            return (family.spec["timeout_ms"] + family.spec.get("late_ms", 0)
                    + self.draws.random.choice(PAST_WAIT_BY_MS))
        return family.spec["timeout_ms"] + self.draws.random.choice(LATE_BY_MS)

    def share_late(self, case):
        """Two terminals on one register, a request late past the wait:
        terminal A's first close is held on its way past the time A waits for
        it; meanwhile terminal B (on the register's own port) sells one
        receipt of the same total; then A's request reaches the register."""
        family = case["family"]
        before = family.hits()
        family.proxy_ctl("fault up hold-request %d match %s once" % (self.late_by(family, case["kind"]),
                                                                     family.spec["close"]))
        run = self.helper(case, "sales", str(SALES), "100000")
        said = run.until("SELLING")
        if said is None:
            case["hung"] = True
            run.kill()
        deadline = time.monotonic() + SAFETY
        while said and run.proc.poll() is None and family.hits() == before and time.monotonic() < deadline:
            time.sleep(0.05)
        case["faults"] = family.hits() - before
        self.run_to_end(case["other"], "sales", "1", "100000")
        if run.proc.poll() is None and not run.finish():
            case["hung"] = True

    def share(self, case):
        """Two terminals on one register: terminal A's first receipt never
        reaches it and A's network is gone then; A stops (killed) with the sale
        unresolved; terminal B (on the register's own port) sells the same
        total; then A starts again and recovers."""
        family = case["family"]
        before = family.hits()
        family.proxy_ctl("fault up lose-request match %s once offline" % family.spec["close"])
        run = self.helper(case, "sales", str(SALES), "100000")
        said = run.until("SELLING")
        if said is None:
            case["hung"] = True
        deadline = time.monotonic() + SAFETY
        while said and run.proc.poll() is None and family.hits() == before and time.monotonic() < deadline:
            time.sleep(0.05)
        self.strike_after(run, self.draws.random.randrange(0, 1500))
        run.kill()
        case["faults"] = family.hits() - before
        family.proxy_ctl("clear")
        self.run_to_end(case["other"], "sales", "1", "100000")

    def inject_mock(self, case):
        kind = case["kind"]
        if kind == "kill-burst":
            run = self.run_to_end(case, "sales", str(SALES), str(self.draws.random.randrange(0, 40)))
            case["faults"] = int(run.proc.returncode == -9)  # killed itself inside the burst
        elif kind == "kill-repeat":
            self.run_to_end(case, "refused")
            # Killed once the register made the repetition's document, or at
            # a random point after the service started.
            point = self.draws.random.choice(["registered:1", "after-us:%d" % self.draws.random.randrange(0, 60000)])
            run = self.run_to_end(case, "--kill", point, "repeat")
            case["faults"] = int(run.proc.returncode == -9)
        else:
            self.run_to_end(case, "full")
            filler = case["store"] + ".filler"
            if os.path.exists(filler):
                os.remove(filler)

    def kinds_of(self, family):
        skipped = set(self.args.skip.split(",")) if self.args.skip else set()
        kinds = [k for k in self.args.kinds if k in KINDS and "%s/%s" % (family, k) not in skipped]
        if family == "mock":
            kinds = [k for k in kinds if k in ("kill-burst", "kill-repeat", "full-disk")]
        elif family == "orbek-rpc":
            kinds = [k for k in kinds if k in ("kill-burst", "server-drop")]
        else:
            spec = FAMILIES[family]
            kinds = [k for k in kinds if k != "server-drop" and (k not in READ_LATE_KINDS or "read-late" in spec)
                     and (k != "connect-refused" or "sale_end" in spec)]
        return kinds

    def run_case(self, family, kind):
        started = time.monotonic()
        case = self.new_case(family, kind)
        receipts = 3 if family.spec is None and kind == "full-disk" else 1 if (
            family.spec is None and kind == "kill-repeat") else SALES
        before = len(family.documents(case["memory"])) if family.spec is not None else 0
        self.inject(case)
        # Recovery (again while tasks stay in flight: a register still busy),
        # then the sales that failed sold again.
        for _ in range(RECOVERIES):
            run = self.run_to_end(case, "recover")
            if run.proc.returncode == 0:
                break
        case["recover_rc"] = run.proc.returncode
        unsent = self.unsent(case, receipts) if kind == "connect-refused" else []
        c_resold = self.run_to_end(case, "resell").resold()
        if kind in SHARED_KINDS:
            # The second terminal recovers and sells again too, on its own port.
            for _ in range(RECOVERIES):
                if self.run_to_end(case["other"], "recover").proc.returncode == 0:
                    break
            self.run_to_end(case["other"], "resell")
            case["hung"] = case["hung"] or case["other"]["hung"]
        if kind in LATE_KINDS and not family.settle():
            case["hung"] = True
        new_docs = family.documents(case["memory"])[before:]
        if kind in SHARED_KINDS:
            c, problems = judge_shared([("A", case["store"], receipts), ("B", case["other"]["store"], 1)], new_docs)
        else:
            c, problems = judge(case["store"], new_docs, receipts)
        c["faults"] = case["faults"]
        c["resold"] = c_resold
        c["unsent"] = len(unsent)
        problems += unsent
        c["hung"] = int(case["hung"])
        c["cases"] = 1
        c["seconds"] = round(time.monotonic() - started)
        key = "%s/%s" % (family.name, kind)
        with self.lock:
            self.counts[key].update(c)
            if problems or case["hung"]:
                self.findings.append((key, problems or ["a helper run did not end"], dict(case)))
        if problems or case["hung"]:
            self.keep(case)
        self.end_case(case)
        return c

    @staticmethod
    def unsent(case, receipts):
        """A refused connection proves that nothing of its request reached the
        register: the service sends the sale again itself. The receipts it has
        not fiscalised by the end of recovery (left to the cook, or flagged),
        each told as a text."""
        try:
            by_receipt, flagged, _, _ = read_store(case["store"])
        except sqlite3.Error:
            return []  # the judge counts a store it cannot read
        return ["receipt-%d: its connection refused, the service did not send it again (%s)" % (
            k, "flagged" if "receipt-%d" % k in flagged else "left to the cook")
            for k in range(1, receipts + 1) if not by_receipt["receipt-%d" % k]]

    def keep(self, case):
        """Keeps the store of a case that went wrong, for a look afterwards."""
        if self.args.keep:
            target = os.path.join(self.args.keep, os.path.basename(case["folder"]))
            shutil.copytree(case["folder"], target, dirs_exist_ok=True)

    def injected(self):
        with self.lock:
            return sum(c["faults"] for c in self.counts.values())

    def worker(self, name, seed):
        """Runs cases of one family, each kind drawn from the family's own seed,
        until the run has injected its faults."""
        self.draws.random = random.Random(seed)
        kinds = self.kinds_of(name)
        if not kinds:
            return
        family = Family(name, self.args)
        try:
            while self.injected() < self.args.faults:
                kind = self.draws.random.choice(kinds)
                c = self.run_case(family, kind)
                if self.args.verbose:
                    print("%s %s %s" % (name, kind, " ".join("%s=%d" % (k, c[k]) for k in COUNTS)), flush=True)
        finally:
            family.stop()

    def run(self):
        names = [f for f in self.args.families if f in FAMILIES]
        # Every family runs its cases side by side with the others until the
        # faults injected in all reach the count; the seed fixes each family's
        # sequence of kinds and the points its faults strike.
        threads = [threading.Thread(target=self.worker, args=(name, self.random.randrange(1 << 30)))
                   for name in names]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        return self.report()

    def report(self):
        total = collections.Counter()
        print("seed %d" % self.args.seed)
        print("%-32s %s" % ("kind", " ".join("%10s" % k for k in ("cases",) + COUNTS)))
        for key in sorted(self.counts):
            c = self.counts[key]
            total.update(c)
            print("%-32s %s" % (key, " ".join("%10d" % c[k] for k in ("cases",) + COUNTS)))
        by_kind = collections.defaultdict(collections.Counter)
        for key, c in self.counts.items():
            by_kind[key.split("/")[1]].update(c)
        for kind in sorted(by_kind):
            c = by_kind[kind]
            print("%-32s %s" % ("all/" + kind, " ".join("%10d" % c[k] for k in ("cases",) + COUNTS)))
        print("%-32s %s" % ("total", " ".join("%10d" % total[k] for k in ("cases",) + COUNTS)))
        for key, problems, case in self.findings[:50]:
            for p in problems:
                print("FINDING %s %s: %s" % (key, os.path.basename(case["folder"]), p))
        shutil.rmtree(self.work, ignore_errors=True)
        # A receipt left in flight after every recovery blocks its register's
        # queue, and a sale whose refused connection the service did not send
        # again is left to the cook: failures as much as one made twice.
        bad = total["twice"] + total["lost"] + total["mismatched"] + total["unsent"] + total["unresolved"]
        print("RESULT %s" % ("FAILED" if bad else "OK"))
        return 1 if bad else 0


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--helper", required=True, help="the fiscal helper program (vl4Lib_fiscal_helper)")
    p.add_argument("--rvk10-emulator", default="", help="the rvk10 register emulator (orbek)")
    p.add_argument("--rvk10-library", default="", help="librvk10.so, served by the remote driver server (orbek-rpc)")
    p.add_argument("--oxdrvjson-emulator", default="", help="the oxdrvjson register emulator (rr_electro)")
    p.add_argument("--faults", type=int, default=200, help="faults to inject in all (about)")
    p.add_argument("--seed", type=int, default=None, help="the injector's seed (default: a random one, printed)")
    p.add_argument("--kinds", default=",".join(KINDS), help="fault kinds, comma-separated: " + ",".join(KINDS))
    p.add_argument("--families", default=",".join(FAMILIES), help="families, comma-separated: " + ",".join(FAMILIES))
    p.add_argument("--skip", default="", help="family/kind pairs left out, comma-separated (e.g. kassatka/double-reply)")
    p.add_argument("--keep", default="", help="copy the folders of cases that went wrong here")
    p.add_argument("--verbose", action="store_true", help="one line per case")
    args = p.parse_args()
    args.kinds = args.kinds.split(",")
    for name in ("helper", "rvk10_emulator", "rvk10_library", "oxdrvjson_emulator"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    args.families = [f for f in args.families.split(",")
                     if f == "mock" or f in ("kassatka", "mitsu")
                     or (f == "orbek" and args.rvk10_emulator) or (f == "rr_electro" and args.oxdrvjson_emulator)
                     or (f == "orbek-rpc" and args.rvk10_emulator and args.rvk10_library)]
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(1 << 31)
    reexec_in_namespace()
    print("seed %d" % args.seed, flush=True)
    sys.exit(Soak(args).run())


if __name__ == "__main__":
    main()
