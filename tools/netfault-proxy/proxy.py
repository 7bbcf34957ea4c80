#!/usr/bin/env python3
"""A TCP proxy on 127.0.0.1 that puts a bad network between a program and its
counterpart: it forwards every connection it accepts to --target-port on
127.0.0.1 and, on a control command, applies one fault to each direction ("up":
from the client to the target, "down": from the target to the client).

With --framing http|orbek50|oxdrv|mitsu it also knows the protocol's messages
(framing.py): it counts the requests and replies, and a fault can hit whole
replies of the down direction, all of them or the reply of a request that holds
given bytes:
  fault down lose-reply|spoil-reply|cut-reply|http-500 [match HEX|TEXT] [once]
  fault down double-reply [MS] [match HEX|TEXT] [once]
  fault down delay-reply MS [match HEX|TEXT] [once]
(a doubled reply's copy follows it MS milliseconds later, --flush-ms when no MS
is given: a copy of its own, as a duplicate from the network comes, not glued
to the reply in one read)
(HEX as "hex:0a1b..."). The byte faults below still apply to what passes.
Whole requests of the up direction, with a framing, the same way:
  fault up hold-request MS|until-release [match HEX|TEXT] [once]
  fault up lose-request [match HEX|TEXT] [once] [offline]
(held MS milliseconds on their way, or until "release" (at most
--release-bound-ms, then with a line on the standard error), and then passed
on, also when the client gave up on them meanwhile: a request late in the
network; or never passed, the connection reset both ways: a request that
never reached the target;
with "offline" the network is gone from then on, as "fault up blackhole").
The connections themselves:
  fault up refuse-connect [N] [match HEX|TEXT] [once]
(the proxy's port stops listening, at once or right after the N-th request
holding the bytes (1 when N is left out), so that the next connection is
refused before the client wrote anything; with "once" it listens again as
soon as one attempt was refused. The refusals are seen on the loopback device
(refusals.py): it needs CAP_NET_RAW, as in a network namespace of its own.)

Control lines (see tools/standin-common/linecontrol.py), each answered "OK":
  fault up|down stall N [once]   after N more bytes pass no more (keep the connection)
  fault up|down drip MS          pass one byte every MS milliseconds
  fault up|down reset N [once]   after N more bytes reset the connection (RST both ways)
  fault up|down close N [once]   after N more bytes close the connection (FIN both ways)
  fault up|down blackhole        read and throw away, pass nothing
  fault up|down delay MS         hold every chunk MS milliseconds
  fault up|down none             pass everything again
  release                        passes on the requests held until release: "released N"
  clear                          no fault either way; stalled connections and requests held until release go on
  counts                         "up N", "down N" (bytes passed), "connections N" (accepted), "open N",
                                 "requests N", "replies N" (whole messages seen, with a framing),
                                 "hits N" (replies a reply fault hit, requests a request fault hit),
                                 "holding N" (requests held on their way right now),
                                 "refused N" (connection attempts refused), "refusing 0|1"
  drop                           resets every open connection
  quit                           stops
N counts the bytes of that direction from the command on, over all connections.
A fault with "once" is cleared after it fired. Standard library only."""

import argparse
import collections
import os
import select
import socket
import struct
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
from linecontrol import ControlError, LineControlServer  # noqa: E402
from wire import add_common_arguments, announce, stop_on_signals  # noqa: E402

sys.path.insert(0, HERE)
from framing import FRAMINGS  # noqa: E402
from refusals import RefusalWatch  # noqa: E402

HOST = "127.0.0.1"
DIRECTIONS = ("up", "down")
KINDS = {"stall": "N", "drip": "MS", "reset": "N", "close": "N", "blackhole": None, "delay": "MS", "none": None}
# The faults of whole replies (down, with a framing) and the value each takes
# (a value in brackets may be left out).
REPLY_KINDS = {"lose-reply": None, "spoil-reply": None, "cut-reply": None, "double-reply": "[MS]",
               "delay-reply": "MS", "http-500": None}
# The faults of whole requests (up, with a framing), and of the connections
# themselves (refuse-connect: with a match, after the N-th request holding it).
REQUEST_KINDS = {"hold-request": "MS", "lose-request": None, "refuse-connect": "[N]"}
# The request faults whose value may be given as a word instead (value None).
VALUE_WORDS = {"hold-request": "until-release"}


# The TCP state of a connection that is gone: reset by its peer, say.
TCP_CLOSE = 7


def was_reset(sock):
    """Whether a connection that read as ended was reset rather than closed.
    A reset is reported once, to whichever call meets it first: when the other
    direction's send took it, this side's recv reads an end as if a FIN had
    come. A FIN leaves the connection open one way (CLOSE_WAIT and the like);
    a reset leaves it CLOSE."""
    try:
        return sock.getsockopt(socket.IPPROTO_TCP, socket.TCP_INFO, 1)[0] == TCP_CLOSE
    except OSError:
        return True


class Fault:
    def __init__(self, kind="none", value=0, once=False):
        self.kind, self.value, self.once = kind, value, once
        self.left = value  # bytes still to pass before stall/reset/close


class ReplyFault:
    """A fault of whole replies: kind, value (ms of delay-reply, ms between a
    doubled reply and its copy: None for --flush-ms), the bytes a request must
    hold for its reply to be hit (None: every reply), once."""

    def __init__(self, kind, value, match, once):
        self.kind, self.value, self.match, self.once = kind, value, match, once
        self.claimed = False  # a "once" fault that a request already took for its reply
        self.offline = False  # lose-request: the up direction turns into a blackhole after it
        self.left = value  # refuse-connect: matching requests still to pass before the port refuses


class Link:
    """One accepted connection and its connection to the target; with a
    framing, a framer for each direction and the marks that tie a reply to the
    request a "match" fault picked: in order (pending) or by key (targets)."""

    def __init__(self, client, target, framing=None):
        self.client, self.target = client, target
        self.ended = False
        session = {}
        self.framers = {d: FRAMINGS[framing](d == "down", session) for d in DIRECTIONS} if framing else {}
        self.pending = collections.deque(maxlen=4096)
        self.targets = {}
        self.held = False  # a request held on its way passed: the client's end no longer resets the target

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
        self.framing = None if args.framing == "raw" else args.framing
        self.faults = {d: Fault() for d in DIRECTIONS}
        self.reply_fault = None
        self.request_fault = None
        self.passed = {d: 0 for d in DIRECTIONS}
        self.requests = self.replies = 0
        self.hits = 0  # replies a reply fault hit
        self.holding = 0  # requests held on their way right now
        self.awaiting_release = 0  # of them, those held until "release"
        self.releases = 0  # "release" commands so far: a held request waits for the next one
        self.refused = 0  # connection attempts refused
        self.refusing = False  # the port refuses connections
        self.refusing_since = 0  # since when (ns, as time.time_ns())
        self.refusals = None  # the watch of the attempts refused, from the first refuse-connect on
        self.accepted = 0
        self.links = []
        self.done = threading.Event()
        self.listener = self._listen(args.port)
        self.port = self.listener.getsockname()[1]
        self.control = LineControlServer(args.control_port, self.dispatch, self.stop)

    @staticmethod
    def _listen(port):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            listener.bind((HOST, port))
            listener.listen(32)
        except OSError:
            listener.close()
            raise
        listener.settimeout(0.05)
        return listener

    # -- serving

    def serve(self):
        threading.Thread(target=self._accept_loop, daemon=True).start()
        self.control.start()
        announce(["CONTROL %d" % self.control.port], self.port, self.args.port_file)
        self.done.wait()

    def _accept_loop(self):
        while not self.done.is_set():
            with self.cond:
                if self.listener is None and not self.refusing:
                    self._listen_again()
                listener = self.listener
                if listener is None:
                    # Refusing connections (or the port not yet taken again).
                    self.cond.wait(0.05)
                    continue
            try:
                client, _ = listener.accept()
            except (socket.timeout, OSError):
                continue  # also a listener closed meanwhile to refuse connections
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
        link = Link(client, target, self.framing)
        with self.cond:
            self.accepted += 1
            self.links.append(link)
        threading.Thread(target=self._pump, args=(link, "up", client, target), daemon=True).start()
        self._pump(link, "down", target, client)

    def _pump(self, link, direction, src, dst):
        framer = link.framers.get(direction)
        try:
            while not link.ended:
                self._wait_unstalled(link, direction)
                if link.ended:
                    break
                if direction == "down" and framer is not None and framer.has_partial() \
                        and not select.select([src], [], [], self.args.flush_ms / 1000.0)[0]:
                    # A reply that does not end (a register that sent half of one):
                    # passed on as it is, as the network would.
                    if not self._forward(link, direction, framer.take_partial(), dst):
                        break
                    continue
                data = src.recv(65536)
                if not data:
                    if link.ended:
                        break
                    if was_reset(src):
                        raise ConnectionResetError("reset by the peer")
                    if direction == "down" and framer is not None \
                            and not self._deliver_all(link, framer, framer.finish(), dst):
                        break
                    # The peer closed its side: pass the FIN on.
                    try:
                        dst.shutdown(socket.SHUT_WR)
                    except OSError:
                        pass
                    break
                if framer is None:
                    passed = self._forward(link, direction, data, dst)
                elif direction == "up":
                    struck = None
                    for whole, unit in framer.feed(data):
                        if whole:
                            struck = self._request_seen(link, framer, unit) or struck
                    if struck is not None and struck.kind == "lose-request":
                        if struck.offline:
                            with self.cond:
                                self.faults["up"] = Fault("blackhole")
                        link.end(reset=True)
                        break
                    if struck is not None:
                        # Late in the network: whatever the client does meanwhile,
                        # the request reaches the target afterwards.
                        link.held = True
                        with self.cond:
                            self.holding += 1
                        try:
                            self._hold(struck)
                        finally:
                            # No longer held once it goes on: its answer may
                            # reach the client before the forward returns.
                            with self.cond:
                                self.holding -= 1
                        passed = self._forward(link, direction, data, dst)
                    else:
                        passed = self._forward(link, direction, data, dst)
                else:
                    passed = self._deliver_all(link, framer, framer.feed(data), dst)
                if not passed:
                    break
        except OSError:
            if direction == "up" and link.held and not link.ended:
                # The client gave up on a request held on its way: the target
                # still reads it whole and answers it (into the void).
                try:
                    dst.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                return  # the link ends with the other direction (finally)
            # One side's connection was reset (a peer killed with bytes unread,
            # say) or broke: the other side's is reset too, as it would be
            # without the proxy between them. Left half open, it would keep a
            # server holding its device for a client that is gone.
            link.end(reset=True)
        finally:
            self._pump_end(link)

    def _hold(self, fault):
        """Holds a request on its way: the fault's milliseconds, or (value None)
        until "release", "clear" or the proxy's end, at most --release-bound-ms."""
        if fault.value is not None:
            time.sleep(fault.value / 1000.0)
            return
        bound = self.args.release_bound_ms / 1000.0
        deadline = time.monotonic() + bound
        with self.cond:
            self.awaiting_release += 1
            releases = self.releases
            while self.releases == releases and not self.done.is_set():
                left = deadline - time.monotonic()
                if left <= 0:
                    sys.stderr.write("netfault-proxy: a request held until release passed on after the safety "
                                     "bound of %d ms: no release came\n" % self.args.release_bound_ms)
                    sys.stderr.flush()
                    break
                self.cond.wait(left)
            if self.releases == releases:
                self.awaiting_release -= 1  # a release counted it otherwise

    def _release(self):
        """Lets every request held until release go on (called with the lock
        held); how many there were."""
        released, self.awaiting_release = self.awaiting_release, 0
        self.releases += 1
        self.cond.notify_all()
        return released

    # -- refused connections

    def _watch_refusals(self):
        """Counts the attempts the port refuses from now on (called with the
        lock held); ControlError when the process may not see them."""
        if self.refusals is not None:
            return
        try:
            self.refusals = RefusalWatch(self.port, self._attempt_refused)
        except OSError as e:
            raise ControlError("refuse-connect needs CAP_NET_RAW (a network namespace of its own, "
                               "unshare -rn) to see the refused attempts: %s" % e) from None

    def _refuse(self):
        """The port stops listening: the next connection is refused before its
        client wrote a byte (called with the lock held, the refusals watched).
        One the kernel had taken a moment before but the proxy not yet
        accepted is reset."""
        if self.refusing:
            return
        self.refusing = True
        self.refusing_since = time.time_ns()
        if self.listener is not None:
            # Shut first: the accept loop's poll holds the socket while it
            # waits, and a socket only closed would go on taking connections
            # until that wait ends; a shut one stops listening at once.
            try:
                self.listener.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.listener.close()
            self.listener = None

    def _attempt_refused(self, stamp):
        """A connection attempt the port refused at stamp (on the watch's
        thread). With "once" the port listens again at the first since it
        refuses; a client quicker than that has its next attempts refused
        meanwhile, each counted."""
        with self.cond:
            self.refused += 1
            self.hits += 1
            f = self.request_fault
            # A refusal of an earlier moment, read late, does not end this one
            # (a reset without the kernel's time does).
            since = not stamp or stamp >= self.refusing_since
            if self.refusing and since and f is not None and f.kind == "refuse-connect" and f.once:
                self.request_fault = None
                self._stop_refusing()

    def _stop_refusing(self):
        """The port listens again (called with the lock held)."""
        if self.refusing:
            self.refusing = False
            self._listen_again()

    def _listen_again(self):
        """Takes the port again; should another socket hold it for a moment,
        the accept loop tries again (called with the lock held)."""
        if self.listener is not None or self.done.is_set():
            return
        try:
            self.listener = self._listen(self.port)
        except OSError:
            pass
        self.cond.notify_all()

    def _pump_end(self, link):
        """One direction of the link is over; the second one ends the link."""
        with self.cond:
            other_done = getattr(link, "half_done", False)
            link.half_done = True
        if other_done or link.ended:
            link.end(reset=False)
            with self.cond:
                if link in self.links:
                    self.links.remove(link)

    # -- whole messages (with a framing)

    def _request_seen(self, link, framer, request):
        """Counts a request and marks its reply when the reply fault picks it;
        the request fault that strikes the request itself, or None."""
        with self.cond:
            self.requests += 1
            struck = self.request_fault
            if struck is not None and struck.kind == "refuse-connect":
                # The connection the request came on stays; the next one is refused.
                if struck.match is not None and struck.left > 0 and struck.match in framer.content(request):
                    struck.left -= 1
                    if struck.left == 0:
                        self._refuse()
                struck = None
            elif struck is not None and (struck.match is None or struck.match in framer.content(request)):
                self.hits += 1
                if struck.once:
                    self.request_fault = None
            else:
                struck = None
            f = self.reply_fault
            picked = None
            if f is not None and f.match is not None and not f.claimed and f.match in framer.content(request):
                picked = f
                f.claimed = f.once
            key = framer.key(request)
            if key is None:
                link.pending.append(picked)
            elif picked is not None:
                link.targets[key] = picked
            else:
                link.targets.pop(key, None)
        return struck

    def _reply_fault(self, link, framer, reply):
        """The fault that hits this reply, or None (called with the lock held)."""
        self.replies += 1
        key = framer.key(reply)
        if key is None:
            mark = link.pending.popleft() if link.pending else None
        else:
            mark = link.targets.pop(key, None)
        f = self.reply_fault
        if f is None or (f.match is not None and mark is not f):
            return None
        if f.once:
            self.reply_fault = None
        self.hits += 1
        return f

    def _deliver_all(self, link, framer, units, dst):
        """Passes the units of the down direction on, each reply under the
        reply fault that hits it; False when the link ended."""
        for whole, unit in units:
            if not whole:
                if not self._forward(link, "down", unit, dst):
                    return False
                continue
            with self.cond:
                f = self._reply_fault(link, framer, unit)
            kind = f.kind if f else None
            if kind == "lose-reply":
                continue
            if kind == "cut-reply":
                self._forward(link, "down", framer.cut(unit), dst)
                link.end(reset=False)
                return False
            if kind == "delay-reply":
                time.sleep(f.value / 1000.0)
            pieces = {"spoil-reply": [framer.spoil(unit)], "double-reply": [unit, unit],
                      "http-500": [framer.replacement_500(unit)]}.get(kind, [unit])
            for at, piece in enumerate(pieces):
                if at > 0:
                    # The copy comes later, as a duplicate does: a reader that
                    # took the reply reads the copy on its own.
                    time.sleep((self.args.flush_ms if f.value is None else f.value) / 1000.0)
                if not self._forward(link, "down", piece, dst):
                    return False
        return True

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
            if self.refusals is not None:
                self.refusals.stop()
            links = list(self.links)
            self.cond.notify_all()
        for link in links:
            link.end(reset=False)

    # -- control

    def _reply_fault_command(self, args):
        """fault down KIND [MS] [match HEX|TEXT] [once]: the reply fault it arms
        (fault up KIND ...: the request fault)."""
        kind, rest = args[1], args[2:]
        kinds = REQUEST_KINDS if kind in REQUEST_KINDS else REPLY_KINDS
        if args[0] != ("up" if kinds is REQUEST_KINDS else "down"):
            raise ControlError("%s is a fault of the %s direction" % (kind, "up" if kinds is REQUEST_KINDS else "down"))
        if kind == "http-500" and self.framing != "http":
            raise ControlError("http-500 needs --framing http")
        value = 0
        if kinds[kind]:
            optional = kinds[kind].startswith("[")
            if rest and rest[0].isdigit():
                value, rest = int(rest[0]), rest[1:]
            elif optional:
                value = None
            elif kind in VALUE_WORDS and rest[:1] == [VALUE_WORDS[kind]]:
                value, rest = None, rest[1:]
            else:
                raise ControlError("%s needs %s" % (kind, "|".join(filter(None, (kinds[kind], VALUE_WORDS.get(kind))))))
        match = None
        if rest[:1] == ["match"]:
            if len(rest) < 2:
                raise ControlError("match needs HEX or TEXT")
            word = rest[1]
            try:
                match = bytes.fromhex(word[4:]) if word.startswith("hex:") else word.encode("utf-8")
            except ValueError:
                raise ControlError("not hex: %s" % word) from None
            if not match:
                raise ControlError("match needs HEX or TEXT")
            rest = rest[2:]
        # A refusal at once needs no messages; one after a request does.
        if self.framing is None and (kind != "refuse-connect" or match is not None):
            raise ControlError("%s needs --framing" % kind)
        offline = kind == "lose-request" and rest[-1:] == ["offline"]
        if offline:
            rest = rest[:-1]
        once = rest == ["once"]
        if rest and not once:
            raise ControlError("unexpected: %s" % " ".join(rest))
        fault = ReplyFault(kind, value, match, once)
        fault.offline = offline
        if kind == "refuse-connect":
            if value == 0 or (value is not None and match is None):
                raise ControlError("refuse-connect N counts requests holding a match, from 1")
            self._watch_refusals()
            # Without a match the port refuses from now on.
            fault.left = 0 if match is None else value or 1
        return fault

    def dispatch(self, command, args, line):
        with self.cond:
            if command == "fault" and len(args) >= 2 and args[1] in REPLY_KINDS:
                self.reply_fault = self._reply_fault_command(args)
                return []
            if command == "fault" and len(args) >= 2 and args[1] in REQUEST_KINDS:
                self.request_fault = self._reply_fault_command(args)
                if self.request_fault.kind == "refuse-connect" and self.request_fault.left == 0:
                    self._refuse()
                return []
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
                if kind == "none" and direction == "down":
                    self.reply_fault = None
                if kind == "none" and direction == "up":
                    self.request_fault = None
                    self._stop_refusing()
                self.cond.notify_all()
                return []
            if command == "clear":
                self.faults = {d: Fault() for d in DIRECTIONS}
                self.reply_fault = self.request_fault = None
                self._stop_refusing()
                self._release()
                return []
            if command == "release":
                return ["released %d" % self._release()]
            if command == "counts":
                return ["up %d" % self.passed["up"], "down %d" % self.passed["down"],
                        "connections %d" % self.accepted, "open %d" % len(self.links),
                        "requests %d" % self.requests, "replies %d" % self.replies, "hits %d" % self.hits,
                        "holding %d" % self.holding, "refused %d" % self.refused,
                        "refusing %d" % int(self.refusing)]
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
    parser.add_argument("--framing", choices=("raw",) + tuple(FRAMINGS), default="raw",
                        help="the protocol whose messages the proxy knows (raw: bytes only)")
    parser.add_argument("--flush-ms", type=int, default=200,
                        help="a part of a reply that has not grown for this long passes on as it is")
    parser.add_argument("--release-bound-ms", type=int, default=120000,
                        help="a request held until release passes on after this long without one (a safety bound)")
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
