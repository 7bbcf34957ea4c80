#!/usr/bin/env python3
"""Turns a data table (tab-separated text) into a C++ header of constants.

Usage: gen-table.py <table.tsv> <output.h> [<name shown in the header>]

The table file:
  # comment lines and blank lines are skipped
  @namespace Some::Namespace      the namespace of the generated names
  @struct RowType                 the row structure
  @array rowsName                 the array of rows (and rowsNameCount)
  column:type<TAB>column:type...  the header line: one column per field
  value<TAB>value...              one line per row

Column types:
  int    a signed 32-bit number
  bool   true or false
  str    a UTF-8 text; the escapes \\n, \\t and \\\\ stand for a line break,
         a tab and a backslash, \\uXXXX for the character of that hexadecimal
         code (for characters that do not show, such as spaces); an empty
         cell is the empty text
  hex    bytes written as hexadecimal digits (upper or lower case); gives the
         fields <column> (const char*) and <column>Size (std::size_t)
  ident  a C++ identifier; gives the field <column> of the enumeration
         <RowType>Id, whose members are the column's values in row order,
         and the field <column>Text with the identifier as text
"""

import re
import sys
from pathlib import Path

IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


def fail(path, line, message):
    sys.exit(f"{path}:{line}: {message}")


def unescape(text):
    out = []
    i = 0
    while i < len(text):
        ch = text[i]
        if ch == "\\" and i + 1 < len(text):
            nxt = text[i + 1]
            code = text[i + 2:i + 6]
            if nxt == "u" and re.fullmatch(r"[0-9A-Fa-f]{4}", code):
                out.append(chr(int(code, 16)))
                i += 6
                continue
            out.append({"n": "\n", "t": "\t", "\\": "\\"}.get(nxt, "\\" + nxt))
            i += 2
            continue
        out.append(ch)
        i += 1
    return "".join(out)


def c_string(text):
    parts = []
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch == '"':
            parts.append('\\"')
        elif ch == "\\":
            parts.append("\\\\")
        elif byte < 0x20 or byte == 0x7F:
            parts.append('" "\\x%02x" "' % byte)
        elif byte >= 0x80:
            # Raw UTF-8 bytes are kept as they are (the sources are UTF-8).
            parts.append(chr(byte))
        else:
            parts.append(ch)
    raw = "".join(parts).encode("latin-1").decode("utf-8")
    return '"' + raw + '"'


def c_bytes(path, line, digits):
    digits = digits.replace(" ", "")
    if len(digits) % 2 or not re.fullmatch(r"[0-9A-Fa-f]*", digits):
        fail(path, line, f"not hexadecimal bytes: {digits!r}")
    data = bytes.fromhex(digits)
    literal = " ".join('"\\x%02x"' % b for b in data) or '""'
    return literal, len(data)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    source = Path(sys.argv[1])
    target = Path(sys.argv[2])
    shown = sys.argv[3] if len(sys.argv) == 4 else source.name
    meta = {}
    columns = None
    rows = []
    for number, raw in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
        if not raw.strip() or raw.startswith("#"):
            continue
        if raw.startswith("@"):
            key, _, value = raw[1:].partition(" ")
            meta[key.strip()] = value.strip()
            continue
        cells = raw.split("\t")
        if columns is None:
            columns = []
            for cell in cells:
                name, _, kind = cell.partition(":")
                if not IDENT.match(name) or kind not in ("int", "bool", "str", "hex", "ident"):
                    fail(source, number, f"bad column {cell!r}")
                columns.append((name, kind))
            continue
        if len(cells) != len(columns):
            fail(source, number, f"{len(cells)} cells, {len(columns)} columns")
        rows.append((number, cells))
    for key in ("namespace", "struct", "array"):
        if key not in meta:
            fail(source, 1, f"@{key} missing")
    if columns is None:
        fail(source, 1, "no header line")

    struct = meta["struct"]
    enum_name = struct + "Id"
    enum_members = []
    fields = []
    for name, kind in columns:
        if kind == "int":
            fields.append(f"int {name};")
        elif kind == "bool":
            fields.append(f"bool {name};")
        elif kind == "str":
            fields.append(f"const char* {name};")
        elif kind == "hex":
            fields.append(f"const char* {name};")
            fields.append(f"std::size_t {name}Size;")
        else:
            fields.append(f"{enum_name} {name};")
            fields.append(f"const char* {name}Text;")

    initialisers = []
    for number, cells in rows:
        values = []
        for (name, kind), cell in zip(columns, cells):
            if kind == "int":
                if not re.fullmatch(r"-?[0-9]+", cell):
                    fail(source, number, f"not a number: {cell!r}")
                values.append(cell)
            elif kind == "bool":
                if cell not in ("true", "false"):
                    fail(source, number, f"not a bool: {cell!r}")
                values.append(cell)
            elif kind == "str":
                values.append(c_string(unescape(cell)))
            elif kind == "hex":
                literal, size = c_bytes(source, number, cell)
                values.append(literal)
                values.append(str(size))
            else:
                if not IDENT.match(cell) or cell in enum_members:
                    fail(source, number, f"bad or repeated identifier {cell!r}")
                enum_members.append(cell)
                values.append(f"{enum_name}::{cell}")
                values.append(c_string(cell))
        initialisers.append("    {" + ", ".join(values) + "},")

    lines = [
        "#pragma once",
        f"// Generated by tools/gen-table.py from {shown}; edit the table, not this file.",
        "",
        "#include <cstddef>",
        "",
        f"namespace {meta['namespace']} {{",
        "",
    ]
    if enum_members:
        lines.append(f"enum class {enum_name} : int {{")
        lines.extend(f"    {m}," for m in enum_members)
        lines.append("};")
        lines.append("")
    lines.append(f"struct {struct}")
    lines.append("{")
    lines.extend("    " + f for f in fields)
    lines.append("};")
    lines.append("")
    lines.append(f"inline constexpr {struct} {meta['array']}[] = {{")
    lines.extend(initialisers)
    lines.append("};")
    lines.append(f"inline constexpr std::size_t {meta['array']}Count = {len(rows)};")
    lines.append("")
    lines.append(f"}} // namespace {meta['namespace']}")
    text = "\n".join(lines) + "\n"
    if not target.exists() or target.read_text(encoding="utf-8") != text:
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
