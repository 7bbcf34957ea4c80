"""A small BSON reader and writer for the test counterparts of the driver
library (the remote driver server stand-in and its self-test). It knows the
types the driver's documents use: double, string, document, array, binary,
bool, date-time, null, int32 and int64. Anything malformed raises BsonError;
nothing is read past the given bytes. Standard library only."""

import json
import struct

MAX_DEPTH = 32


class BsonError(ValueError):
    """Bytes that are not one well-formed BSON document."""


class DateTime(int):
    """A BSON date-time value (the driver puts seconds of the epoch in it)."""


class Int64(int):
    """An integer that goes out as int64 even when it would fit in 32 bits."""


class Binary(bytes):
    """Binary data with a subtype (0 unless given)."""

    def __new__(cls, data=b"", subtype=0):
        obj = super().__new__(cls, data)
        obj.subtype = subtype
        return obj


def _cstring(text):
    raw = text.encode("utf-8")
    if b"\0" in raw:
        raise BsonError("key with a 0 byte")
    return raw + b"\0"


def _element(key, value, depth):
    name = _cstring(key)
    if isinstance(value, bool):
        return b"\x08" + name + (b"\x01" if value else b"\x00")
    if isinstance(value, DateTime):
        return b"\x09" + name + struct.pack("<q", value)
    if isinstance(value, Int64):
        return b"\x12" + name + struct.pack("<q", value)
    if isinstance(value, int):
        if -2**31 <= value < 2**31:
            return b"\x10" + name + struct.pack("<i", value)
        return b"\x12" + name + struct.pack("<q", value)
    if isinstance(value, float):
        return b"\x01" + name + struct.pack("<d", value)
    if isinstance(value, str):
        raw = value.encode("utf-8") + b"\0"
        return b"\x02" + name + struct.pack("<i", len(raw)) + raw
    if isinstance(value, (bytes, bytearray)):
        subtype = getattr(value, "subtype", 0)
        return b"\x05" + name + struct.pack("<iB", len(value), subtype) + bytes(value)
    if isinstance(value, dict):
        return b"\x03" + name + encode(value, depth + 1)
    if isinstance(value, (list, tuple)):
        return b"\x04" + name + encode({str(i): v for i, v in enumerate(value)}, depth + 1)
    if value is None:
        return b"\x0A" + name
    raise BsonError("no BSON form for %s" % type(value).__name__)


def encode(document, depth=0):
    """One BSON document from a dict (keys in the dict's order)."""
    if depth > MAX_DEPTH:
        raise BsonError("nested too deep")
    body = b"".join(_element(k, v, depth) for k, v in document.items())
    return struct.pack("<i", len(body) + 5) + body + b"\0"


def _need(data, pos, n):
    if n < 0 or pos + n > len(data):
        raise BsonError("cut at offset %d" % pos)


def _read_document(data, pos, depth, as_list=False, problems=None, path=""):
    if depth > MAX_DEPTH:
        raise BsonError("nested too deep")
    _need(data, pos, 4)
    (size,) = struct.unpack_from("<i", data, pos)
    if size < 5:
        raise BsonError("document length %d" % size)
    _need(data, pos, size)
    end = pos + size
    if data[end - 1] != 0:
        raise BsonError("document not closed by a 0 byte")
    # Elements are kept in order; an array whose keys are not "0", "1", ... or a
    # document with a key twice is read like a lenient reader does and noted.
    items = []
    p = pos + 4
    while p < end - 1:
        kind = data[p]
        p += 1
        zero = data.find(b"\0", p, end - 1)
        if zero < 0:
            raise BsonError("key not closed")
        try:
            key = data[p:zero].decode("utf-8")
        except UnicodeDecodeError:
            raise BsonError("key not UTF-8")
        p = zero + 1
        inner = "%s[%s]" % (path, key) if as_list else ("%s.%s" % (path, key) if path else key)
        value, p = _read_value(data, kind, p, end - 1, depth, problems, inner)
        items.append((key, value))
    if p != end - 1:
        raise BsonError("element runs past its document")
    if problems is not None:
        keys = [k for k, _ in items]
        if as_list and keys != [str(i) for i in range(len(keys))]:
            problems.append("array %s keyed %s instead of 0, 1, ..." % (path or "(top)", json.dumps(keys[:8])))
        if not as_list and len(set(keys)) != len(keys):
            problems.append("document %s holds a key twice" % (path or "(top)"))
    if as_list:
        return [v for _, v in items], end
    return dict(items), end


def _read_value(data, kind, p, limit, depth, problems=None, path=""):
    def need(n):
        if n < 0 or p + n > limit:
            raise BsonError("value cut at offset %d" % p)

    if kind == 0x01:
        need(8)
        return struct.unpack_from("<d", data, p)[0], p + 8
    if kind == 0x02:
        need(4)
        (n,) = struct.unpack_from("<i", data, p)
        need(4 + n)
        if n < 1 or data[p + 4 + n - 1] != 0:
            raise BsonError("string not closed")
        try:
            return data[p + 4:p + 4 + n - 1].decode("utf-8"), p + 4 + n
        except UnicodeDecodeError:
            raise BsonError("string not UTF-8")
    if kind in (0x03, 0x04):
        value, end = _read_document(data, p, depth + 1, kind == 0x04, problems, path)
        if end > limit:
            raise BsonError("embedded document runs past its parent")
        return value, end
    if kind == 0x05:
        need(5)
        n, subtype = struct.unpack_from("<iB", data, p)
        need(5 + n)
        return Binary(data[p + 5:p + 5 + n], subtype), p + 5 + n
    if kind == 0x08:
        need(1)
        if data[p] > 1:
            raise BsonError("bool value %d" % data[p])
        return data[p] == 1, p + 1
    if kind == 0x09:
        need(8)
        return DateTime(struct.unpack_from("<q", data, p)[0]), p + 8
    if kind == 0x0A:
        return None, p
    if kind == 0x10:
        need(4)
        return struct.unpack_from("<i", data, p)[0], p + 4
    if kind == 0x12:
        need(8)
        return Int64(struct.unpack_from("<q", data, p)[0]), p + 8
    raise BsonError("element type %02X not known" % kind)


def decode(data, problems=None):
    """The dict of one BSON document that fills data exactly. When a list is
    given as problems, what a strict writer would not write (array keys out of
    order, a key twice) is appended to it as text."""
    data = bytes(data)
    document, end = _read_document(data, 0, 0, problems=problems)
    if end != len(data):
        raise BsonError("%d bytes after the document" % (len(data) - end))
    return document


def to_json_ready(value):
    """The value with binary data as hex text (its first 64 bytes and its length),
    for records and logs."""
    if isinstance(value, dict):
        return {k: to_json_ready(v) for k, v in value.items()}
    if isinstance(value, list):
        return [to_json_ready(v) for v in value]
    if isinstance(value, bytes):
        shown = {"$binary": value[:64].hex().upper()}
        if len(value) > 64:
            shown["length"] = len(value)
        return shown
    return value
