#!/usr/bin/env python3
"""ZPL decoder: turns the bytes a label printer received into its commands,
incrementally, and groups them into labels.

A command is {"cmd": "^FO", "raw": "50,60", "params": ["50", "60"], "offset": n}
(the name upper-cased, with the prefix character in force: ^ or ~, or the ones
set by ^CC/~CC and ^CT/~CT); ^A carries "font" apart ("^A0N,30,30" gives font
"0" and params ["N", "30", "30"]); ^FD/^FV carry "data" (after ^FH, the hex
escapes resolved into "text"). Text outside commands that is not blank becomes
{"cmd": "text"}; an unfinished command at the end of the stream is emitted by
finish() with "complete": false only when it cannot take parameters.

labels(commands) -> the ^XA ... ^XZ blocks with their fields (position, font,
barcode, data), quantity (^PQ) and size (^PW, ^LL).
"""

# Commands without parameters: complete as soon as their name arrived (the
# printer acts on ~HS and ~HI at once, before the next command comes).
NO_PARAMS = {"^XA", "^XZ", "^FS", "~HS", "~HI", "~HM", "~JA", "~WC", "~PS", "~PP", "~JR", "~HD", "^HH", "~RO"}
CR_LF = b"\r\n"


class ZplDecoder:
    def __init__(self):
        self.buf = bytearray()
        self.base = 0
        self.caret = ord("^")
        self.tilde = ord("~")
        self.delim = ","
        self.hex_indicator = None  # set by ^FH for the next field

    def feed(self, data):
        self.buf += data
        return self._run(final=False)

    def finish(self):
        return self._run(final=True)

    # internals

    def _run(self, final):
        out = []
        pos = 0
        buf = self.buf
        while pos < len(buf):
            b = buf[pos]
            if b not in (self.caret, self.tilde):
                nxt = self._next_prefix(pos)
                if nxt < 0 and not final:
                    break  # text may go on
                end = len(buf) if nxt < 0 else nxt
                text = bytes(buf[pos:end]).decode("utf-8", errors="replace")
                if text.strip():
                    out.append({"cmd": "text", "text": text, "offset": self.base + pos})
                pos = end
                continue
            # a command: prefix + two characters (^A: prefix + A + font)
            if pos + 3 > len(buf):
                if not final:
                    break
                out.append({"cmd": "truncated", "raw": bytes(buf[pos:]).decode("utf-8", "replace"),
                            "offset": self.base + pos})
                pos = len(buf)
                continue
            prefix = "^" if b == self.caret else "~"
            name = prefix + bytes(buf[pos + 1:pos + 3]).decode("latin-1").upper()
            if name in NO_PARAMS:
                cmd, end = {"cmd": name}, pos + 3
                if name == "^FS":
                    self.hex_indicator = None
            elif name[1:] in ("CC", "CT", "CD"):
                # one character: the new prefix or delimiter
                if pos + 4 > len(buf):
                    if not final:
                        break
                    out.append({"cmd": "truncated", "raw": name, "offset": self.base + pos})
                    pos = len(buf)
                    continue
                cmd, end = self._command(prefix, name, chr(buf[pos + 3]), bytes(buf[pos + 1:pos + 4])), pos + 4
            else:
                nxt = self._next_prefix(pos + 1)
                if nxt < 0 and not final:
                    break  # parameters may go on
                end = len(buf) if nxt < 0 else nxt
                raw = bytes(buf[pos + 3:end]).translate(None, CR_LF).decode("utf-8", errors="replace")
                cmd = self._command(prefix, name, raw, bytes(buf[pos + 1:end]))
            cmd["offset"] = self.base + pos
            out.append(cmd)
            pos = end
        del buf[:pos]
        self.base += pos
        return out

    def _next_prefix(self, start):
        a = self.buf.find(bytes([self.caret]), start)
        b = self.buf.find(bytes([self.tilde]), start)
        if a < 0:
            return b
        if b < 0:
            return a
        return min(a, b)

    def _command(self, prefix, name, raw, body):
        cmd = {"cmd": name, "raw": raw}
        if name[:2] == "^A":
            # ^Afo,h,w: the font name follows the A directly
            whole = body[1:].translate(None, CR_LF).decode("utf-8", errors="replace")
            rest = whole[1:]
            return {"cmd": "^A", "font": whole[:1], "raw": rest, "params": rest.split(self.delim) if rest else []}
        if name in ("^FD", "^FV"):
            cmd["data"] = raw
            if self.hex_indicator is not None:
                cmd["text"] = _unhex(raw, self.hex_indicator)
                cmd["hex_indicator"] = self.hex_indicator
            else:
                cmd["text"] = raw
            return cmd
        if name == "^FX":
            cmd["comment"] = raw
            return cmd
        limit = {"^GF": 4, "~DG": 3, "~DY": 5}.get(name, -1)
        cmd["params"] = raw.split(self.delim, limit) if raw else []
        if name == "^FH":
            self.hex_indicator = raw[:1] or "_"
        elif name in ("^CC", "~CC") and raw:
            self.caret = ord(raw[0])
        elif name in ("^CT", "~CT") and raw:
            self.tilde = ord(raw[0])
        elif name in ("^CD", "~CD") and raw:
            self.delim = raw[0]
        return cmd


def _unhex(text, indicator):
    out = bytearray()
    raw = text.encode("utf-8")
    mark = indicator.encode("utf-8")[0]
    i = 0
    while i < len(raw):
        if raw[i] == mark and _is_hex(raw[i + 1:i + 3]):
            out.append(int(raw[i + 1:i + 3], 16))
            i += 3
        else:
            out.append(raw[i])
            i += 1
    return out.decode("utf-8", errors="replace")


def _is_hex(two):
    return len(two) == 2 and all(chr(c) in "0123456789abcdefABCDEF" for c in two)


def decode(data):
    d = ZplDecoder()
    return d.feed(bytes(data)) + d.finish()


def labels(commands):
    """The labels (^XA ... ^XZ) of a command list, with their fields."""
    result = []
    label = None
    field = {}
    font = None
    for cmd in commands:
        name = cmd["cmd"]
        if name == "^XA":
            label = {"commands": [], "fields": [], "quantity": 1, "width": None, "length": None,
                     "complete": False}
            field, font = {}, None
            continue
        if label is None:
            continue
        if name == "^XZ":
            label["complete"] = True
            result.append(label)
            label = None
            continue
        label["commands"].append(cmd)
        params = cmd.get("params", [])
        if name in ("^FO", "^FT"):
            field["x"] = _int(params, 0)
            field["y"] = _int(params, 1)
            field["origin"] = name
        elif name == "^A":
            field["font"] = cmd["font"]
            field["font_params"] = params
        elif name == "^CF":
            font = params[:1] or None
        elif name.startswith("^B") and len(name) == 3 and name not in ("^BY",):
            field["barcode"] = name
            field["barcode_params"] = params
        elif name == "^GB":
            field["box"] = params
        elif name in ("^FD", "^FV"):
            field["data"] = cmd["text"]
        elif name == "^FS":
            if field:
                if "font" not in field and font:
                    field["font"] = font[0]
                label["fields"].append(field)
            field = {}
        elif name == "^PQ":
            label["quantity"] = _int(params, 0) or 1
        elif name == "^PW":
            label["width"] = _int(params, 0)
        elif name == "^LL":
            label["length"] = _int(params, 0)
    if label is not None:
        result.append(label)
    return result


def _int(params, i):
    try:
        return int(params[i])
    except (IndexError, ValueError):
        return None


def command_line(cmd):
    import json
    name = cmd["cmd"]
    if name == "text":
        return "text " + json.dumps(cmd["text"], ensure_ascii=False)
    if name in ("^FD", "^FV"):
        return f"{name} " + json.dumps(cmd["text"], ensure_ascii=False)
    if name == "^A":
        return f"^A font={cmd['font']} " + ",".join(cmd["params"])
    if "params" in cmd:
        return (name + " " + ",".join(cmd["params"])).rstrip()
    if "raw" in cmd:
        return (name + " " + cmd["raw"]).rstrip()
    return name
