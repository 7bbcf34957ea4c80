/*
 * Keeps the settings tables in memory and converts their cells between bytes, numbers and text.
 * load() builds tables, then fields, then single values from tab-separated lines, and a line can
 * refer only to what earlier lines defined. A cell holds exactly its field's size in bytes; the
 * typed setters encode a value first and then store it through setCell(). Readers take a copy of
 * the bytes through cell() and decode that. Texts cross the UTF-8 edge in load(), setFromText()
 * and cellAsText() and stay in Windows-1251 inside.
 */
#include "DeviceTables.h"

#include "TextCodec.h"


namespace emu {
namespace {

// The result has at least one part, so p[0] in load() exists even for a line without tabs. Empty
// parts are kept, so an empty column does not shift the ones after it.
std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return parts;
}

Bytes encodeCell(const DeviceTables::Field& f, uint64_t number, const std::string& cp1251)
{
    Bytes out;
    if (f.isText) {
        out.assign(cp1251.begin(), cp1251.end());
        // Pads a short text with zeros and cuts a long one, so the cell has the field's size
        // either way.
        out.resize(f.size, 0);
    } else {
        // A number takes at most eight bytes, and a wider field gets zeros after them. With size
        // 2, 300 becomes 2C 01.
        putLe(out, number, f.size > 8 ? 8 : f.size);
        out.resize(f.size, 0);
    }
    return out;
}

} // namespace

bool DeviceTables::load(const std::string& text, std::string& error)
{
    return forEachDataLine(text, [&](int lineNumber, const std::string& line) {
        auto p = splitTabs(line);
        auto bad = [&](const char* what) {
            error = "device tables, line " + std::to_string(lineNumber) + ": " + what;
            return false;
        };
        uint64_t a = 0, b = 0, c = 0, d = 0, e = 0;
        if (p[0] == "table" && p.size() == 4) {
            if (!parseNumber(p[1], a) || !parseNumber(p[2], b) || a == 0 || a > 255 || b > 65535)
                return bad("bad table");
            Table& t = m_tables[static_cast<uint8_t>(a)];
            t.number = static_cast<uint8_t>(a);
            t.rows = static_cast<uint16_t>(b);
            t.name = TextCodec::utf8ToCp1251(p[3]);
        } else if (p[0] == "field" && (p.size() == 9 || p.size() == 10)) {
            if (!parseNumber(p[1], a) || !parseNumber(p[2], b) || !parseNumber(p[4], c) || !parseNumber(p[5], d)
                || !parseNumber(p[6], e) || (p[3] != "N" && p[3] != "S") || c == 0 || c > 255)
                return bad("bad field");
            Table* t = mutableTable(static_cast<uint8_t>(a));
            // Fields must come numbered 1, 2, 3 without gaps, because field() finds field n at
            // index n - 1. With two fields loaded, only number 3 is accepted next.
            if (!t || b != t->fields.size() + 1)
                return bad("field out of order or of an unknown table");
            Field f;
            f.number = static_cast<uint8_t>(b);
            f.isText = p[3] == "S";
            f.size = static_cast<uint8_t>(c);
            f.min = d;
            f.max = e;
            f.name = TextCodec::utf8ToCp1251(p[8]);
            f.readOnly = p.size() == 10 && p[9] == "ro";
            uint64_t number = 0;
            if (!f.isText && !parseNumber(p[7], number))
                return bad("bad default");
            // Encoded once and copied to the rows below, so that a cell has its entry before a
            // value line looks for it. A default text longer than the field is cut here, while
            // setFromText() refuses one.
            Bytes cellBytes = encodeCell(f, number, TextCodec::utf8ToCp1251(p[7]));
            t->fields.push_back(f);
            for (uint16_t row = 1; row <= t->rows; ++row)
                t->cells[{row, f.number}] = cellBytes;
        } else if (p[0] == "value" && p.size() == 5) {
            if (!parseNumber(p[1], a) || !parseNumber(p[2], b) || !parseNumber(p[3], c))
                return bad("bad value");
            std::string message;
            if (!setFromText(static_cast<uint8_t>(a), static_cast<uint16_t>(b), static_cast<uint8_t>(c), p[4], message))
                return bad(message.c_str());
        } else {
            return bad("unknown line");
        }
        return true;
    });
}

DeviceTables::Table* DeviceTables::mutableTable(uint8_t number)
{
    auto it = m_tables.find(number);
    return it == m_tables.end() ? nullptr : &it->second;
}

const DeviceTables::Table* DeviceTables::table(uint8_t number) const
{
    auto it = m_tables.find(number);
    return it == m_tables.end() ? nullptr : &it->second;
}

const DeviceTables::Field* DeviceTables::field(uint8_t table, uint8_t field) const
{
    const Table* t = this->table(table);
    // Field numbers start at 1, so 0 must be refused before the subtraction below.
    if (!t || field == 0 || field > t->fields.size())
        return nullptr;
    return &t->fields[field - 1];
}

Bytes DeviceTables::cell(uint8_t table, uint16_t row, uint8_t field) const
{
    const Table* t = this->table(table);
    if (!t)
        return {};
    auto it = t->cells.find({row, field});
    return it == t->cells.end() ? Bytes{} : it->second;
}

bool DeviceTables::setCell(uint8_t table, uint16_t row, uint8_t field, const Bytes& value)
{
    Table* t = mutableTable(table);
    const Field* f = this->field(table, field);
    if (!t || !f)
        return false;
    // Writes replace existing cells and never add one, so a row outside the table is refused here.
    auto it = t->cells.find({row, field});
    if (it == t->cells.end())
        return false;
    // For a field of size 4, six bytes keep their first four, and two bytes gain two zeros.
    Bytes v(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(value.size(), f->size)));
    v.resize(f->size, 0);
    it->second = v;
    return true;
}

uint64_t DeviceTables::number(uint8_t table, uint16_t row, uint8_t field) const
{
    Bytes c = cell(table, row, field);
    // A missing cell reads as 0, the same as a stored zero.
    return c.empty() ? 0 : getLe(c.data(), static_cast<int>(std::min<size_t>(c.size(), 8)));
}

std::string DeviceTables::text(uint8_t table, uint16_t row, uint8_t field) const
{
    Bytes c = cell(table, row, field);
    std::string s;
    // A text that fills the whole field has no closing zero; the loop then ends with the cell.
    for (uint8_t b : c) {
        if (b == 0)
            break;
        s.push_back(static_cast<char>(b));
    }
    return s;
}

void DeviceTables::setNumber(uint8_t table, uint16_t row, uint8_t field, uint64_t value)
{
    const Field* f = this->field(table, field);
    if (f)
        setCell(table, row, field, encodeCell(*f, value, {}));
}

void DeviceTables::setText(uint8_t table, uint16_t row, uint8_t field, const std::string& cp1251)
{
    const Field* f = this->field(table, field);
    if (f)
        setCell(table, row, field, encodeCell(*f, 0, cp1251));
}

bool DeviceTables::setFromText(uint8_t table, uint16_t row, uint8_t field, const std::string& utf8, std::string& error)
{
    const Field* f = this->field(table, field);
    const Table* t = this->table(table);
    // The setters used below return nothing, so the cell's existence is settled here, while an
    // error can still be reported.
    if (!t || !f || row == 0 || row > t->rows) {
        error = "no such cell";
        return false;
    }
    if (f->isText) {
        std::string cp = TextCodec::utf8ToCp1251(utf8);
        // The limit counts Windows-1251 bytes: ten Cyrillic letters take 20 bytes in UTF-8 but fit
        // a field of size 10.
        if (cp.size() > f->size) {
            error = "text longer than the field";
            return false;
        }
        setText(table, row, field, cp);
        return true;
    }
    uint64_t v = 0;
    if (!parseNumber(utf8, v)) {
        error = "not a number";
        return false;
    }
    setNumber(table, row, field, v);
    return true;
}

std::string DeviceTables::cellAsText(uint8_t table, uint16_t row, uint8_t field) const
{
    const Field* f = this->field(table, field);
    if (!f)
        return {};
    if (f->isText)
        return TextCodec::cp1251ToUtf8(text(table, row, field));
    return std::to_string(number(table, row, field));
}

} // namespace emu
