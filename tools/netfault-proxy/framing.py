"""How the fault proxy cuts a byte stream into whole messages of a protocol, so
that a fault can hit one reply: HTTP/1.1 messages, protocol 5.0 register frames
("orbek50"), the frames of oxdrvjson's register protocol ("oxdrv": framing 2,
marker 8Fh, and framing 1, STX frames among single control bytes, and the
plain transfer framing 1 switches to) and Mitsu's
TCP commands and answers (one element each, no framing). A framer is fed the
bytes of one direction of one connection and hands back units: (True, bytes)
for a whole request or reply, (False, bytes) for anything else (noise before a
start byte, control bytes, acknowledgements), which passes untouched.

Each framer also says which request a reply answers (key: the same key on
both, or None where replies come in the order of the requests), what part of a
message a spoiled reply has its bytes flipped in, and where a cut one ends.
Standard library only."""

MAX_HOLD = 1024 * 1024  # bytes that never form a message are passed on as they are


class Framer:
    def __init__(self, replies, session=None):
        self.replies = replies  # True: the direction from the counterpart back
        self.buf = bytearray()
        # What the two directions of one connection share (a mode both
        # switch to once one of them has seen it agreed).
        self.session = session if session is not None else {}

    def feed(self, data):
        """The units that data completes, in order."""
        self.buf += data
        units = []
        while self.buf:
            unit = self._next(eof=False)
            if unit is None:
                if len(self.buf) > MAX_HOLD:
                    units.append((False, self.take_partial()))
                break
            units.append(unit)
        return units

    def finish(self):
        """The units left when the connection ends (a message cut short passes as it is)."""
        units = []
        while self.buf:
            unit = self._next(eof=True)
            if unit is None:
                units.append((False, self.take_partial()))
                break
            units.append(unit)
        return units

    def has_partial(self):
        return bool(self.buf)

    def take_partial(self):
        data = bytes(self.buf)
        self.buf.clear()
        return data

    def _take(self, n, message):
        data = bytes(self.buf[:n])
        del self.buf[:n]
        return (message, data)

    # What the subclasses give.

    def _next(self, eof):
        """The next unit at the start of self.buf (taken from it), or None while it is incomplete."""
        raise NotImplementedError

    def key(self, message):
        """The request a reply answers, the same on both sides; None: in order."""
        return None

    def content(self, message):
        """What "match" looks for in a request."""
        return message

    def spoil(self, message):
        """The message with bytes inside it flipped (it still looks like one)."""
        return flip(message, 0, len(message))

    def cut(self, message):
        """The part of the message that passes before the connection closes."""
        return message[:max(1, len(message) // 2)]

    def replacement_500(self, message):
        return None


def flip(data, start, end):
    """data with the middle third of data[start:end] inverted (one byte at least)."""
    data = bytearray(data)
    n = end - start
    if n <= 0:
        return bytes(data)
    first, last = start + n // 3, start + max(n // 3 + 1, 2 * n // 3)
    for i in range(first, min(last, end)):
        data[i] ^= 0xFF
    return bytes(data)


# -- HTTP/1.1

class HttpFramer(Framer):
    """Requests and replies of HTTP/1.1: a head ended by an empty line, then a
    body of Content-Length bytes, chunked, or (replies) up to the close."""

    def _head(self):
        end = self.buf.find(b"\r\n\r\n")
        if end < 0:
            return None
        lines = bytes(self.buf[:end]).decode("latin-1").split("\r\n")
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        return lines[0], headers, end + 4

    def _next(self, eof):
        if not bytes(self.buf[:1]).isalpha():
            # Not the start of a message (a stray line end, noise): passed on up to the next line end.
            end = self.buf.find(b"\n")
            return self._take(end + 1 if end >= 0 else len(self.buf), False)
        head = self._head()
        if head is None:
            return None
        start, headers, body = head
        if self.replies:
            words = start.split(" ", 2)
            status = int(words[1]) if len(words) > 1 and words[1].isdigit() else 0
            if 100 <= status < 200 or status in (204, 304):
                return self._take(body, True)
        if "chunked" in headers.get("transfer-encoding", "").lower():
            end = _chunked_end(self.buf, body)
            if end is None:
                return self._take(len(self.buf), True) if eof else None
            return self._take(end, True)
        length = headers.get("content-length")
        if length is not None and length.isdigit():
            total = body + int(length)
            if len(self.buf) < total:
                return self._take(len(self.buf), True) if eof else None
            return self._take(total, True)
        if self.replies:
            return self._take(len(self.buf), True) if eof else None
        return self._take(body, True)

    def _body_start(self, message):
        end = message.find(b"\r\n\r\n")
        return end + 4 if end >= 0 else 0

    def spoil(self, message):
        start = self._body_start(message)
        if start >= len(message):
            start = 0
        return flip(message, start, len(message))

    def replacement_500(self, message):
        text = b"Internal Server Error"
        return (b"HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n\r\n"
                % len(text)) + text


def _chunked_end(buf, pos):
    """The end of a chunked body that begins at pos, or None while incomplete."""
    while True:
        line_end = buf.find(b"\r\n", pos)
        if line_end < 0:
            return None
        size_text = bytes(buf[pos:line_end]).split(b";")[0].strip()
        try:
            size = int(size_text, 16)
        except ValueError:
            return line_end + 2  # not a chunk size: the body ends here
        pos = line_end + 2
        if size == 0:
            trailer = buf.find(b"\r\n\r\n", pos - 2)
            return trailer + 4 if trailer >= 0 else None
        if len(buf) < pos + size + 2:
            return None
        pos += size + 2


# -- protocol 5.0 register frames

START_50, ESCAPE_50 = 0x24, 0x26


class Orbek50Framer(Framer):
    """Frames 24h 40h len(2) id addr chan flags payload sum; 24h and 26h after
    the start byte are escaped with 26h, the length counts the frame unescaped.
    A data frame is a request or a reply; acknowledgements and transport error
    reports pass untouched. A reply answers the request of its channel and
    answer id (the payload's first byte)."""

    def _next(self, eof):
        if self.buf[0] != START_50:
            nxt = self.buf.find(bytes([START_50]))
            return self._take(nxt if nxt > 0 else len(self.buf), False)
        frame, raw = decode_50(self.buf)
        if frame is None:
            if raw is None:
                return None
            return self._take(raw, False)  # broken by a new start byte
        return self._take(raw, len(frame) >= 9 and frame[7] & 0x03 == 0)

    def key(self, message):
        frame, _ = decode_50(message)
        if frame is None or len(frame) < 10:
            return None
        channel = frame[5] if self.replies else frame[6]
        return (channel, frame[8])

    def content(self, message):
        frame, _ = decode_50(message)
        return message + (frame or b"")

    def spoil(self, message):
        frame, _ = decode_50(message)
        if frame is None:
            return flip(message, 1, len(message))
        # The payload's bytes flipped, the checksum kept: the frame no longer sums up.
        frame = flip(frame, 8, len(frame) - 1) if len(frame) > 9 else flip(frame, len(frame) - 1, len(frame))
        return encode_50(frame)


def decode_50(buf):
    """(the unescaped frame, its raw length) from the start of buf; (None, n)
    when a start byte comes after n bytes before the frame is whole; (None, None)
    while it is incomplete."""
    out = bytearray([buf[0]])
    i, length = 1, None
    while length is None or len(out) < length:
        if i >= len(buf):
            return None, None
        b = buf[i]
        if b == START_50:
            return None, i
        if b == ESCAPE_50:
            if i + 1 >= len(buf):
                return None, None
            out.append(buf[i + 1])
            i += 2
        else:
            out.append(b)
            i += 1
        if length is None and len(out) == 4:
            length = out[2] | out[3] << 8
            if length < 4:
                return None, i
    return bytes(out), i


def encode_50(frame):
    out = bytearray([frame[0]])
    for b in frame[1:]:
        if b in (START_50, ESCAPE_50):
            out.append(ESCAPE_50)
        out.append(b)
    return bytes(out)


# -- oxdrvjson's register protocol

MARKER_V2, ESCAPE_V2 = 0x8F, 0x9F
STX_V1, ACK_V1 = 0x02, 0x06
PLAIN_TRANSFER_V1 = 0xFE  # the command that switches framing 1 to plain transfer


class OxdrvFramer(Framer):
    """Framing 2: 8Fh, then length(2) id(2) body crc(2), stuffed (8Fh as 9Fh 81h,
    9Fh as 9Fh 83h); a reply carries its request's id. Framing 1: STX len body
    lrc among single control bytes (ENQ, ACK, NAK, FFh filler), which pass
    untouched; replies come in the order of the requests. Plain transfer:
    once the register has accepted FEh (its answer's error byte 0) and the
    host has acknowledged that answer, both directions of the connection carry
    bare messages, len body, with no control bytes and no check, replies in
    the order of the requests (until the connection ends)."""

    def _plain(self):
        return self.session.get("oxdrv") == "plain"

    def _next(self, eof):
        if self._plain():
            if len(self.buf) < 1 + self.buf[0]:
                return None
            return self._take(1 + self.buf[0], True)
        first = self.buf[0]
        if first == MARKER_V2:
            frame, raw = decode_v2(self.buf)
            if frame is None:
                return None if raw is None else self._take(raw, False)
            return self._take(raw, True)
        if first == STX_V1:
            if len(self.buf) < 2 or len(self.buf) < self.buf[1] + 3:
                return None
            unit = self._take(self.buf[1] + 3, True)
            self._watch_plain_switch(unit[1])
            return unit
        if first == ACK_V1 and not self.replies and self.session.get("oxdrv") == "agreed":
            # The host took the register's yes to plain transfer: from the
            # next byte on, both ways are plain.
            self.session["oxdrv"] = "plain"
            return self._take(1, False)
        n = 1
        while n < len(self.buf) and self.buf[n] not in (MARKER_V2, STX_V1, ACK_V1):
            n += 1
        return self._take(n, False)

    def _watch_plain_switch(self, message):
        """Follows the switch to plain transfer: the host's FEh, the register's answer."""
        code = message[2] if len(message) > 3 and message[1] >= 1 else None
        if not self.replies:
            self.session["oxdrv"] = "asked" if code == PLAIN_TRANSFER_V1 else None
        elif self.session.get("oxdrv") == "asked":
            agreed = code == PLAIN_TRANSFER_V1 and message[1] >= 2 and message[3] == 0
            self.session["oxdrv"] = "agreed" if agreed else None

    def key(self, message):
        if message[:1] != bytes([MARKER_V2]) or self._plain():
            return None
        frame, _ = decode_v2(message)
        if frame is None or len(frame) < 5 or (frame[1] | frame[2] << 8) < 2:
            return None
        return frame[3] | frame[4] << 8

    def content(self, message):
        if message[:1] == bytes([MARKER_V2]) and not self._plain():
            frame, _ = decode_v2(message)
            return message + (frame or b"")
        return message

    def spoil(self, message):
        if self._plain():
            # Nothing checks a plain message: its command code is flipped, so
            # that the host can tell it is not the answer of its command.
            return flip(message, 1, 2) if len(message) > 1 else message
        if message[:1] == bytes([MARKER_V2]):
            frame, _ = decode_v2(message)
            if frame is not None and len(frame) > 7:
                return encode_v2(flip(frame, 5, len(frame) - 2))
            return flip(message, 1, len(message))
        return flip(message, 2, len(message) - 1) if len(message) > 3 else flip(message, 1, len(message))


def decode_v2(buf):
    """(the unstuffed frame with its marker, its raw length), (None, n) when it
    breaks after n bytes, (None, None) while incomplete."""
    out = bytearray([MARKER_V2])
    i, total = 1, None
    while total is None or len(out) < total:
        if i >= len(buf):
            return None, None
        b = buf[i]
        if b == MARKER_V2:
            return None, i
        if b == ESCAPE_V2:
            if i + 1 >= len(buf):
                return None, None
            nxt = buf[i + 1]
            if nxt not in (0x81, 0x83):
                return None, i + 2
            out.append(MARKER_V2 if nxt == 0x81 else ESCAPE_V2)
            i += 2
        else:
            out.append(b)
            i += 1
        if total is None and len(out) == 3:
            total = 1 + 2 + (out[1] | out[2] << 8) + 2
    return bytes(out), i


def encode_v2(frame):
    out = bytearray([MARKER_V2])
    for b in frame[1:]:
        if b == MARKER_V2:
            out += b"\x9f\x81"
        elif b == ESCAPE_V2:
            out += b"\x9f\x83"
        else:
            out.append(b)
    return bytes(out)


# -- Mitsu

ETB = 0x17

class MitsuFramer(Framer):
    """Mitsu over TCP has no framing: a command or an answer is one element
    (<OK .../>, <ERROR No='n'/>, <OK ...>...</OK>, a command that came in
    pieces ending with ETB); bytes before a "<" pass untouched."""

    def _next(self, eof):
        if self.buf[0] != ord("<"):
            nxt = self.buf.find(b"<")
            return self._take(nxt if nxt > 0 else len(self.buf), False)
        end = _element_end(self.buf)
        if end is None:
            return None
        return self._take(end, True)

    def spoil(self, message):
        return flip(message, 3, len(message) - 2) if len(message) > 5 else flip(message, 0, len(message))


def _element_end(buf):
    """The end of the element that begins buf[0] ("<"), or None while incomplete."""
    depth, i, n = 0, 0, len(buf)
    while i < n:
        if buf[i] != ord("<"):
            i += 1
            continue
        closing = i + 1 < n and buf[i + 1] == ord("/")
        j, quote = i + 1, None
        while j < n:
            c = buf[j]
            if quote is not None:
                if c == quote:
                    quote = None
            elif c in (ord("'"), ord('"')):
                quote = c
            elif c == ord(">"):
                break
            j += 1
        if j >= n:
            return None
        last = j - 1
        while last > i and buf[last] == ETB:
            last -= 1  # a piece of a long command may end right before the ">"
        if closing:
            depth -= 1
        elif buf[last] != ord("/"):
            depth += 1
        i = j + 1
        if depth <= 0:
            return i
    return None


FRAMINGS = {"http": HttpFramer, "orbek50": Orbek50Framer, "oxdrv": OxdrvFramer, "mitsu": MitsuFramer}
