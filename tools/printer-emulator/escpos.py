#!/usr/bin/env python3
"""ESC/POS decoder: turns the bytes a receipt printer received into a list of
commands (dicts), incrementally, as a printer reads them.

Each command is a dict with at least "cmd" (a stable lower-case name, see the
README's table) and "offset" (its first byte in the stream). Text runs carry the
decoded text (by the code table selected with ESC t) and the print style in force
when they were received. Commands the decoder does not know become
{"cmd": "unknown", "hex": ...}; an incomplete command at the end of the stream
becomes {"cmd": "truncated", "hex": ...}.

Use: EscPosDecoder().feed(data) -> new commands; .finish() -> the rest.
decode(data) -> every command of a complete stream.
"""

import json

NUL, HT, LF, FF, CR, DLE, EOT, ENQ, DC4, CAN, ESC, FS, GS = (
    0x00, 0x09, 0x0A, 0x0C, 0x0D, 0x10, 0x04, 0x05, 0x14, 0x18, 0x1B, 0x1C, 0x1D)

# ESC t n: character code tables and the Python codec that prints them.
CODE_PAGES = {
    0: ("PC437", "cp437"), 2: ("PC850", "cp850"), 3: ("PC860", "cp860"), 4: ("PC863", "cp863"),
    5: ("PC865", "cp865"), 16: ("WPC1252", "cp1252"), 17: ("PC866", "cp866"), 18: ("PC852", "cp852"),
    19: ("PC858", "cp858"), 45: ("WPC1250", "cp1250"), 46: ("WPC1251", "cp1251"),
    47: ("WPC1253", "cp1253"), 48: ("WPC1254", "cp1254"), 49: ("WPC1255", "cp1255"),
    50: ("WPC1256", "cp1256"), 51: ("WPC1257", "cp1257"),
}

BARCODE_SYSTEMS = {
    0: "UPC-A", 1: "UPC-E", 2: "EAN13", 3: "EAN8", 4: "CODE39", 5: "ITF", 6: "CODABAR",
    65: "UPC-A", 66: "UPC-E", 67: "EAN13", 68: "EAN8", 69: "CODE39", 70: "ITF", 71: "CODABAR",
    72: "CODE93", 73: "CODE128", 74: "GS1-128", 75: "GS1-DATABAR-OMNI", 76: "GS1-DATABAR-TRUNCATED",
    77: "GS1-DATABAR-LIMITED", 78: "GS1-DATABAR-EXPANDED", 79: "CODE128-AUTO",
}

ALIGN_NAMES = {0: "left", 1: "center", 2: "right"}

# Commands of fixed length: prefix bytes -> (name, parameter names).
_FIXED = {
    (ESC, 0x40): ("init", ()),
    (ESC, 0x3D): ("select-peripheral", ("n",)),
    (ESC, 0x52): ("charset", ("n",)),
    (ESC, 0x32): ("line-spacing-default", ()),
    (ESC, 0x33): ("line-spacing", ("n",)),
    (ESC, 0x4A): ("feed-dots", ("n",)),
    (ESC, 0x4B): ("reverse-feed-dots", ("n",)),
    (ESC, 0x64): ("feed-lines", ("n",)),
    (ESC, 0x65): ("reverse-feed-lines", ("n",)),
    (ESC, 0x4D): ("font", ("n",)),
    (ESC, 0x61): ("align", ("n",)),
    (ESC, 0x47): ("double-strike", ("n",)),
    (ESC, 0x45): ("bold", ("n",)),
    (ESC, 0x2D): ("underline", ("n",)),
    (ESC, 0x21): ("print-mode", ("n",)),
    (ESC, 0x7B): ("upside-down", ("n",)),
    (ESC, 0x56): ("rotate", ("n",)),
    (ESC, 0x20): ("char-spacing", ("n",)),
    (ESC, 0x24): ("position", ("nL", "nH")),
    (ESC, 0x5C): ("relative-position", ("nL", "nH")),
    (ESC, 0x25): ("user-chars", ("n",)),
    (ESC, 0x3F): ("cancel-user-char", ("n",)),
    (ESC, 0x55): ("unidirectional", ("n",)),
    (ESC, 0x72): ("color", ("n",)),
    (ESC, 0x3C): ("return-home", ()),
    (ESC, 0x69): ("cut", ()),
    (ESC, 0x6D): ("cut", ()),
    (ESC, 0x70): ("drawer", ("m", "t1", "t2")),
    (ESC, 0x53): ("standard-mode", ()),
    (ESC, 0x4C): ("page-mode", ()),
    (ESC, 0x0C): ("print-page", ()),
    (ESC, 0x54): ("print-direction", ("n",)),
    (ESC, 0x57): ("print-area", ("xL", "xH", "yL", "yH", "dxL", "dxH", "dyL", "dyH")),
    (ESC, 0x74): ("codepage", ("n",)),
    (ESC, 0x63, 0x30): ("paper-type", ("n",)),
    (ESC, 0x63, 0x31): ("paper-type", ("n",)),
    (ESC, 0x63, 0x33): ("paper-sensor-signal", ("n",)),
    (ESC, 0x63, 0x34): ("paper-sensor-stop", ("n",)),
    (ESC, 0x63, 0x35): ("panel-buttons", ("n",)),
    (GS, 0x21): ("size", ("n",)),
    (GS, 0x42): ("reverse", ("n",)),
    (GS, 0x50): ("motion-units", ("x", "y")),
    (GS, 0x4C): ("left-margin", ("nL", "nH")),
    (GS, 0x57): ("print-width", ("nL", "nH")),
    (GS, 0x24): ("page-position", ("nL", "nH")),
    (GS, 0x5C): ("page-relative-position", ("nL", "nH")),
    (GS, 0x68): ("barcode-height", ("n",)),
    (GS, 0x77): ("barcode-width", ("n",)),
    (GS, 0x48): ("barcode-hri", ("n",)),
    (GS, 0x66): ("barcode-hri-font", ("n",)),
    (GS, 0x61): ("auto-status-back", ("n",)),
    (GS, 0x72): ("status-transmit", ("n",)),
    (GS, 0x49): ("printer-id", ("n",)),
    (GS, 0x2F): ("print-downloaded-image", ("m",)),
    (GS, 0x3A): ("macro", ()),
    (FS, 0x70): ("print-nv-image", ("n", "m")),
    (FS, 0x2E): ("kanji-off", ()),
    (FS, 0x26): ("kanji-on", ()),
    (DLE, EOT): ("status-request", ("n",)),
    (DLE, ENQ): ("realtime-request", ("n",)),
}

_SINGLE = {LF: "lf", CR: "cr", HT: "tab", FF: "ff", NUL: "nul", CAN: "cancel"}

# Two-dimensional symbols (GS ( k): cn -> symbol name; fn -> function name.
_SYMBOLS = {48: "pdf417", 49: "qr", 50: "maxicode", 51: "databar", 52: "composite", 53: "aztec", 54: "datamatrix"}
_SYMBOL_FN = {65: "model", 66: "columns", 67: "size", 68: "width", 69: "ecc", 80: "data", 81: "print", 82: "info"}


class Style:
    """The print style a text run is printed in (what ESC/GS commands set)."""

    def __init__(self):
        self.reset()

    def reset(self):
        self.align = 0
        self.width = 1
        self.height = 1
        self.bold = False
        self.double_strike = False
        self.underline = 0
        self.font = 0
        self.reverse = False
        self.codepage = 0

    def as_dict(self):
        return {"align": ALIGN_NAMES.get(self.align, str(self.align)), "width": self.width,
                "height": self.height, "bold": self.bold, "double_strike": self.double_strike,
                "underline": self.underline, "font": "AB"[self.font] if self.font in (0, 1) else str(self.font),
                "reverse": self.reverse, "codepage": self.codepage}


def codec_of(page):
    return CODE_PAGES.get(page, ("", "cp437"))[1]


def _is_text_byte(b):
    return b >= 0x20 and b != 0x7F or b >= 0x80


class EscPosDecoder:
    def __init__(self):
        self.buf = bytearray()
        self.base = 0          # stream offset of buf[0]
        self.style = Style()
        self.text_start = None  # stream offset of a text run not yet closed
        self.text_bytes = bytearray()
        self.text_style = None

    # public

    def feed(self, data):
        self.buf += data
        out = []
        pos = 0
        while pos < len(self.buf):
            b = self.buf[pos]
            if _is_text_byte(b):
                end = pos
                while end < len(self.buf) and _is_text_byte(self.buf[end]):
                    end += 1
                if self.text_start is None:
                    self.text_start = self.base + pos
                    self.text_style = self.style.as_dict()
                self.text_bytes += self.buf[pos:end]
                pos = end
                continue
            parsed = self._parse(pos)
            if parsed is None:
                break
            cmd, end = parsed
            self._flush_text(out)
            cmd["offset"] = self.base + pos
            self._apply(cmd)
            out.append(cmd)
            pos = end
        del self.buf[:pos]
        self.base += pos
        return out

    def finish(self):
        out = []
        self._flush_text(out)
        if self.buf:
            out.append({"cmd": "truncated", "hex": self.buf.hex(), "offset": self.base})
            self.base += len(self.buf)
            self.buf.clear()
        return out

    # internals

    def _flush_text(self, out):
        if self.text_start is None:
            return
        raw = bytes(self.text_bytes)
        cmd = {"cmd": "text", "text": raw.decode(codec_of(self.text_style["codepage"]), errors="replace"),
               "hex": raw.hex(), "style": self.text_style, "offset": self.text_start}
        out.append(cmd)
        self.text_start = None
        self.text_bytes = bytearray()

    def _apply(self, cmd):
        name = cmd["cmd"]
        s = self.style
        if name == "init":
            s.reset()
        elif name == "align":
            s.align = cmd["n"] - 48 if cmd["n"] >= 48 else cmd["n"]
        elif name == "size":
            s.width, s.height = cmd["width"], cmd["height"]
        elif name == "bold":
            s.bold = bool(cmd["n"] & 1)
        elif name == "double-strike":
            s.double_strike = bool(cmd["n"] & 1)
        elif name == "underline":
            s.underline = cmd["n"] - 48 if cmd["n"] >= 48 else cmd["n"]
        elif name == "font":
            s.font = cmd["n"] - 48 if cmd["n"] >= 48 else cmd["n"]
        elif name == "reverse":
            s.reverse = bool(cmd["n"] & 1)
        elif name == "codepage":
            s.codepage = cmd["n"]
        elif name == "print-mode":
            n = cmd["n"]
            s.font = n & 1
            s.bold = bool(n & 8)
            s.height = 2 if n & 16 else 1
            s.width = 2 if n & 32 else 1
            s.underline = 1 if n & 128 else 0

    def _need(self, pos, count):
        return pos + count <= len(self.buf)

    def _parse(self, pos):
        """One command at pos: (dict, end) or None when more bytes are needed."""
        buf = self.buf
        b = buf[pos]
        if b in _SINGLE:
            return {"cmd": _SINGLE[b]}, pos + 1
        if b not in (ESC, GS, FS, DLE):
            return {"cmd": "unknown", "hex": bytes([b]).hex()}, pos + 1
        if not self._need(pos, 2):
            return None
        second = buf[pos + 1]
        special = self._parse_special(pos, b, second)
        if special is not False:
            return special
        key = (b, second)
        if b == ESC and second == 0x63:
            if not self._need(pos, 3):
                return None
            key = (b, second, buf[pos + 2])
        entry = _FIXED.get(key)
        if entry is None:
            return {"cmd": "unknown", "hex": bytes(buf[pos:pos + 2]).hex()}, pos + 2
        name, params = entry
        size = len(key) + len(params)
        if not self._need(pos, size):
            return None
        cmd = {"cmd": name}
        for i, p in enumerate(params):
            cmd[p] = buf[pos + len(key) + i]
        self._annotate(cmd, key)
        return cmd, pos + size

    def _annotate(self, cmd, key):
        name = cmd["cmd"]
        if name == "codepage":
            cmd["name"] = CODE_PAGES.get(cmd["n"], ("unknown", ""))[0]
        elif name == "align":
            n = cmd["n"] - 48 if cmd["n"] >= 48 else cmd["n"]
            cmd["align"] = ALIGN_NAMES.get(n, str(n))
        elif name == "size":
            cmd["width"] = (cmd["n"] >> 4) + 1
            cmd["height"] = (cmd["n"] & 15) + 1
        elif name == "cut":
            cmd["mode"] = "partial"
            cmd["form"] = "ESC i" if key[1] == 0x69 else "ESC m"
        elif name == "drawer":
            cmd["pin"] = 2 if cmd["m"] in (0, 48) else 5
            cmd["on_ms"] = cmd["t1"] * 2
            cmd["off_ms"] = cmd["t2"] * 2
        elif name in ("position", "relative-position", "left-margin", "print-width", "page-position",
                      "page-relative-position"):
            cmd["value"] = cmd["nL"] + 256 * cmd["nH"]

    def _parse_special(self, pos, b, second):
        """Commands of variable length; False when (b, second) is not one of them."""
        buf = self.buf
        if b == GS and second == 0x56:          # GS V m [n]: cut
            if not self._need(pos, 3):
                return None
            m = buf[pos + 2]
            mode = "full" if m in (0, 48, 65, 97, 103) else "partial"
            if m in (0, 1, 48, 49):
                return {"cmd": "cut", "mode": mode, "form": "GS V", "m": m}, pos + 3
            if not self._need(pos, 4):
                return None
            return {"cmd": "cut", "mode": mode, "form": "GS V", "m": m, "feed": buf[pos + 3]}, pos + 4
        if b == GS and second == 0x76:          # GS v 0 m xL xH yL yH d...: raster image
            if not self._need(pos, 8):
                return None
            if buf[pos + 2] != 0x30:
                return {"cmd": "unknown", "hex": bytes(buf[pos:pos + 3]).hex()}, pos + 3
            m = buf[pos + 3]
            x = buf[pos + 4] + 256 * buf[pos + 5]
            y = buf[pos + 6] + 256 * buf[pos + 7]
            end = pos + 8 + x * y
            if not self._need(pos, 8 + x * y):
                return None
            data = bytes(buf[pos + 8:end])
            return {"cmd": "raster", "m": m, "width_bytes": x, "width_dots": x * 8, "height": y,
                    "header": bytes(buf[pos:pos + 8]).hex(), "data_offset": self.base + pos + 8,
                    "bytes": len(data), "black_dots": sum(bin(v).count("1") for v in data)}, end
        if b == GS and second == 0x6B:          # GS k m ...: barcode
            if not self._need(pos, 3):
                return None
            m = buf[pos + 2]
            if m <= 6:
                end = buf.find(b"\x00", pos + 3)
                if end < 0:
                    return None
                data, after = bytes(buf[pos + 3:end]), end + 1
            else:
                if not self._need(pos, 4):
                    return None
                n = buf[pos + 3]
                if not self._need(pos, 4 + n):
                    return None
                data, after = bytes(buf[pos + 4:pos + 4 + n]), pos + 4 + n
            return {"cmd": "barcode", "m": m, "system": BARCODE_SYSTEMS.get(m, "unknown"),
                    "data": data.decode("latin-1"), "hex": data.hex()}, after
        if b == GS and second == 0x28:          # GS ( x pL pH ...: length-prefixed functions
            if not self._need(pos, 5):
                return None
            fn_letter = buf[pos + 2]
            length = buf[pos + 3] + 256 * buf[pos + 4]
            if not self._need(pos, 5 + length):
                return None
            body = bytes(buf[pos + 5:pos + 5 + length])
            return self._paren(fn_letter, body), pos + 5 + length
        if b == GS and second == 0x38 and self._need(pos, 3) and buf[pos + 2] == 0x4C:  # GS 8 L p1..p4
            if not self._need(pos, 7):
                return None
            length = int.from_bytes(buf[pos + 3:pos + 7], "little")
            if not self._need(pos, 7 + length):
                return None
            return {"cmd": "graphics", "bytes": length,
                    "fn": buf[pos + 8] if length >= 2 else None}, pos + 7 + length
        if b == GS and second == 0x38:
            if not self._need(pos, 3):
                return None
            return {"cmd": "unknown", "hex": bytes(buf[pos:pos + 3]).hex()}, pos + 3
        if b == ESC and second == 0x2A:         # ESC * m nL nH d...: bit image
            if not self._need(pos, 5):
                return None
            m = buf[pos + 2]
            n = buf[pos + 3] + 256 * buf[pos + 4]
            size = n * (3 if m in (32, 33) else 1)
            if not self._need(pos, 5 + size):
                return None
            return {"cmd": "bit-image", "m": m, "width": n, "bytes": size}, pos + 5 + size
        if b == GS and second == 0x2A:          # GS * x y d...: define downloaded image
            if not self._need(pos, 4):
                return None
            size = buf[pos + 2] * buf[pos + 3] * 8
            if not self._need(pos, 4 + size):
                return None
            return {"cmd": "define-downloaded-image", "x": buf[pos + 2], "y": buf[pos + 3]}, pos + 4 + size
        if b == DLE and second == DC4:          # DLE DC4 fn ...: real-time functions
            if not self._need(pos, 3):
                return None
            fn = buf[pos + 2]
            size = {1: 5, 2: 5, 7: 4, 8: 10}.get(fn, 3)
            if not self._need(pos, size):
                return None
            cmd = {"cmd": "realtime-function", "fn": fn, "hex": bytes(buf[pos:pos + size]).hex()}
            if fn == 1:
                m, t = buf[pos + 3], buf[pos + 4]
                cmd = {"cmd": "drawer-realtime", "m": m, "t": t, "pin": 2 if m == 0 else 5, "on_ms": t * 100}
            return cmd, pos + size
        if b == DLE and second == EOT:          # DLE EOT n [a]
            if not self._need(pos, 3):
                return None
            n = buf[pos + 2]
            if n in (7, 8):
                if not self._need(pos, 4):
                    return None
                return {"cmd": "status-request", "n": n, "a": buf[pos + 3]}, pos + 4
            return {"cmd": "status-request", "n": n}, pos + 3
        if b == DLE and second not in (ENQ,):
            return {"cmd": "unknown", "hex": bytes(buf[pos:pos + 2]).hex()}, pos + 2
        return False

    @staticmethod
    def _paren(fn_letter, body):
        letter = chr(fn_letter)
        if letter == "k" and len(body) >= 2:
            symbol = _SYMBOLS.get(body[0], str(body[0]))
            fn = body[1]
            cmd = {"cmd": f"{symbol}-{_SYMBOL_FN.get(fn, str(fn))}", "cn": body[0], "fn": fn,
                   "params": body[2:].hex()}
            if fn == 80 and len(body) >= 3:
                cmd["data"] = body[3:].decode("latin-1")
            elif len(body) >= 3:
                cmd["n"] = body[2]
            return cmd
        return {"cmd": "gs-paren", "function": letter, "bytes": len(body), "params": body.hex()}


def decode(data):
    d = EscPosDecoder()
    return d.feed(bytes(data)) + d.finish()


# The line form of the commands that read better than "name key=value ...".
LINE_FORMS = {
    "text": lambda c: "text " + json.dumps(c["text"], ensure_ascii=False),
    "barcode": lambda c: f"barcode {c['system']} " + json.dumps(c["data"], ensure_ascii=False),
    "raster": "raster m={m} width={width_dots} height={height} bytes={bytes}".format_map,
    "cut": lambda c: f"cut {c['mode']}" + (f" feed={c['feed']}" if "feed" in c else ""),
    "drawer": "drawer pin={pin} on={on_ms}ms off={off_ms}ms".format_map,
    "codepage": "codepage {n} {name}".format_map,
    "size": "size {width}x{height}".format_map,
    "align": "align {align}".format_map,
}


def command_line(cmd):
    """One readable line for a command (the decoder's line form)."""
    form = LINE_FORMS.get(cmd["cmd"])
    if form is not None:
        return form(cmd)
    skip = {"cmd", "offset", "style"}
    return " ".join([cmd["cmd"]] + [f"{k}={v}" for k, v in cmd.items() if k not in skip])
