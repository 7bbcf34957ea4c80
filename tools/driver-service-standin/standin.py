#!/usr/bin/env python3
"""Register driver service stand-in: a local counterpart, over TCP on
127.0.0.1, of the driver service that some registers run themselves and that
the driver library reaches for the model 99999. Each message is UTF-8 JSON
ended by one 0 byte: a "methodCall" with the method's C entry name and its
input parameters, answered with {"data":{"params":[…]},"result":{"error",
"description"}}; the 13 characters "getLastResult" ask again for the answer to
the last method call. The register is served through our own library (see
../standin-common/rvk10host.py) or, without one, from canned answers. Its
control interface records every message and injects faults: a dropped answer,
a truncated answer, an answer without end, a slow drip, a closed connection,
refused connections, answers that are no JSON. Standard library only.

    python3 standin.py --library build/rvk10/librvk10.so --device-settings '{…}'
"""

import argparse
import base64
import json
import os
import socket
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "standin-common"))
import bsoncodec  # noqa: E402
from jsoncheck import loads_noting  # noqa: E402
from linecontrol import ControlError  # noqa: E402
from rvk10host import RegisterServing, add_register_arguments, run_with_register  # noqa: E402
from tcpstandin import TcpStandin, add_limit_arguments, drip  # noqa: E402
from wire import add_common_arguments  # noqa: E402

PARAM_FILENAME = 65585
RECOVERY = b"getLastResult"
SUBTYPES = {1: "fnArray", 2: "fnOrbek2Array", 3: "vln", 4: "macArray", 5: "scriptResult", 6: "commandResult"}
FAULTS = ("drop", "close", "truncate", "endless", "drip", "delay", "not-json", "no-terminator")
ERROR_INCORRECT_DATA = 5
ERROR_NO_CONNECTION = 2


def to_entry(param, write, violations):
    """A request parameter of the service's JSON as a parameter entry of the library."""
    kind, ident = param.get("type"), param.get("id")
    if not isinstance(kind, int) or not isinstance(ident, int) or isinstance(kind, bool):
        violations.append("parameter without a numeric type and id: %s" % json.dumps(param)[:200])
        return None
    entry = {"t": kind, "s": 0, "n": ident, "np": False, "u": False}
    value = param.get("value")
    if ident == PARAM_FILENAME and kind == 3:
        if param.get("write") is not bool(write):
            violations.append("FILENAME with write=%s in a call whose write flag is %s" % (param.get("write"), write))
        entry["v"] = "transfer"
        return entry
    checks = {0: lambda v: isinstance(v, int) and not isinstance(v, bool) and 0 <= v <= 0xFFFFFFFF,
              1: lambda v: isinstance(v, (int, float)) and not isinstance(v, bool),
              2: lambda v: isinstance(v, bool), 3: lambda v: isinstance(v, str),
              4: lambda v: isinstance(v, list) and all(isinstance(b, int) and 0 <= b <= 255 for b in v),
              5: lambda v: isinstance(v, int) and not isinstance(v, bool) and v >= 0}
    if kind not in checks:
        return None
    if not checks[kind](value):
        violations.append("parameter %d: value %s does not fit type %d" % (ident, json.dumps(value)[:100], kind))
        return None
    if kind == 0:
        entry["v"] = value - 2**32 if value >= 2**31 else value
    elif kind == 1:
        entry["v"] = float(value)
    elif kind == 4:
        entry["v"] = bsoncodec.Binary(bytes(value))
    elif kind == 5:
        entry["v"] = bsoncodec.DateTime(value)
    else:
        entry["v"] = value
    return entry


def from_entry(entry):
    """An output parameter entry of the library as the service's JSON."""
    kind, value = entry.get("t"), entry.get("v")
    out = {"type": kind, "id": entry.get("n")}
    if kind == 0 and isinstance(value, int):
        out["value"] = value & 0xFFFFFFFF
    elif kind == 4 and isinstance(value, bytes):
        out["value"] = list(value)
        if entry.get("s") in SUBTYPES:
            out["subType"] = SUBTYPES[entry["s"]]
    elif kind == 5 and isinstance(value, int):
        out["value"] = int(value)
    else:
        out["value"] = value
    return out


class Standin(RegisterServing, TcpStandin):
    REFUSED_KEY = "kind"
    CONTROL = ("refuse", "drop-connections", "fault")
    FAULTS = FAULTS
    FAULT_DEFAULTS = {"truncate": 10, "endless": 1 << 20, "drip": 20, "delay": 200}

    def __init__(self, args):
        self.last_answer = None
        # Held while a call runs: the service runs one call at a time, and the
        # recovery request waits for a call under way to give its answer.
        self.calling = threading.Lock()
        super().__init__(args)

    def _read_message(self, sock, pending):
        """One message up to its 0 byte: (bytes, rest, why) with why None when complete."""
        data = pending
        sock.settimeout(self.args.idle_timeout_ms / 1000.0)
        while b"\0" not in data:
            if len(data) > self.args.max_message:
                return data, b"", "longer than %d bytes" % self.args.max_message
            try:
                chunk = sock.recv(65536)
            except socket.timeout:
                return data, b"", "time-out"
            except OSError:
                return data, b"", "closed"
            if not chunk:
                return data, b"", "closed"
            data += chunk
            sock.settimeout(self.args.read_timeout_ms / 1000.0)
        message, rest = data.split(b"\0", 1)
        return message, rest, None

    def serve_connection(self, sock, number):
        pending = b""
        while not self.done.is_set():
            message, pending, why = self._read_message(sock, pending)
            if why is not None:
                if message:
                    self.record({"conn": number, "kind": "incomplete", "length": len(message),
                                 "violations": ["message not ended by a 0 byte (%s)" % why]})
                    if why.startswith("longer"):
                        self._send(sock, self._error_answer(ERROR_INCORRECT_DATA, "Сообщение слишком длинное"), None)
                return
            entry = {"conn": number, "length": len(message), "violations": [], "answer": None}
            if message == RECOVERY:
                entry["kind"] = "getLastResult"
                with self.calling, self.lock:
                    answer = self.last_answer
                if answer is None:
                    entry["violations"].append("getLastResult before any method call")
                    answer = self._error_answer(ERROR_NO_CONNECTION, "Нет результата")
            else:
                with self.calling:
                    answer = self._method(message, entry, sock)
                if entry.get("dropped"):
                    return  # the connection went while the register ran the call
            fault = self.take_fault()
            self.record(entry)
            entry["answer"] = {"length": len(answer), "fault": fault[0] if fault else None}
            if not self._send(sock, answer, fault):
                return

    @staticmethod
    def _error_answer(code, text):
        return json.dumps({"data": {"params": []}, "result": {"error": code, "description": text}},
                          ensure_ascii=False, separators=(",", ":")).encode("utf-8")

    def _method(self, message, entry, sock):
        try:
            call = loads_noting(message.decode("utf-8"), entry["violations"])
        except (UnicodeDecodeError, ValueError) as e:
            entry["kind"] = "invalid"
            entry["violations"].append("not JSON: %s" % e)
            return self._error_answer(ERROR_INCORRECT_DATA, "Некорректный запрос")
        entry["kind"] = "methodCall"
        if not isinstance(call, dict) or call.get("type") != "methodCall" or not isinstance(call.get("methodName"), str):
            entry["violations"].append("not a methodCall with a methodName")
            return self._error_answer(ERROR_INCORRECT_DATA, "Некорректный запрос")
        method = call["methodName"]
        params = call.get("params", [])
        entry["method"] = method
        if not isinstance(params, list):
            entry["violations"].append("params is not an array")
            params = []
        write = any(isinstance(p, dict) and p.get("id") == PARAM_FILENAME and p.get("write") is True for p in params)
        file_in = None
        shown = []
        entries = []
        for p in params:
            if not isinstance(p, dict):
                entry["violations"].append("a parameter that is not an object")
                continue
            shown.append({k: (("<%d bytes of Base64>" % len(v)) if k == "value" and p.get("id") == PARAM_FILENAME and isinstance(v, str) else v)
                          for k, v in p.items()})
            if p.get("id") == PARAM_FILENAME and not p.get("write"):
                if "value" not in p:
                    entry["violations"].append("FILENAME without write and without value")
                else:
                    try:
                        file_in = base64.b64decode(p.get("value") or "", validate=True)
                    except (ValueError, TypeError):
                        entry["violations"].append("FILENAME value is not Base64")
            if p.get("id") == PARAM_FILENAME and p.get("write") and "value" in p:
                entry["violations"].append("FILENAME with write carries a value")
            e = to_entry(p, write, entry["violations"])
            if e is not None:
                entries.append(e)
        entry["params"] = shown
        if file_in is not None:
            entry["file_length"] = len(file_in)
        if self.drops.take(method):
            # The connection goes while the register runs the call; its answer is still the last result.
            entry["dropped"] = True
            entry["answer"] = {"length": 0, "fault": "connection dropped during the call"}
            self.record(entry)
            self.shut(sock)
        canned = self.canned.get(method)
        if canned is not None:
            answer = json.dumps(canned, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
        elif not self.register:
            answer = self._error_answer(0, "")
        else:
            request = {"m": method, "w": write, "p": entries}
            if file_in:
                request["f"] = bsoncodec.Binary(file_in)
            result, code, text = self.register.call(request)
            out = [from_entry(e) for e in result.get("p", []) if isinstance(e, dict)]
            if write:
                out.append({"type": 3, "id": PARAM_FILENAME,
                            "value": base64.b64encode(bytes(result.get("f") or b"")).decode("ascii")})
            answer = json.dumps({"data": {"params": out}, "result": {"error": code, "description": text}},
                                ensure_ascii=False, separators=(",", ":")).encode("utf-8")
        entry["result"] = json.loads(answer.decode("utf-8")).get("result")
        with self.lock:
            self.last_answer = answer
        return answer

    def _send(self, sock, answer, fault):
        """Writes one answer (with its 0 byte), spoiled by fault; False when the
        connection is to end."""
        name, value = fault if fault else (None, 0)
        data = answer + b"\0"
        try:
            if name == "drop":
                return True
            if name == "close":
                return False
            if name == "truncate":
                sock.sendall(data[:value])
                return False
            if name == "no-terminator":
                sock.sendall(answer)
                return True
            if name == "endless":
                # Bytes without a 0 byte, value of them, then the connection stays silent.
                sent = 0
                while sent < value and not self.done.is_set():
                    n = min(65536, value - sent)
                    sock.sendall(b" " * n)
                    sent += n
                return True
            if name == "not-json":
                sock.sendall(b"<html>not json</html>\0")
                return True
            if name == "delay":
                time.sleep(value / 1000.0)
            if name == "drip":
                drip(sock.sendall, data, value)
                return True
            sock.sendall(data)
            return True
        except OSError:
            return False

    def command(self, command, args, line):
        if command == "last-result":
            with self.lock:
                return [self.last_answer.decode("utf-8") if self.last_answer else "null"]
        if command == "state":
            with self.lock:
                conns = len(self.connections)
            return ["connections=%d" % conns, "register_open=%d" % (self.register.is_open() if self.register else 0)]
        raise ControlError("unknown command " + command)


def main():
    p = argparse.ArgumentParser(description="Register driver service stand-in (JSON over TCP on 127.0.0.1)")
    add_common_arguments(p)
    add_register_arguments(p)
    p.add_argument("--max-message", type=int, default=16 * 1024 * 1024, help="longest message accepted")
    add_limit_arguments(p, "how long a begun message may take", 900000)
    run_with_register(Standin, p)


if __name__ == "__main__":
    main()
