#!/usr/bin/env python3
"""Cloud stand-in: a local counterpart of the cloud HTTP API of the kitchen
terminal, for tests and local runs. Standard library only.

It listens on 127.0.0.1 only and keeps one venue in memory, seeded from a JSON
fixture. Every API request is recorded; a control API under "/__standin"
exposes the record, the venue state and fault switches. See README.md.

    python3 standin.py --port 0 --port-file /tmp/standin.port
"""

import argparse
import copy
import gzip
import hashlib
import http.server
import ipaddress
import json
import os
import random
import re
import secrets
import signal
import socket
import socketserver
import sys
import threading
import time
import traceback
import uuid as uuidlib
from urllib.parse import parse_qs, unquote, urlsplit

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_FIXTURE = os.path.join(HERE, "fixtures", "demo-venue.json")
SCHEMA_FILE = os.path.join(HERE, "schema.json")

LISTEN_HOST = "127.0.0.1"


def quiet_ports(tries=200):
    """Random ports below the kernel's ephemeral range, to try in turn."""
    low = 32768
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            low = int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        pass
    first = 10000 if low > 11000 else 1024
    if low - first < 100:
        return []
    rng = random.SystemRandom()
    return [rng.randrange(first, low) for _ in range(tries)]
API_PREFIX = "/terminal"
CONTROL_PREFIX = "/__standin"
MAX_BODY = 64 * 1024 * 1024
MAX_RECORDED_TEXT = 65536
MASK = "***"
SECRET_KEYS = frozenset({"pin", "password", "access_token", "refresh_token", "token", "secret", "apiToken"})

# Error codes of the cloud API that the terminal knows.
E_UUID_REQUIRED = 1001
E_REGISTRATION_PENDING = 1002
E_ALREADY_REGISTERED = 1003
E_NO_APP = 1004
E_NO_VERSION_NAME = 1005
E_NO_VERSION_CODE = 1006
E_OUTDATED = 1007
E_REGISTERED_ELSEWHERE = 1008

API_MESSAGES = {
    E_UUID_REQUIRED: "uuid is required",
    E_REGISTRATION_PENDING: "A registration request for this uuid has already been sent",
    E_ALREADY_REGISTERED: "A terminal with this uuid is already registered",
    E_NO_APP: "The X-App header is required",
    E_NO_VERSION_NAME: "The X-Version-Name header is required",
    E_NO_VERSION_CODE: "The X-Version-Code header is required",
    E_OUTDATED: "This version of the application is outdated, please update it",
    E_REGISTERED_ELSEWHERE: "A terminal with this uuid is already registered in another domain",
}

DEFAULT_SETTINGS = {
    "access_expires_in": 3600,
    "refresh_expires_in": 30 * 24 * 3600,
    "min_version_code": 0,
    "latest_version_code": 0,
    "auto_approve": False,
    "strict": True,
    "clock_offset": 0,
    "page_size": 20,
}

DEVICE_HEADERS = ("X-Os-Version", "X-Os-Model", "X-Architecture")
SCREEN_NUMBER_HEADERS = ("X-Screen-Width", "X-Screen-Height", "X-Screen-Dpi")
SCREEN_INT_HEADERS = ("X-Screen-Orientation", "X-Thread-Pool")

# What each endpoint must send: Content-Type ("json", "multipart" or None for
# not checked), bearer token, device and screen header groups, and whether it
# asks for gzip itself (Accept-Encoding exactly "gzip").
PROFILES = {
    "registration": {"ct": "json", "auth": False, "device": True, "screen": True, "gzip": False},
    "token": {"ct": "json", "auth": False, "device": True, "screen": True, "gzip": False},
    "refresh": {"ct": "json", "auth": False, "device": True, "screen": False, "gzip": False},
    "sync-db": {"ct": "json", "auth": True, "device": False, "screen": False, "gzip": True},
    "logs": {"ct": "json", "auth": True, "device": False, "screen": False, "gzip": True},
    "sync-off": {"ct": "json", "auth": True, "device": False, "screen": False, "gzip": False},
    "upload": {"ct": "multipart", "auth": True, "device": False, "screen": False, "gzip": False},
    "ping": {"ct": None, "auth": False, "device": False, "screen": False, "gzip": False},
    "resource": {"ct": "json", "auth": True, "device": False, "screen": False, "gzip": True},
}

# Resource paths below "/terminal/v1": "orders" lives in the "order" table,
# the warehouse documents in collections of their own.
RESOURCE_COLLECTIONS = {
    "warehouse/writeoffs": "warehouse_writeoffs",
    "warehouse/invoices": "warehouse_invoices",
    "warehouse/inventories": "warehouse_inventories",
}
RESOURCE_PATHS = ("orders",) + tuple(RESOURCE_COLLECTIONS)

LOG_LINE_TYPES = {"timestamp": int, "level": int, "message": str, "file": str, "line": int, "function": str}

FAULT_KINDS = ("delay", "status", "encoding", "badgzip", "cutgzip", "plain", "notjson", "close", "reply", "refuse",
               "redirect")
REDIRECT_STATUSES = (301, 302, 303, 307, 308)

NOW_RE = re.compile(r"^@now(?:([+-])(\d+))?$")
INT_RE = re.compile(r"^-?\d+$")
SCREEN_NUMBER_RE = re.compile(r"^-?\d+(?:\.\d+)?(?:e[+-]?\d+)?$")
UPLOAD_TYPE_RE = re.compile(r"^[A-Za-z0-9_.-]+$")
TABLE_NAME_RE = re.compile(r"^[a-z][a-z0-9_]*$")
# A secret member inside a body that is not valid JSON (masked before recording).
SECRET_TEXT_RE = re.compile(r'("(?:%s)"\s*:\s*")(?:[^"\\]|\\.)+(?:"|$)' % "|".join(sorted(SECRET_KEYS)))


class ApiError(Exception):
    """An error answer of the API: HTTP status and the body {"code", "message"}."""

    def __init__(self, status, code, message=None):
        super().__init__(message)
        self.status = status
        self.code = code
        self.message = message if message is not None else API_MESSAGES.get(code, "Error")

    def reply(self):
        return Reply(self.status, {"code": self.code, "message": self.message})


class ControlError(Exception):
    def __init__(self, status, message):
        super().__init__(message)
        self.status = status
        self.message = message


class FixtureError(Exception):
    pass


# --------------------------------------------------------------------------
# Small helpers


def is_int(value):
    return isinstance(value, int) and not isinstance(value, bool)


def compact_json(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def mask_secrets(value):
    """A copy of a JSON value with every non-empty secret member replaced by ***."""
    if isinstance(value, dict):
        return {k: (MASK if k in SECRET_KEYS and v not in (None, "") else mask_secrets(v)) for k, v in value.items()}
    if isinstance(value, list):
        return [mask_secrets(v) for v in value]
    return value


def resolve_now(value, now):
    """Replaces the texts "@now", "@now-N" and "@now+N" by Unix seconds."""
    if isinstance(value, str):
        m = NOW_RE.match(value)
        if not m:
            return value
        offset = int(m.group(2) or 0)
        return now - offset if m.group(1) == "-" else now + offset
    if isinstance(value, dict):
        return {k: resolve_now(v, now) for k, v in value.items()}
    if isinstance(value, list):
        return [resolve_now(v, now) for v in value]
    return value


def public_row(row):
    return {k: v for k, v in row.items() if not k.startswith("_")}


def split_host(hostport):
    """(host, subdomain) of a Host value; no subdomain for addresses and one-label names."""
    host = (hostport or "").strip()
    if host.startswith("["):
        host = host[1:].split("]", 1)[0]
    elif host.count(":") == 1:
        host = host.split(":", 1)[0]
    host = host.lower()
    try:
        ipaddress.ip_address(host)
        return host, None
    except ValueError:
        pass
    labels = host.split(".")
    if len(labels) >= 2 and labels[0]:
        return host, labels[0]
    return host, None


def parse_multipart(body, content_type):
    """Parts of a multipart/form-data body: name, filename, headers and data."""
    m = re.search(r'boundary="?([^";]+)"?', content_type or "")
    if not m:
        return None
    delimiter = b"--" + m.group(1).strip().encode("latin-1")
    parts = []
    chunks = body.split(delimiter)
    for chunk in chunks[1:]:
        if chunk.startswith(b"--"):
            break
        if chunk.startswith(b"\r\n"):
            chunk = chunk[2:]
        head, sep, data = chunk.partition(b"\r\n\r\n")
        if not sep:
            continue
        if data.endswith(b"\r\n"):
            data = data[:-2]
        headers = {}
        for line in head.split(b"\r\n"):
            name, _, val = line.decode("utf-8", "replace").partition(":")
            headers[name.strip().lower()] = val.strip()
        disposition = headers.get("content-disposition", "")
        name = re.search(r'(?:^|[;\s])name="([^"]*)"', disposition)
        filename = re.search(r'filename="([^"]*)"', disposition)
        parts.append({
            "name": name.group(1) if name else None,
            "filename": filename.group(1) if filename else None,
            "content_type": headers.get("content-type"),
            "disposition": disposition,
            "data": data,
        })
    return parts


def load_schema(path=SCHEMA_FILE):
    with open(path, "r", encoding="utf-8") as f:
        schema = json.load(f)
    schema.setdefault("keys", {})
    schema.setdefault("tables", {})
    return schema


def load_fixture(path, now):
    """Reads a fixture file: times resolved, config section values as JSON text."""
    try:
        with open(path, "r", encoding="utf-8") as f:
            raw = json.load(f)
    except (OSError, ValueError) as e:
        raise FixtureError(f"cannot read the fixture {path}: {e}") from e
    if not isinstance(raw, dict):
        raise FixtureError("the fixture must be a JSON object")
    data = resolve_now(raw, now)
    for member, kind in (("venue", dict), ("settings", dict), ("terminals", list), ("tables", dict), ("resources", dict)):
        if member in data and not isinstance(data[member], kind):
            raise FixtureError(f'"{member}" must be a JSON {"object" if kind is dict else "array"}')
    tables = data.setdefault("tables", {})
    for name, rows in tables.items():
        if not TABLE_NAME_RE.match(name):
            raise FixtureError(f"bad table name {name!r}")
        if not isinstance(rows, list) or any(not isinstance(r, dict) for r in rows):
            raise FixtureError(f"table {name}: rows must be an array of objects")
    for row in tables.get("config", []):
        if "value" in row and not isinstance(row["value"], str):
            row["value"] = compact_json(row["value"])
    for term in data.get("terminals", []):
        if not isinstance(term, dict) or not isinstance(term.get("uuid"), str) or not term["uuid"]:
            raise FixtureError("every terminal needs a non-empty text uuid")
        if not isinstance(term.get("config", {}), dict):
            raise FixtureError("a terminal's config must be an object of sections")
    for name, items in data.get("resources", {}).items():
        if not isinstance(items, list) or any(not isinstance(i, dict) for i in items):
            raise FixtureError(f"resource {name}: items must be an array of objects")
    return data


def check_rows(schema, tables):
    """Problems of fixture rows against the terminal's columns (for the tables the schema lists)."""
    problems = []
    for name, rows in tables.items():
        spec = schema["tables"].get(name)
        if spec is None:
            continue
        columns = set(spec["columns"])
        for i, row in enumerate(rows):
            for col in row:
                if col not in columns:
                    problems.append(f"{name}[{i}]: {col!r} is not a column of the table")
            for col in spec["not_null"]:
                if row.get(col) is None:
                    problems.append(f"{name}[{i}]: NOT NULL column {col!r} is missing")
    return problems


# --------------------------------------------------------------------------
# The venue


class Venue:
    """Everything the cloud keeps for one venue. Callers hold the server lock."""

    def __init__(self, fixture, schema, now):
        self.schema = schema
        venue = fixture.get("venue", {})
        self.domain = venue.get("domain") or None
        self.name = venue.get("name", "")
        self.tables = {}
        for name, rows in fixture.get("tables", {}).items():
            self.tables.setdefault(name, {})
            for row in rows:
                changed = row.get("updated_at") if is_int(row.get("updated_at")) else now
                self.put_row(name, dict(row), changed)
        self.terminals = {}
        for term in fixture.get("terminals", []):
            # A terminal's own sections count as changed when the venue's section did.
            self.upsert_terminal(term, now, lambda key: self.tables.get("config", {}).get(key, {}).get("_changed_at", now))
        self.resources = {coll: {} for coll in RESOURCE_COLLECTIONS.values()}
        self.next_resource_id = 1
        for coll, items in fixture.get("resources", {}).items():
            bucket = self.resources.setdefault(coll, {})
            for item in items:
                item = dict(item)
                if not is_int(item.get("id")):
                    item["id"] = self.next_resource_id
                self.next_resource_id = max(self.next_resource_id, item["id"] + 1)
                bucket[item["id"]] = item
        self.access_tokens = {}
        self.refresh_tokens = {}
        self.logs = []
        self.uploads = []

    # rows

    def key_column(self, table):
        return self.schema["keys"].get(table)

    def row_key(self, table, row):
        candidates = [self.key_column(table)] if self.key_column(table) else []
        candidates += ["uuid", "id", "key"]
        for col in candidates:
            value = row.get(col)
            if value is not None and value != "":
                return str(value)
        return None

    def put_row(self, table, row, changed_at, origin=None):
        key = self.row_key(table, row)
        if key is None:
            return None
        row["_changed_at"] = changed_at
        if origin:
            row["_origin"] = origin
        self.tables.setdefault(table, {})[key] = row
        return key

    def merge_row(self, table, fields, changed_at, origin=None, newer_wins=True):
        """Merges fields over the stored row; with newer_wins an older change is ignored."""
        key = self.row_key(table, fields)
        if key is None:
            return None, "no-key"
        stored = self.tables.get(table, {}).get(key)
        if stored is not None:
            incoming, current = fields.get("updated_at"), stored.get("updated_at")
            if newer_wins and is_int(incoming) and is_int(current) and current > incoming:
                return key, "older"
            row = dict(stored)
            row.update(fields)
            result = "updated"
        else:
            row = dict(fields)
            result = "created"
        self.put_row(table, row, changed_at, origin)
        return key, result

    def pull(self, updated_after, only, terminal_uuid):
        names = list(dict.fromkeys(only)) if only else list(self.tables)
        term = self.terminals.get(terminal_uuid) or {}
        out = {}
        for name in names:
            rows = self.tables.get(name, {})
            if name == "config" and term.get("config_rows"):
                rows = dict(rows)
                rows.update(term["config_rows"])
            changed = [public_row(r) for r in rows.values() if r.get("_changed_at", 0) > updated_after]
            if changed:
                out[name] = changed
        return out

    # terminals

    def upsert_terminal(self, spec, now, config_time=None):
        uuid = spec["uuid"]
        term = self.terminals.get(uuid) or {"uuid": uuid, "status": "pending", "registered_at": now}
        for member in ("status", "domain", "name"):
            if member in spec:
                term[member] = spec[member]
        if "config" in spec:
            rows = {}
            for key, value in spec["config"].items():
                changed = config_time(key) if config_time else now
                rows[key] = {"key": key, "value": value if isinstance(value, str) else compact_json(value),
                             "updated_at": changed, "_changed_at": changed}
            term["config_rows"] = rows
        term.setdefault("sync_off", False)
        self.terminals[uuid] = term
        return term

    def terminal_view(self, term):
        view = {k: v for k, v in term.items() if k != "config_rows"}
        view["config"] = {}
        for key, row in term.get("config_rows", {}).items():
            try:
                view["config"][key] = json.loads(row["value"])
            except ValueError:
                view["config"][key] = row["value"]
        return mask_secrets(view)

    # tokens

    def issue_tokens(self, uuid, access_ttl, refresh_ttl):
        access, refresh = secrets.token_hex(24), secrets.token_hex(24)
        t = time.time()
        self.access_tokens[access] = {"uuid": uuid, "expires_at": t + access_ttl}
        self.refresh_tokens[refresh] = {"uuid": uuid, "expires_at": t + refresh_ttl}
        return access, refresh

    def token_status(self, table, token):
        if token is None:
            return "missing", None
        if token == "":
            return "empty", None
        info = table.get(token)
        if info is None:
            return "unknown", None
        if time.time() >= info["expires_at"]:
            return "expired", info["uuid"]
        term = self.terminals.get(info["uuid"])
        if term is None or term.get("status") != "active":
            return "revoked", info["uuid"]
        return "valid", info["uuid"]

    def expire_tokens(self, refresh_too):
        past = time.time() - 1
        for info in self.access_tokens.values():
            info["expires_at"] = past
        if refresh_too:
            for info in self.refresh_tokens.values():
                info["expires_at"] = past

    # resources

    def find_order_key(self, ident):
        for key, row in self.tables.get("order", {}).items():
            if INT_RE.match(ident) and row.get("id") == int(ident):
                return key
            if row.get("uuid") == ident:
                return key
        return None

    def find_item_id(self, coll, ident):
        bucket = self.resources[coll]
        if INT_RE.match(ident) and int(ident) in bucket:
            return int(ident)
        for item_id, item in bucket.items():
            if item.get("uuid") == ident:
                return item_id
        return None


# --------------------------------------------------------------------------
# Requests, replies and the request record


class Request:
    def __init__(self, method, path, raw_path, query, raw_query, headers, body, host, peer, connection=None):
        self.method = method
        self.path = path
        self.raw_path = raw_path
        self.query = query
        self.raw_query = raw_query
        self.headers = headers
        self.body = body
        self.host = host
        self.peer = peer
        self.connection = connection

    def header(self, name):
        return self.headers.get(name)

    @property
    def accepts_gzip(self):
        value = self.header("Accept-Encoding") or ""
        return "gzip" in [t.split(";")[0].strip().lower() for t in value.split(",")]

    @property
    def media_type(self):
        return (self.header("Content-Type") or "").split(";")[0].strip().lower()

    def json_body(self):
        if not self.body:
            return None, "empty body"
        try:
            return json.loads(self.body.decode("utf-8")), None
        except (UnicodeDecodeError, ValueError) as e:
            return None, str(e)


class Reply:
    def __init__(self, status, obj=None, raw=None, content_type="application/json; charset=utf-8"):
        self.status = status
        self.obj = obj
        self.raw = raw
        self.content_type = content_type
        self.compress = None          # None: gzip when the request accepts it
        self.encoding_header = None   # a forced Content-Encoding value ("" drops the header)
        self.close = False
        self.after = None             # called with the connection after the reply is written
        self.cut_percent = None       # keep only this share of the gzip body (a body cut short)
        self.location = None          # the Location header of a redirect

    def render(self, accepts_gzip):
        if self.status in (204, 304) or (self.obj is None and self.raw is None):
            body = b""
        elif self.raw is not None:
            body = self.raw
        else:
            body = compact_json(self.obj).encode("utf-8")
        compress = accepts_gzip if self.compress is None else self.compress
        encoding = None
        if body and (compress or self.cut_percent is not None):
            body = gzip.compress(body, mtime=0)
            encoding = "gzip"
            if self.cut_percent is not None:
                body = body[:max(1, len(body) * self.cut_percent // 100)]
        if self.encoding_header is not None:
            encoding = self.encoding_header or None
        headers = []
        if body:
            headers.append(("Content-Type", self.content_type))
        if encoding:
            headers.append(("Content-Encoding", encoding))
        if self.status not in (204, 304):
            headers.append(("Content-Length", str(len(body))))
        if self.location is not None:
            headers.append(("Location", self.location))
        if self.close:
            headers.append(("Connection", "close"))
        return headers, body, encoding


def describe_body(req):
    """The request body as the record shows it: decoded, secrets masked."""
    if not req.body:
        return "none", None
    if req.media_type == "multipart/form-data":
        parts = parse_multipart(req.body, req.header("Content-Type"))
        if parts is not None:
            return "multipart", [{"name": p["name"], "filename": p["filename"], "content_type": p["content_type"],
                                  "size": len(p["data"]), "sha256": hashlib.sha256(p["data"]).hexdigest()}
                                 for p in parts]
    value, err = req.json_body()
    if err is None:
        return "json", mask_secrets(value)
    text = req.body[:MAX_RECORDED_TEXT].decode("utf-8", "replace")
    return "text", SECRET_TEXT_RE.sub(lambda m: m.group(1) + MASK + '"', text)


def recorded_headers(req):
    out = {}
    for name, value in req.headers.items():
        if name.lower() == "authorization":
            value = "Bearer " + (MASK if value[7:] else "") if value.startswith("Bearer ") else MASK
        out[name] = out[name] + ", " + value if name in out else value
    return out


class Recorder:
    def __init__(self, path=None):
        self.lock = threading.Lock()
        self.records = []
        self.seq = 0
        self.file = open(path, "a", encoding="utf-8") if path else None

    def start(self, req):
        kind, body = describe_body(req)
        with self.lock:
            self.seq += 1
            rec = {
                "seq": self.seq,
                "time": time.time(),
                "method": req.method,
                "path": req.path,
                "query": req.query,
                "raw_query": req.raw_query,
                "host": req.host,
                "subdomain": None,
                "endpoint": None,
                "headers": recorded_headers(req),
                "body_kind": kind,
                "body": body,
                "body_bytes": len(req.body),
                "auth": None,
                "violations": [],
                "fault": None,
                "response": None,
            }
            self.records.append(rec)
            return rec

    def update(self, rec, **fields):
        with self.lock:
            rec.update(fields)

    def finish(self, rec, status=None, encoding=None, api_code=None, closed=False):
        with self.lock:
            rec["response"] = {"status": status, "encoding": encoding, "code": api_code, "closed": closed}
            if self.file:
                self.file.write(json.dumps(rec, ensure_ascii=False) + "\n")
                self.file.flush()

    def list(self, since=0, endpoint=None, path=None):
        with self.lock:
            chosen = [r for r in self.records if r["seq"] > since
                      and (endpoint is None or r["endpoint"] == endpoint)
                      and (path is None or r["path"] == path)]
            return copy.deepcopy(chosen), self.seq

    def clear(self):
        with self.lock:
            self.records = []


# --------------------------------------------------------------------------
# Faults


def normalise_fault_path(path):
    if path in (None, "", "*"):
        return None
    if not path.startswith("/"):
        path = "/" + path
    if not path.startswith(API_PREFIX + "/"):
        path = API_PREFIX + path
    return path


def validate_fault(spec):
    if not isinstance(spec, dict):
        raise ValueError("a fault must be a JSON object")
    kind = spec.get("kind")
    if kind not in FAULT_KINDS:
        raise ValueError(f"unknown fault kind {kind!r}; one of {', '.join(FAULT_KINDS)}")
    fault = dict(spec)
    fault["path"] = normalise_fault_path(spec.get("path"))
    method = spec.get("method")
    if method is not None and not isinstance(method, str):
        raise ValueError("method must be a text")
    fault["method"] = method.upper() if method else None
    endpoint = spec.get("endpoint")
    if endpoint is not None and not isinstance(endpoint, str):
        raise ValueError("endpoint must be a text")
    count = spec.get("count")
    if count is not None and (not is_int(count) or count < 1):
        raise ValueError("count must be a positive integer")
    if kind in ("delay", "refuse") or "ms" in spec:
        ms = spec.get("ms")
        if kind == "refuse" and ms is None:
            pass
        elif not is_int(ms) or ms < 0:
            raise ValueError("ms must be a non-negative integer")
    if "status" in spec and (not is_int(spec["status"]) or not 100 <= spec["status"] <= 599):
        raise ValueError("status must be an HTTP status code")
    if kind == "encoding" and not isinstance(spec.get("value"), str):
        raise ValueError('an encoding fault needs a text "value"')
    if kind == "encoding" and spec.get("body", "plain") not in ("plain", "gzip"):
        raise ValueError('body must be "plain" or "gzip"')
    if kind == "notjson" and not isinstance(spec.get("text", ""), str):
        raise ValueError("text must be a text")
    if kind == "cutgzip" and (not is_int(spec.get("percent", 50)) or not 0 < spec.get("percent", 50) < 100):
        raise ValueError("percent must be an integer between 1 and 99")
    if kind == "redirect":
        if not isinstance(spec.get("location"), str) or not spec["location"]:
            raise ValueError('a redirect fault needs a text "location"')
        if spec.get("status", 302) not in REDIRECT_STATUSES:
            raise ValueError("a redirect status is one of " + ", ".join(map(str, REDIRECT_STATUSES)))
    return fault


class Faults:
    def __init__(self):
        self.lock = threading.Lock()
        self.items = []
        self.next_id = 1

    def add(self, spec):
        fault = validate_fault(spec)
        with self.lock:
            fault["id"] = self.next_id
            self.next_id += 1
            self.items.append(fault)
            return dict(fault)

    def take(self, req, endpoint=None):
        with self.lock:
            for fault in self.items:
                path = fault["path"]
                if fault["method"] and fault["method"] != req.method:
                    continue
                if fault.get("endpoint") is not None and fault["endpoint"] != endpoint:
                    continue
                if path is not None:
                    if path.endswith("*"):
                        if not req.path.startswith(path[:-1]):
                            continue
                    elif req.path != path:
                        continue
                if fault.get("count") is not None:
                    fault["count"] -= 1
                    if fault["count"] <= 0:
                        self.items.remove(fault)
                return dict(fault)
        return None

    def list(self):
        with self.lock:
            return [dict(f) for f in self.items]

    def remove(self, fault_id):
        with self.lock:
            before = len(self.items)
            self.items = [f for f in self.items if f["id"] != fault_id]
            return len(self.items) != before

    def clear(self):
        with self.lock:
            self.items = []


# --------------------------------------------------------------------------
# The server


class Standin(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, options, schema):
        self.options = options
        self.schema = schema
        self.lock = threading.RLock()
        self.recorder = Recorder(options.record_file)
        self.faults = Faults()
        self.verbose = options.verbose
        self.connections = set()
        self.conn_lock = threading.Lock()
        self.wake = threading.Event()
        self.ctl = threading.Condition()
        self.stopping = False
        self.pending_refuse = None
        self.refusing = False
        self.refuse_generation = 0
        self.refuse_deadline = None
        self.resumed = False
        self.settings = {}
        self.venue = None
        super().__init__((LISTEN_HOST, options.port), Handler)
        self.port = self.server_address[1]
        self.reset_state()

    def server_bind(self):
        # A free port asked for (port 0) is taken below the kernel's ephemeral
        # range: while refusing, the port is closed for a while, and a port of
        # that range could meanwhile be handed to another program's outgoing
        # connection or listener, so that listening again would fail.
        if self.server_address[1] == 0:
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            for port in quiet_ports():
                try:
                    self.socket.bind((LISTEN_HOST, port))
                except OSError:
                    continue
                self.server_address = self.socket.getsockname()
                break
            else:
                socketserver.TCPServer.server_bind(self)
        else:
            socketserver.TCPServer.server_bind(self)
        # No host name look-up: the server name is the loopback address itself.
        self.server_name = LISTEN_HOST
        self.server_port = self.server_address[1]

    # state

    def now(self):
        return int(time.time()) + int(self.settings.get("clock_offset", 0))

    def initial_settings(self, fixture):
        settings = dict(DEFAULT_SETTINGS)
        for key, value in fixture.get("settings", {}).items():
            if key not in settings:
                raise FixtureError(f"unknown setting {key!r}")
            wanted_bool = isinstance(DEFAULT_SETTINGS[key], bool)
            if (wanted_bool and not isinstance(value, bool)) or (not wanted_bool and not is_int(value)):
                raise FixtureError(f"setting {key} must be {'true or false' if wanted_bool else 'an integer'}")
            settings[key] = value
        for key in DEFAULT_SETTINGS:
            value = getattr(self.options, key, None)
            if value is not None:
                settings[key] = value
        return settings

    def reset_state(self):
        """Back to the start: the fixture read again, settings and faults as started, no record."""
        fixture_now = int(time.time()) + int(self.options.clock_offset or 0)
        fixture = load_fixture(self.options.fixture, fixture_now)
        for problem in check_rows(self.schema, fixture["tables"]):
            sys.stderr.write(f"cloud-standin: fixture warning: {problem}\n")
        with self.lock:
            self.settings = self.initial_settings(fixture)
            self.venue = Venue(fixture, self.schema, fixture_now)
        self.faults.clear()
        for spec in self.options.start_faults:
            self.faults.add(spec)
        self.recorder.clear()
        self.wake_delays()

    def wake_delays(self):
        old, self.wake = self.wake, threading.Event()
        old.set()

    # connections, refusing and stopping

    def track(self, conn):
        with self.conn_lock:
            self.connections.add(conn)

    def untrack(self, conn):
        with self.conn_lock:
            self.connections.discard(conn)

    def drop_connections(self, exclude=None):
        with self.conn_lock:
            conns = [c for c in self.connections if c is not exclude]
        for conn in conns:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def begin_refuse(self, ms, exclude=None):
        """Stops listening (and drops open connections) for ms milliseconds, or until resumed.

        Returns the generation to hand to wait_refusing, or None when already refusing."""
        with self.ctl:
            deadline = None if ms is None else time.monotonic() + ms / 1000.0
            if self.refusing:
                self.refuse_deadline = deadline
                self.ctl.notify_all()
                return None
            self.pending_refuse = {"deadline": deadline, "exclude": exclude}
            # A resume counts from the request on: the listener closes before
            # the cycle takes the lock, and a resume that comes in between
            # ends the cycle instead of being forgotten.
            self.resumed = False
            generation = self.refuse_generation
        threading.Thread(target=self.shutdown, daemon=True).start()
        return generation

    def wait_refusing(self, generation, timeout=60.0):
        """Waits until the listener of the refuse cycle after generation is closed."""
        if generation is None:
            return
        with self.ctl:
            self.ctl.wait_for(lambda: self.refuse_generation > generation or self.stopping, timeout)

    def resume(self):
        with self.ctl:
            self.resumed = True
            self.ctl.notify_all()

    def stop(self):
        with self.ctl:
            self.stopping = True
            self.ctl.notify_all()
        self.wake_delays()
        threading.Thread(target=self.shutdown, daemon=True).start()

    def rebind(self):
        last = None
        for _ in range(100):
            sock = socket.socket(self.address_family, self.socket_type)
            try:
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                sock.bind((LISTEN_HOST, self.port))
                sock.listen(self.request_queue_size)
                self.socket = sock
                return
            except OSError as e:
                last = e
                sock.close()
                with self.ctl:
                    self.ctl.wait(0.05)
        raise OSError(f"cannot listen on port {self.port} again: {last}")

    def refuse_cycle(self, deadline, exclude=None):
        self.socket.close()
        self.drop_connections(exclude)
        with self.ctl:
            self.refusing = True
            self.refuse_generation += 1
            self.ctl.notify_all()
            self.refuse_deadline = deadline
            # This runs on the main thread, which is also where the signal
            # handlers run (resume by SIGUSR2): a signal that comes just before
            # a long wait would only be handled after it, so the wait is cut
            # into short ones.
            while not self.stopping and not self.resumed:
                if self.refuse_deadline is None:
                    self.ctl.wait(0.05)
                    continue
                left = self.refuse_deadline - time.monotonic()
                if left <= 0:
                    break
                self.ctl.wait(min(left, 0.05))
            self.refusing = False
            stopping = self.stopping
        if not stopping:
            self.rebind()

    def run(self, initial_refuse_ms=None, started=None):
        if initial_refuse_ms is not None:
            self.refuse_cycle(started + initial_refuse_ms / 1000.0)
        while True:
            with self.ctl:
                if self.stopping:
                    break
            self.serve_forever(poll_interval=0.05)
            with self.ctl:
                if self.stopping:
                    break
                pending, self.pending_refuse = self.pending_refuse, None
            if pending is not None:
                self.refuse_cycle(pending["deadline"], pending["exclude"])
        self.socket.close()
        self.drop_connections()

    # API

    def classify(self, req):
        """The endpoint name of a request from its path (and, for the token path, its grant)."""
        if not req.path.startswith(API_PREFIX + "/"):
            return None
        endpoint = self.match_endpoint(req.path[len(API_PREFIX):])[0]
        if endpoint == "token":
            body, err = req.json_body()
            if err is None and isinstance(body, dict) and body.get("grant_type") == "refresh_token":
                return "refresh"
        return endpoint

    def handle_api(self, req):
        rec = self.recorder.start(req)
        endpoint = self.classify(req)
        self.recorder.update(rec, endpoint=endpoint)
        fault = self.faults.take(req, endpoint)
        kind = fault["kind"] if fault else None
        if fault:
            self.recorder.update(rec, fault={"id": fault["id"], "kind": kind})
        if kind == "delay":
            self.wake.wait(fault["ms"] / 1000.0)
            kind = None
        if kind == "close":
            self.recorder.finish(rec, closed=True)
            return None
        if kind in ("status", "notjson", "reply", "redirect"):
            reply = self.fault_reply(fault)
        else:
            reply = self.route_api(req, rec)
            if kind == "encoding":
                reply.compress = fault.get("body", "plain") == "gzip"
                reply.encoding_header = fault["value"]
            elif kind == "badgzip":
                reply.compress = False
                reply.encoding_header = "gzip"
            elif kind == "cutgzip":
                reply.cut_percent = fault.get("percent", 50)
            elif kind == "plain":
                reply.compress = False
        _, _, encoding = reply.render(req.accepts_gzip)
        api_code = reply.obj.get("code") if isinstance(reply.obj, dict) and reply.status >= 400 else None
        self.recorder.finish(rec, reply.status, encoding, api_code)
        return reply

    def fault_reply(self, fault):
        kind = fault["kind"]
        status = fault.get("status", {"status": 500, "redirect": 302}.get(kind, 200))
        if kind == "redirect":
            # The location as given, the query of the request not added.
            reply = Reply(status, {"code": status, "message": "Moved"})
            reply.location = fault["location"]
            return reply
        if kind == "status":
            if fault.get("empty"):
                reply = Reply(status, raw=b"")
                reply.compress = False
                return reply
            body = fault["body"] if "body" in fault else {
                "code": fault.get("code", status), "message": fault.get("message", "Injected failure")}
            return Reply(status, body)
        if kind == "notjson":
            reply = Reply(status, raw=fault.get("text", "<html><body>Bad gateway</body></html>").encode("utf-8"),
                          content_type="text/html; charset=utf-8")
            if fault.get("raw"):
                reply.compress = False
            return reply
        return Reply(status, fault.get("json", {}))

    def route_api(self, req, rec):
        try:
            return self.dispatch_api(req, rec)
        except ApiError as e:
            return e.reply()
        except Exception:  # a fault of the stand-in itself must not kill the connection thread
            traceback.print_exc()
            return Reply(500, {"code": 500, "message": "Internal error of the cloud stand-in"})

    def dispatch_api(self, req, rec):
        host, sub = split_host(req.host)
        self.recorder.update(rec, subdomain=sub)
        with self.lock:
            domain = self.venue.domain
        if sub is not None and domain and sub != domain:
            raise ApiError(404, 404, f"Unknown domain {sub}")
        if not req.path.startswith(API_PREFIX + "/"):
            raise ApiError(404, 404, "Not found")
        endpoint, methods, arg = self.match_endpoint(req.path[len(API_PREFIX):])
        if endpoint is None:
            raise ApiError(404, 404, "Not found")
        if req.method not in methods:
            raise ApiError(405, 405, "Method not allowed")
        self.check_base_headers(req)
        handler = {
            "registration": self.ep_registration,
            "token": self.ep_token,
            "sync-db": self.ep_sync_db,
            "logs": self.ep_logs,
            "sync-off": self.ep_sync_off,
            "upload": self.ep_upload,
            "ping": self.ep_ping,
            "resource": self.ep_resource,
        }[endpoint]
        return handler(req, rec, arg)

    @staticmethod
    def match_endpoint(path):
        fixed = {
            "/v1/registration": "registration",
            "/v1/oauth/token": "token",
            "/v2/sync-db": "sync-db",
            "/v1/logs": "logs",
            "/v1/sync-off": "sync-off",
            "/v1/ping": "ping",
        }
        if path in fixed:
            return fixed[path], ("POST",), None
        if path.startswith("/v1/uploads/"):
            return "upload", ("POST",), path[len("/v1/uploads/"):]
        if path.startswith("/v1/"):
            rest = path[len("/v1/"):]
            for res in RESOURCE_PATHS:
                if rest == res:
                    return "resource", ("GET", "POST"), (res, None)
                if rest.startswith(res + "/") and rest[len(res) + 1:] and "/" not in rest[len(res) + 1:]:
                    return "resource", ("GET", "PATCH", "DELETE"), (res, rest[len(res) + 1:])
        return None, (), None

    def check_base_headers(self, req):
        for name, code in (("X-App", E_NO_APP), ("X-Version-Name", E_NO_VERSION_NAME),
                           ("X-Version-Code", E_NO_VERSION_CODE)):
            if not (req.header(name) or "").strip():
                raise ApiError(400, code)
        version_code = req.header("X-Version-Code").strip()
        with self.lock:
            minimum = self.settings["min_version_code"]
        if INT_RE.match(version_code) and int(version_code) < minimum:
            raise ApiError(400, E_OUTDATED)

    def header_violations(self, endpoint, req):
        profile = PROFILES[endpoint]
        found = []
        version_code = (req.header("X-Version-Code") or "").strip()
        if not INT_RE.match(version_code):
            found.append(f"X-Version-Code {version_code!r} is not a decimal integer")
        support = req.header("X-Support-Mode")
        if support is not None and support != "1":
            found.append(f'X-Support-Mode is {support!r}; it is "1" or absent')
        content_type = req.header("Content-Type") or ""
        if profile["ct"] == "json" and req.media_type != "application/json":
            found.append(f"Content-Type must be application/json, got {content_type!r}")
        if profile["ct"] == "multipart" and (req.media_type != "multipart/form-data" or "boundary=" not in content_type):
            found.append(f"Content-Type must be multipart/form-data with a boundary, got {content_type!r}")
        if not profile["auth"] and req.header("Authorization") is not None:
            found.append("Authorization is sent, but this endpoint takes no token")
        if profile["gzip"] and (req.header("Accept-Encoding") or "") != "gzip":
            found.append(f"Accept-Encoding must be \"gzip\", got {req.header('Accept-Encoding')!r}")
        for name in DEVICE_HEADERS:
            value = req.header(name)
            if profile["device"] and not (value or "").strip():
                found.append(f"{name} is missing")
            elif not profile["device"] and value is not None:
                found.append(f"{name} is sent, but this endpoint takes no device headers")
        for names, pattern in ((SCREEN_NUMBER_HEADERS, SCREEN_NUMBER_RE), (SCREEN_INT_HEADERS, INT_RE)):
            for name in names:
                value = req.header(name)
                if profile["screen"]:
                    if value is None:
                        found.append(f"{name} is missing")
                    elif not pattern.match(value.strip()):
                        found.append(f"{name} {value!r} is not a number in the expected form")
                elif value is not None:
                    found.append(f"{name} is sent, but this endpoint takes no screen headers")
        if profile["ct"] == "json" and b"\n" in req.body:
            found.append("the body is not compact JSON")
        return found

    def enforce(self, rec, violations):
        self.recorder.update(rec, violations=list(violations))
        with self.lock:
            strict = self.settings["strict"]
        if violations and strict:
            raise ApiError(400, 400, "Protocol violation: " + "; ".join(violations))

    def require_bearer(self, req, rec):
        header = req.header("Authorization")
        if header is None:
            status, uuid = "missing", None
        elif not header.startswith("Bearer "):
            status, uuid = "malformed", None
        else:
            with self.lock:
                status, uuid = self.venue.token_status(self.venue.access_tokens, header[len("Bearer "):])
        self.recorder.update(rec, auth={"kind": "bearer", "status": status, "uuid": uuid})
        if status != "valid":
            message = {"expired": "The access token has expired", "revoked": "The terminal is not active"}.get(
                status, "Unauthorized")
            raise ApiError(401, 401, message)
        return uuid

    def object_body(self, req):
        value, err = req.json_body()
        if err is not None or not isinstance(value, dict):
            raise ApiError(400, 400, "The body must be a JSON object")
        return value

    # endpoints

    def remember_client(self, term, req):
        term["last_seen"] = {
            "at": self.now(),
            "headers": {k: v for k, v in recorded_headers(req).items()
                        if k.lower().startswith("x-") or k.lower() == "user-agent"},
        }

    def ep_registration(self, req, rec, _):
        body = self.object_body(req)
        violations = self.header_violations("registration", req)
        extra = sorted(set(body) - {"uuid"})
        if extra:
            violations.append(f"unexpected body members {extra}")
        if "uuid" in body and not isinstance(body["uuid"], str):
            violations.append("uuid is not a text")
        self.enforce(rec, violations)
        uuid = body.get("uuid")
        if not isinstance(uuid, str) or not uuid.strip():
            raise ApiError(400, E_UUID_REQUIRED)
        _, sub = split_host(req.host)
        with self.lock:
            term = self.venue.terminals.get(uuid)
            if term is not None:
                if term.get("status") == "active":
                    other = term.get("domain")
                    if sub is not None and other and other != sub:
                        raise ApiError(400, E_REGISTERED_ELSEWHERE)
                    raise ApiError(400, E_ALREADY_REGISTERED)
                raise ApiError(400, E_REGISTRATION_PENDING)
            status = "active" if self.settings["auto_approve"] else "pending"
            term = self.venue.upsert_terminal({"uuid": uuid, "status": status}, self.now())
            if sub is not None:
                term["domain"] = sub
            self.remember_client(term, req)
        return Reply(200, {"uuid": uuid, "status": status})

    def ep_token(self, req, rec, _):
        body = self.object_body(req)
        grant = body.get("grant_type")
        if grant == "refresh_token":
            return self.refresh_grant(req, rec, body)
        violations = self.header_violations("token", req)
        if grant != "uuid":
            self.enforce(rec, violations)
            raise ApiError(400, 400, f"Unsupported grant_type {grant!r}")
        extra = sorted(set(body) - {"grant_type", "uuid"})
        if extra:
            violations.append(f"unexpected body members {extra}")
        if "uuid" in body and not isinstance(body["uuid"], str):
            violations.append("uuid is not a text")
        self.enforce(rec, violations)
        uuid = body.get("uuid")
        if not isinstance(uuid, str) or not uuid.strip():
            raise ApiError(400, E_UUID_REQUIRED)
        _, sub = split_host(req.host)
        with self.lock:
            term = self.venue.terminals.get(uuid)
            if term is None:
                self.recorder.update(rec, auth={"kind": "uuid", "status": "unknown", "uuid": uuid})
                raise ApiError(401, 401, "This terminal is not registered")
            if term.get("status") != "active":
                self.recorder.update(rec, auth={"kind": "uuid", "status": "pending", "uuid": uuid})
                raise ApiError(400, E_REGISTRATION_PENDING)
            if sub is not None and term.get("domain") and term["domain"] != sub:
                self.recorder.update(rec, auth={"kind": "uuid", "status": "other-domain", "uuid": uuid})
                raise ApiError(401, 401, "This terminal belongs to another domain")
            self.recorder.update(rec, auth={"kind": "uuid", "status": "valid", "uuid": uuid})
            self.remember_client(term, req)
            return self.token_reply(uuid, req)

    def refresh_grant(self, req, rec, body):
        violations = self.header_violations("refresh", req)
        extra = sorted(set(body) - {"grant_type", "refresh_token"})
        if extra:
            violations.append(f"unexpected body members {extra}")
        if not isinstance(body.get("refresh_token"), str):
            violations.append("refresh_token is missing or not a text")
        self.enforce(rec, violations)
        token = body.get("refresh_token") if isinstance(body.get("refresh_token"), str) else None
        with self.lock:
            status, uuid = self.venue.token_status(self.venue.refresh_tokens, token)
            self.recorder.update(rec, auth={"kind": "refresh_token", "status": status, "uuid": uuid})
            if status != "valid":
                raise ApiError(401, 401, "The refresh token is not valid")
            self.remember_client(self.venue.terminals[uuid], req)
            return self.token_reply(uuid, req)

    def token_reply(self, uuid, req):
        expires_in = self.settings["access_expires_in"]
        access, refresh = self.venue.issue_tokens(uuid, expires_in, self.settings["refresh_expires_in"])
        code = (req.header("X-Version-Code") or "").strip()
        outdated = bool(INT_RE.match(code)) and int(code) < self.settings["latest_version_code"]
        return Reply(200, {"access_token": access, "refresh_token": refresh, "token_type": "Bearer",
                           "expires_in": expires_in, "is_outdated": outdated})

    def ep_sync_db(self, req, rec, _):
        uuid = self.require_bearer(req, rec)
        violations = self.header_violations("sync-db", req)
        after_values = req.query.get("updated_after", [])
        if len(after_values) != 1 or not INT_RE.match(after_values[0].strip()):
            self.enforce(rec, violations)
            raise ApiError(400, 400, "updated_after is required and must be one integer")
        updated_after = int(after_values[0])
        others = sorted(set(req.query) - {"updated_after", "return_only[]"})
        if others:
            violations.append(f"unexpected query items {others}")
        only = req.query.get("return_only[]", [])
        if req.raw_query and not req.raw_query.endswith("updated_after=" + after_values[0].strip()):
            violations.append("updated_after is not the last query item")
        body, err = req.json_body()
        if err is not None or not isinstance(body, list):
            self.enforce(rec, violations)
            raise ApiError(400, 400, "The body must be a JSON array")
        items = []
        for i, item in enumerate(body):
            if not isinstance(item, dict) or set(item) != {"table", "fields"}:
                violations.append(f"item {i} is not an object with exactly \"table\" and \"fields\"")
                continue
            if not isinstance(item["table"], str) or not TABLE_NAME_RE.match(item["table"]):
                violations.append(f"item {i}: table {item['table']!r} is not a table name")
                continue
            if not isinstance(item["fields"], dict):
                violations.append(f"item {i}: fields is not an object")
                continue
            if not isinstance(item["fields"].get("updated_by"), (int, float)) or isinstance(
                    item["fields"].get("updated_by"), bool):
                violations.append(f"item {i}: fields.updated_by is missing or not a number")
            items.append(item)
        self.enforce(rec, violations)
        with self.lock:
            now = self.now()
            applied = []
            for item in items:
                key, result = self.venue.merge_row(item["table"], dict(item["fields"]), now, origin=uuid)
                applied.append({"table": item["table"], "key": key, "result": result})
            tables = self.venue.pull(updated_after, only, uuid)
            term = self.venue.terminals.get(uuid)
            if term is not None:
                term["last_sync_at"] = now
        self.recorder.update(rec, applied=applied)
        return Reply(200, {"timestamp": now, "tables": tables})

    def ep_logs(self, req, rec, _):
        uuid = self.require_bearer(req, rec)
        violations = self.header_violations("logs", req)
        body, err = req.json_body()
        if err is not None or not isinstance(body, list):
            self.enforce(rec, violations)
            raise ApiError(400, 400, "The body must be a JSON array")
        if len(body) > 100:
            violations.append(f"{len(body)} log lines in one request; at most 100")
        for i, line in enumerate(body):
            if not isinstance(line, dict):
                violations.append(f"log line {i} is not an object")
                continue
            for member, kind in LOG_LINE_TYPES.items():
                value = line.get(member)
                if not isinstance(value, kind) or isinstance(value, bool):
                    violations.append(f"log line {i}: {member} is missing or not {'an integer' if kind is int else 'a text'}")
        self.enforce(rec, violations)
        with self.lock:
            for line in body:
                self.venue.logs.append({"terminal": uuid, "line": line})
        return Reply(200, {"success": True, "count": len(body)})

    def ep_sync_off(self, req, rec, _):
        uuid = self.require_bearer(req, rec)
        violations = self.header_violations("sync-off", req)
        if req.body:
            violations.append("the body is not empty")
        self.enforce(rec, violations)
        with self.lock:
            term = self.venue.terminals.get(uuid)
            if term is not None:
                term["sync_off"] = True
                term["sync_off_at"] = self.now()
        return Reply(200, {"success": True})

    def ep_upload(self, req, rec, upload_type):
        uuid = self.require_bearer(req, rec)
        violations = self.header_violations("upload", req)
        if not UPLOAD_TYPE_RE.match(upload_type or "") or ".." in upload_type:
            self.enforce(rec, violations)
            raise ApiError(400, 400, "Invalid upload type")
        parts = parse_multipart(req.body, req.header("Content-Type")) or []
        files = [p for p in parts if p["name"] == "file"]
        if len(parts) != 1:
            violations.append(f"{len(parts)} parts; one part named \"file\" is expected")
        if files and files[0]["filename"] is None:
            violations.append('the "file" part has no filename')
        self.enforce(rec, violations)
        if not files:
            raise ApiError(400, 400, 'The form has no "file" part')
        part = files[0]
        with self.lock:
            entry = {
                "seq": len(self.venue.uploads) + 1,
                "terminal": uuid,
                "type": upload_type,
                "filename": part["filename"],
                "size": len(part["data"]),
                "sha256": hashlib.sha256(part["data"]).hexdigest(),
                "at": self.now(),
                "data": part["data"],
            }
            self.venue.uploads.append(entry)
        return Reply(200, {"success": True, "type": upload_type, "filename": part["filename"],
                           "size": entry["size"]})

    def ep_ping(self, req, rec, _):
        violations = self.header_violations("ping", req)
        if req.body:
            violations.append("the body is not empty")
        self.enforce(rec, violations)
        return Reply(200, {"success": True, "timestamp": self.now()})

    def ep_resource(self, req, rec, arg):
        resource, ident = arg
        uuid = self.require_bearer(req, rec)
        violations = self.header_violations("resource", req)
        body = None
        if req.method in ("GET", "DELETE"):
            if req.body:
                violations.append("the body is not empty")
        else:
            value, err = req.json_body()
            if err is None and isinstance(value, dict):
                body = value
                if "type_operation" in body:
                    violations.append('the body still holds "type_operation"')
        self.enforce(rec, violations)
        if req.method in ("POST", "PATCH") and body is None:
            raise ApiError(422, 422, "The body must be a JSON object")
        with self.lock:
            if resource == "orders":
                return self.orders_resource(req, ident, body, uuid)
            return self.collection_resource(RESOURCE_COLLECTIONS[resource], req, ident, body)

    def page_of(self, req, rows):
        def number(name, default):
            values = req.query.get(name, [])
            return int(values[0]) if values and INT_RE.match(values[0]) and int(values[0]) > 0 else default
        per_page = number("per-page", self.settings["page_size"])
        page = number("page", 1)
        total = len(rows)
        meta = {"totalCount": total, "pageCount": (total + per_page - 1) // per_page,
                "currentPage": page, "perPage": per_page}
        return {"items": rows[(page - 1) * per_page: page * per_page], "_meta": meta}

    def expand_order(self, order, expand):
        if "receipts" not in expand:
            return order
        receipts = []
        for row in self.venue.tables.get("receipt", {}).values():
            if row.get("order_uuid") != order.get("uuid") or row.get("deleted_at"):
                continue
            receipt = public_row(row)
            if "receipts.receiptItems" in expand:
                receipt["receiptItems"] = [public_row(r) for r in self.venue.tables.get("receipt_item", {}).values()
                                           if r.get("receipt_uuid") == row.get("uuid") and not r.get("deleted_at")]
            if "receipts.receiptPayments" in expand:
                receipt["receiptPayments"] = [public_row(r) for r in self.venue.tables.get("receipt_payment", {}).values()
                                              if r.get("receipt_uuid") == row.get("uuid") and not r.get("deleted_at")]
            receipts.append(receipt)
        order["receipts"] = receipts
        return order

    def orders_resource(self, req, ident, body, terminal):
        venue = self.venue
        now = self.now()
        orders = venue.tables.setdefault("order", {})
        expand = {e.strip() for v in req.query.get("expand", []) for e in v.split(",")}
        if ident is None and req.method == "GET":
            rows = [public_row(r) for r in orders.values()]
            if req.query.get("is_deleted", [""])[0] == "false":
                rows = [r for r in rows if not r.get("deleted_at")]
            if "client_uuid" in req.query:
                wanted = req.query["client_uuid"][0]
                rows = [r for r in rows if (r.get("client_uuid") or "") == wanted]
            sort = req.query.get("sort", [""])[0]
            if sort.lstrip("-"):
                field = sort.lstrip("-")
                rows.sort(key=lambda r: (r.get(field) is None, type(r.get(field)).__name__,
                                         r.get(field) if r.get(field) is not None else 0),
                          reverse=sort.startswith("-"))
            page = self.page_of(req, rows)
            page["items"] = [self.expand_order(r, expand) for r in page["items"]]
            return Reply(200, page)
        if ident is None:  # POST
            # The terminal names the orders it creates: a create whose uuid
            # names a stored order is the same create again (its answer was
            # lost) and answers with that order instead of making another.
            if isinstance(body.get("uuid"), str) and body["uuid"]:
                known = venue.find_order_key(body["uuid"])
                if known is not None:
                    return Reply(200, public_row(orders[known]))
            row = dict(body)
            if not is_int(row.get("id")):
                row["id"] = max([r.get("id") for r in orders.values() if is_int(r.get("id"))] + [0]) + 1
            row.setdefault("uuid", str(uuidlib.uuid4()))
            row.setdefault("created_at", now)
            row.setdefault("updated_at", now)
            key = venue.put_row("order", row, now, origin=terminal)
            return Reply(201, public_row(orders[key]))
        key = venue.find_order_key(ident)
        if key is None:
            raise ApiError(404, 404, "Order not found")
        if req.method == "GET":
            return Reply(200, self.expand_order(public_row(orders[key]), expand))
        row = dict(orders[key])
        if req.method == "PATCH":
            row.update(body)
            if "updated_at" not in body:
                row["updated_at"] = now
            venue.put_row("order", row, now, origin=terminal)
            return Reply(200, public_row(row))
        row["deleted_at"] = now
        row["updated_at"] = now
        venue.put_row("order", row, now, origin=terminal)
        return Reply(204)

    def collection_resource(self, coll, req, ident, body):
        venue = self.venue
        bucket = venue.resources[coll]
        now = self.now()
        if ident is None and req.method == "GET":
            return Reply(200, self.page_of(req, [dict(i) for i in bucket.values()]))
        if ident is None:  # POST
            # As for orders: a create naming a stored document by its uuid is
            # answered with that document, never a second one.
            if isinstance(body.get("uuid"), str) and body["uuid"]:
                for stored in bucket.values():
                    if stored.get("uuid") == body["uuid"]:
                        return Reply(200, dict(stored))
            item = dict(body)
            item["id"] = venue.next_resource_id
            venue.next_resource_id += 1
            item.setdefault("uuid", str(uuidlib.uuid4()))
            item.setdefault("created_at", now)
            item.setdefault("updated_at", now)
            bucket[item["id"]] = item
            return Reply(201, dict(item))
        item_id = venue.find_item_id(coll, ident)
        if item_id is None:
            raise ApiError(404, 404, "Not found")
        if req.method == "GET":
            return Reply(200, dict(bucket[item_id]))
        if req.method == "PATCH":
            item = bucket[item_id]
            # A warehouse document is changed only by a body that names it by its uuid too.
            if body.get("uuid") != item.get("uuid"):
                raise ApiError(422, 422, "A change must carry the uuid of the document it changes")
            item.update({k: v for k, v in body.items() if k != "id"})
            item["updated_at"] = now
            return Reply(200, dict(item))
        del bucket[item_id]
        return Reply(204)

    # control

    def handle_control(self, req):
        try:
            reply = self.dispatch_control(req)
        except ControlError as e:
            reply = Reply(e.status, {"error": e.message})
        except FixtureError as e:
            reply = Reply(500, {"error": str(e)})
        except Exception:
            traceback.print_exc()
            reply = Reply(500, {"error": "internal error of the cloud stand-in"})
        reply.compress = False
        return reply

    def control_body(self, req):
        if not req.body:
            return None
        value, err = req.json_body()
        if err is not None:
            raise ControlError(400, f"the body is not JSON: {err}")
        return value

    def dispatch_control(self, req):
        parts = [p for p in req.path[len(CONTROL_PREFIX):].split("/") if p]
        method = req.method
        body = self.control_body(req)
        head = parts[0] if parts else ""
        if method == "GET" and parts == ["health"]:
            return Reply(200, {"ok": True, "port": self.port, "pid": os.getpid()})
        if head == "requests" and len(parts) == 1:
            if method == "GET":
                def first(name):
                    values = req.query.get(name)
                    return values[0] if values else None
                since = first("since")
                if since is not None and not INT_RE.match(since):
                    raise ControlError(400, "since must be an integer")
                path = first("path")
                records, last = self.recorder.list(int(since or 0), first("endpoint"),
                                                   normalise_fault_path(path) if path else None)
                return Reply(200, {"requests": records, "last": last})
            if method == "DELETE":
                self.recorder.clear()
                return Reply(200, {"ok": True})
        if method == "POST" and parts == ["reset"]:
            self.reset_state()
            return Reply(200, {"ok": True})
        if head in ("faults", "fault"):
            return self.control_faults(req, parts, body)
        if method == "POST" and parts == ["refuse"]:
            ms = (body or {}).get("ms") if isinstance(body, dict) else None
            if ms is not None and (not is_int(ms) or ms < 0):
                raise ControlError(400, "ms must be a non-negative integer or null")
            return self.refuse_reply(ms, req)
        if method == "POST" and parts == ["resume"]:
            self.resume()
            return Reply(200, {"ok": True})
        if parts == ["settings"]:
            if method == "POST":
                self.update_settings(body)
            if method in ("GET", "POST"):
                with self.lock:
                    return Reply(200, dict(self.settings))
        if method == "POST" and parts == ["expire-tokens"]:
            refresh_too = bool(isinstance(body, dict) and body.get("refresh"))
            with self.lock:
                self.venue.expire_tokens(refresh_too)
            return Reply(200, {"ok": True})
        if method == "GET" and parts == ["state"]:
            return Reply(200, self.state_view())
        if head == "tables":
            return self.control_tables(method, parts, body)
        if parts == ["terminals"]:
            if method == "POST":
                specs = body if isinstance(body, list) else [body]
                with self.lock:
                    for spec in specs:
                        if not isinstance(spec, dict) or not isinstance(spec.get("uuid"), str) or not spec["uuid"]:
                            raise ControlError(400, "a terminal needs a text uuid")
                        if not isinstance(spec.get("config", {}), dict):
                            raise ControlError(400, "config must be an object of sections")
                        self.venue.upsert_terminal(spec, self.now())
            if method in ("GET", "POST"):
                with self.lock:
                    return Reply(200, {"terminals": [self.venue.terminal_view(t)
                                                     for t in self.venue.terminals.values()]})
        if method == "GET" and head == "resources" and len(parts) >= 2:
            name = "/".join(parts[1:])
            with self.lock:
                if name == "orders":
                    items = [public_row(r) for r in self.venue.tables.get("order", {}).values()]
                else:
                    coll = RESOURCE_COLLECTIONS.get(name, name)
                    if coll not in self.venue.resources:
                        raise ControlError(404, f"no resource {name}")
                    items = [dict(i) for i in self.venue.resources[coll].values()]
            return Reply(200, {"items": items})
        if method == "GET" and parts == ["logs"]:
            with self.lock:
                return Reply(200, {"logs": copy.deepcopy(self.venue.logs)})
        if method == "GET" and head == "uploads":
            with self.lock:
                uploads = list(self.venue.uploads)
            if len(parts) == 1:
                return Reply(200, {"uploads": [{k: v for k, v in u.items() if k != "data"} for u in uploads]})
            if len(parts) == 3 and parts[2] == "data" and INT_RE.match(parts[1]):
                index = int(parts[1]) - 1
                if 0 <= index < len(uploads):
                    return Reply(200, raw=uploads[index]["data"], content_type="application/octet-stream")
                raise ControlError(404, "no such upload")
        if method == "POST" and parts == ["shutdown"]:
            reply = Reply(200, {"ok": True})
            reply.close = True
            reply.after = lambda conn: self.stop()
            return reply
        raise ControlError(404, f"no control operation {method} {req.path}")

    def refuse_reply(self, ms, req):
        # The answer goes out once the listener is closed, so the caller's next connection is refused.
        self.wait_refusing(self.begin_refuse(ms, exclude=req.connection))
        reply = Reply(200, {"ok": True, "refusing_ms": ms})
        reply.close = True
        return reply

    def control_faults(self, req, parts, body):
        method = req.method
        if method == "GET" and len(parts) == 1:
            return Reply(200, {"faults": self.faults.list()})
        if method == "POST" and len(parts) == 1:
            specs = body if isinstance(body, list) else [body]
            try:
                checked = [validate_fault(s) for s in specs]
            except ValueError as e:
                raise ControlError(400, str(e)) from e
            refuse = [f for f in checked if f["kind"] == "refuse"]
            added = [self.faults.add(s) for s, f in zip(specs, checked) if f["kind"] != "refuse"]
            if refuse:
                reply = self.refuse_reply(refuse[-1].get("ms"), req)
                reply.obj["added"] = added
                return reply
            return Reply(200, {"added": added})
        if method == "DELETE" and len(parts) == 1:
            self.faults.clear()
            self.wake_delays()
            return Reply(200, {"ok": True})
        if method == "DELETE" and len(parts) == 2 and INT_RE.match(parts[1]):
            if not self.faults.remove(int(parts[1])):
                raise ControlError(404, "no such fault")
            return Reply(200, {"ok": True})
        raise ControlError(404, f"no control operation {method} {req.path}")

    def update_settings(self, body):
        if not isinstance(body, dict):
            raise ControlError(400, "settings must be a JSON object")
        with self.lock:
            for key, value in body.items():
                if key not in DEFAULT_SETTINGS:
                    raise ControlError(400, f"unknown setting {key!r}")
                if isinstance(DEFAULT_SETTINGS[key], bool):
                    if not isinstance(value, bool):
                        raise ControlError(400, f"{key} must be true or false")
                elif not is_int(value):
                    raise ControlError(400, f"{key} must be an integer")
            if body.get("page_size", 1) < 1:
                raise ControlError(400, "page_size must be positive")
            self.settings.update(body)

    def control_tables(self, method, parts, body):
        with self.lock:
            tables = self.venue.tables
            if method == "GET" and len(parts) == 1:
                return Reply(200, {"tables": {name: len(rows) for name, rows in tables.items()}})
            if len(parts) == 2:
                name = parts[1]
                if not TABLE_NAME_RE.match(name):
                    raise ControlError(400, "bad table name")
                if method == "GET":
                    return Reply(200, {"rows": mask_secrets(copy.deepcopy(list(tables.get(name, {}).values())))})
                if method in ("POST", "PUT"):
                    rows = body if isinstance(body, list) else [body]
                    if any(not isinstance(r, dict) for r in rows):
                        raise ControlError(400, "rows must be JSON objects")
                    now = self.now()
                    keys = []
                    for row in rows:
                        row = resolve_now(row, now)
                        if name == "config" and "value" in row and not isinstance(row["value"], str):
                            row["value"] = compact_json(row["value"])
                        key, _ = self.venue.merge_row(name, row, now, newer_wins=False)
                        if key is None:
                            raise ControlError(400, "a row needs its key column")
                        keys.append(key)
                    return Reply(200, {"keys": keys})
        raise ControlError(404, "no such table operation")

    def state_view(self):
        with self.lock:
            venue = self.venue
            return {
                "domain": venue.domain,
                "name": venue.name,
                "port": self.port,
                "settings": dict(self.settings),
                "terminals": [venue.terminal_view(t) for t in venue.terminals.values()],
                "tables": {name: len(rows) for name, rows in venue.tables.items()},
                "resources": {name: len(items) for name, items in venue.resources.items()},
                "tokens": {"access": len(venue.access_tokens), "refresh": len(venue.refresh_tokens)},
                "logs": len(venue.logs),
                "uploads": len(venue.uploads),
                "faults": len(self.faults.list()),
            }


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VelmoraCloudStandin/1.0"

    def version_string(self):
        return self.server_version

    def setup(self):
        super().setup()
        self.server.track(self.connection)

    def finish(self):
        try:
            super().finish()
        except OSError:
            pass
        finally:
            self.server.untrack(self.connection)

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("cloud-standin: %s\n" % (fmt % args))

    def do_GET(self):
        self.serve()

    do_POST = do_PUT = do_PATCH = do_DELETE = do_GET

    def read_body(self):
        if "chunked" in (self.headers.get("Transfer-Encoding") or "").lower():
            data = bytearray()
            while True:
                line = self.rfile.readline(65537)
                try:
                    size = int(line.split(b";")[0].strip(), 16)
                except ValueError as e:
                    raise ValueError("bad chunk size") from e
                if size == 0:
                    while self.rfile.readline(65537) not in (b"\r\n", b"\n", b""):
                        pass
                    break
                if len(data) + size > MAX_BODY:
                    raise ValueError("body too large")
                data += self.rfile.read(size)
                self.rfile.readline(65537)
            body = bytes(data)
        else:
            length = self.headers.get("Content-Length")
            if length is None:
                body = b""
            else:
                if not INT_RE.match(length.strip()) or not 0 <= int(length) <= MAX_BODY:
                    raise ValueError("invalid Content-Length")
                body = self.rfile.read(int(length))
        if (self.headers.get("Content-Encoding") or "").strip().lower() == "gzip" and body:
            try:
                body = gzip.decompress(body)
            except (OSError, EOFError) as e:
                raise ValueError("the gzip request body does not inflate") from e
        return body

    def serve(self):
        srv = self.server
        target = self.path
        host = self.headers.get("Host", "")
        if re.match(r"^https?://", target, re.IGNORECASE):  # absolute form, as a proxy sees it
            parts = urlsplit(target)
            host = parts.netloc
            target = (parts.path or "/") + ("?" + parts.query if parts.query else "")
        parts = urlsplit(target)
        try:
            body = self.read_body()
        except ValueError as e:
            reply = Reply(400, {"code": 400, "message": str(e)})
            reply.close = True
            self.write(reply, False)
            return
        req = Request(self.command, unquote(parts.path), parts.path, parse_qs(parts.query, keep_blank_values=True),
                      parts.query, self.headers, body, host, self.client_address, self.connection)
        if req.path == CONTROL_PREFIX or req.path.startswith(CONTROL_PREFIX + "/"):
            reply, accepts = srv.handle_control(req), False
        else:
            reply, accepts = srv.handle_api(req), req.accepts_gzip
        if reply is None:  # close without answering
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return
        self.write(reply, accepts)
        if reply.after is not None:
            reply.after(self.connection)

    def write(self, reply, accepts_gzip):
        headers, body, _ = reply.render(accepts_gzip)
        if reply.close:
            self.close_connection = True
        try:
            self.send_response(reply.status)
            for name, value in headers:
                self.send_header(name, value)
            self.end_headers()
            if body:
                self.wfile.write(body)
            self.wfile.flush()
        except OSError:
            self.close_connection = True


# --------------------------------------------------------------------------
# Command line


def fault_from_pair(text, kind, value_name, convert):
    path, sep, value = text.rpartition("=")
    if not sep:
        raise argparse.ArgumentTypeError(f"expected PATH={value_name}, got {text!r}")
    spec = {"path": path, "kind": kind}
    spec.update(convert(value))
    return spec


def parse_args(argv):
    p = argparse.ArgumentParser(description="Local stand-in for the cloud API of the kitchen terminal "
                                            "(listens on 127.0.0.1 only).")
    p.add_argument("--port", type=int, default=0, help="TCP port; 0 picks a free one (default)")
    p.add_argument("--port-file", help="write the port number here once listening")
    p.add_argument("--fixture", default=DEFAULT_FIXTURE, help="venue fixture (default: fixtures/demo-venue.json)")
    p.add_argument("--record-file", help="append every API request as one JSON line to this file")
    p.add_argument("--lenient", action="store_true", help="record protocol violations but do not refuse them")
    p.add_argument("--auto-approve", action="store_true", default=None,
                   help="registrations become active at once instead of pending")
    p.add_argument("--expires-in", type=int, dest="access_expires_in", help="access token lifetime, seconds")
    p.add_argument("--refresh-expires-in", type=int, dest="refresh_expires_in", help="refresh token lifetime, seconds")
    p.add_argument("--min-version-code", type=int, help="X-Version-Code below this gives error 1007")
    p.add_argument("--latest-version-code", type=int, help="X-Version-Code below this gives is_outdated true")
    p.add_argument("--clock-offset", type=int, help="seconds added to the cloud's clock")
    p.add_argument("--fault", action="append", default=[], metavar="JSON", help="a fault as a JSON object")
    p.add_argument("--delay", action="append", default=[], metavar="PATH=MS", help="delay answers on PATH")
    p.add_argument("--status", action="append", default=[], metavar="PATH=STATUS[:CODE]",
                   help="answer PATH with this status and an error body")
    p.add_argument("--bad-encoding", action="append", default=[], metavar="PATH=VALUE",
                   help="answer PATH with this Content-Encoding over a plain body")
    p.add_argument("--not-json", action="append", default=[], metavar="PATH", help="answer PATH with a non-JSON body")
    p.add_argument("--close", action="append", default=[], metavar="PATH", help="close the connection on PATH")
    p.add_argument("--refuse-ms", type=int, help="refuse connections for this long after start")
    p.add_argument("--verbose", action="store_true", help="one line per request on stderr")
    opts = p.parse_args(argv)
    opts.strict = False if opts.lenient else None
    faults = []
    try:
        for text in opts.fault:
            faults.append(json.loads(text))
        for text in opts.delay:
            faults.append(fault_from_pair(text, "delay", "MS", lambda v: {"ms": int(v)}))
        for text in opts.status:
            def status_value(v):
                status, _, code = v.partition(":")
                spec = {"status": int(status)}
                if code:
                    spec["code"] = int(code)
                return spec
            faults.append(fault_from_pair(text, "status", "STATUS", status_value))
        for text in opts.bad_encoding:
            faults.append(fault_from_pair(text, "encoding", "VALUE", lambda v: {"value": v}))
        faults += [{"path": path, "kind": "notjson"} for path in opts.not_json]
        faults += [{"path": path, "kind": "close"} for path in opts.close]
        for spec in faults:
            if validate_fault(spec)["kind"] == "refuse":
                raise ValueError("use --refuse-ms for refused connections")
    except (ValueError, argparse.ArgumentTypeError) as e:
        p.error(f"bad fault: {e}")
    opts.start_faults = faults
    return opts


def write_port_file(path, port):
    tmp = f"{path}.{os.getpid()}.tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write(f"{port}\n")
    os.replace(tmp, path)


def main(argv=None):
    opts = parse_args(sys.argv[1:] if argv is None else argv)
    try:
        schema = load_schema()
        server = Standin(opts, schema)
    except (FixtureError, OSError, ValueError) as e:
        sys.stderr.write(f"cloud-standin: {e}\n")
        return 2
    started = time.monotonic()
    if opts.refuse_ms is not None:
        server.socket.close()  # refused from the first moment the port is known
    if opts.port_file:
        write_port_file(opts.port_file, server.port)
    print(f"CLOUD_STANDIN_PORT={server.port}", flush=True)

    def in_thread(fn, *args):
        return lambda signum, frame: threading.Thread(target=fn, args=args, daemon=True).start()

    signal.signal(signal.SIGTERM, in_thread(server.stop))
    signal.signal(signal.SIGINT, in_thread(server.stop))
    signal.signal(signal.SIGUSR1, in_thread(server.begin_refuse, None))
    signal.signal(signal.SIGUSR2, in_thread(server.resume))
    server.run(opts.refuse_ms, started)
    return 0


if __name__ == "__main__":
    sys.exit(main())
