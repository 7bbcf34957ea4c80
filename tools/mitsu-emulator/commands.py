"""The text commands of a Mitsu register: one element in an XML-like syntax,
attributes quoted with apostrophes (or double quotes), perhaps with child
elements and text, for example

    <ADD FORM='011100'><TEXT>Борщ &amp; хлеб</TEXT></ADD>

Element and attribute names are compared without regard to case ("Do", "DO").
Values and texts may carry the XML entities &amp; &lt; &gt; &quot; &apos; and
numeric character references; inside an apostrophe-quoted value two
apostrophes stand for one. Standard library only."""

import re

ENTITY = re.compile(r"&(#x[0-9A-Fa-f]+|#[0-9]+|amp|lt|gt|quot|apos);")
NAMED = {"amp": "&", "lt": "<", "gt": ">", "quot": '"', "apos": "'"}
NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_.-]*")


class Incomplete(Exception):
    """The text ends before the command does: more bytes may come."""


class Malformed(Exception):
    """The text is not a command."""


class Element:
    def __init__(self, name, attributes, children, text):
        self.name = name                # upper case
        self.attributes = attributes    # upper-case name -> value
        self.children = children        # [Element]
        self.text = text                # the element's own text (entities decoded)

    def attr(self, name, default=None):
        return self.attributes.get(name.upper(), default)

    def child(self, name):
        for c in self.children:
            if c.name == name.upper():
                return c
        return None

    def child_text(self, name):
        c = self.child(name)
        return None if c is None else c.text


def _decode(text):
    def one(m):
        key = m.group(1)
        if key.startswith("#x"):
            return chr(int(key[2:], 16))
        if key.startswith("#"):
            return chr(int(key[1:]))
        return NAMED[key]
    if "&" in ENTITY.sub("", text):
        raise Malformed("a bare '&' or an unknown entity")
    try:
        return ENTITY.sub(one, text)
    except (ValueError, OverflowError):
        raise Malformed("a character reference out of range") from None


class _Reader:
    def __init__(self, text):
        self.s = text
        self.i = 0

    def need(self, n=1):
        if self.i + n > len(self.s):
            raise Incomplete()

    def skip_blanks(self):
        while self.i < len(self.s) and self.s[self.i] in " \t\r\n":
            self.i += 1

    def name(self):
        self.need()
        m = NAME.match(self.s, self.i)
        if not m:
            raise Malformed("a name was expected at %d" % self.i)
        if m.end() == len(self.s):
            raise Incomplete()
        self.i = m.end()
        return m.group(0).upper()

    def value(self):
        self.need()
        quote = self.s[self.i]
        if quote not in "'\"":
            raise Malformed("a quoted value was expected at %d" % self.i)
        self.i += 1
        out = []
        while True:
            self.need()
            ch = self.s[self.i]
            if ch == quote:
                if quote == "'" and self.s[self.i + 1:self.i + 2] == "'":
                    out.append("'")
                    self.i += 2
                    continue
                if self.i + 1 >= len(self.s):
                    raise Incomplete()
                self.i += 1
                return _decode("".join(out))
            if ch == "<":
                raise Malformed("'<' inside a value")
            out.append(ch)
            self.i += 1

    def element(self, depth=0):
        if depth > 16:
            raise Malformed("elements nested too deep")
        self.need()
        if self.s[self.i] != "<":
            raise Malformed("'<' was expected at %d" % self.i)
        self.i += 1
        name = self.name()
        attributes = {}
        while True:
            self.skip_blanks()
            self.need()
            if self.s.startswith("/>", self.i):
                self.i += 2
                return Element(name, attributes, [], "")
            if self.s[self.i] == "/":
                self.need(2)
                raise Malformed("'/' without '>'")
            if self.s[self.i] == ">":
                self.i += 1
                break
            key = self.name()
            self.skip_blanks()
            self.need()
            if self.s[self.i] != "=":
                raise Malformed("'=' was expected after %s" % key)
            self.i += 1
            self.skip_blanks()
            if key in attributes:
                raise Malformed("attribute %s given twice" % key)
            attributes[key] = self.value()
        children, text = [], []
        while True:
            self.need()
            if self.s.startswith("</", self.i):
                self.i += 2
                end = self.name()
                self.skip_blanks()
                self.need()
                if end != name or self.s[self.i] != ">":
                    raise Malformed("</%s> closes <%s>" % (end, name))
                self.i += 1
                return Element(name, attributes, children, _decode("".join(text)))
            if self.s[self.i] == "<":
                self.need(2)
                children.append(self.element(depth + 1))
                continue
            text.append(self.s[self.i])
            self.i += 1


def parse(text):
    """One command from text: an Element. Raises Incomplete when the text stops
    inside the command, Malformed when it is not a command or holds more."""
    r = _Reader(text)
    r.skip_blanks()
    if r.i >= len(r.s):
        raise Incomplete()
    element = r.element()
    r.skip_blanks()
    if r.i != len(r.s):
        raise Malformed("text after the command")
    return element


def quote(value):
    """An attribute value of an answer, apostrophe-quoted, entities escaped."""
    text = str(value).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")
    return "'" + text.replace("'", "''") + "'"


def element_text(value):
    """Element text of an answer: the reader turns &quot; back into a double quote."""
    return str(value).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def ok(attributes=(), elements=()):
    """The success answer: <OK A='1' .../> or, with elements, <OK ...><E>..</E></OK>."""
    head = "<OK" + "".join(" %s=%s" % (k, quote(v)) for k, v in attributes)
    if not elements:
        return head + "/>"
    return head + ">" + "".join("<%s>%s</%s>" % (k, element_text(v), k) for k, v in elements) + "</OK>"


def error(number):
    return "<ERROR No='%d'/>" % number
