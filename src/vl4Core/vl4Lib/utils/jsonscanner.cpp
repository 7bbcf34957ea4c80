/*
 * Takes JSON text apart in two stages that share one byte view and offsets into it. validate() and
 * readValue() check the syntax with a state machine, while the two readers and skipValue() walk
 * text already checked and look at little more than quotes, brackets and separators. The spans
 * found either way go through textOf() to decodeString(), utf8Of() or numberOf(), which turn a
 * piece into a value. Checking has to come first: utf8Of() reads escapes without bounds checks on
 * their digits, and skipValue() does not compare the kinds of brackets it pairs.
 */
#include "utils/jsonscanner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHex(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The length of the valid UTF-8 sequence starting at `at` (a byte >= 0x80),
// or 0: no overlong forms, no surrogates, nothing above U+10FFFF.
qsizetype utf8Length(QByteArrayView text, qsizetype at)
{
    // uchar matters here: where plain char is signed, a byte from 0x80 up would be negative and
    // miss the ranges below.
    const auto byte = [&](qsizetype i) { return uchar(text.at(i)); };
    const uchar lead = byte(at);
    qsizetype length = 0;
    uchar low = 0x80;
    uchar high = 0xbf;
    // 0xc0 and 0xc1 are left out because they could only begin overlong forms of ASCII characters.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // Only the second byte's range depends on the lead. After 0xe0 a second byte below 0xa0
        // would be overlong; after 0xed one above 0x9f would be a surrogate, as ed a0 80 is
        // U+D800. The 0xf0 and 0xf4 cases below do the same for overlong forms and for the
        // U+10FFFF ceiling.
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    const uchar second = byte(at + 1);
    if (second < low || second > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        const uchar next = byte(at + i);
        if (next < 0x80 || next > 0xbf)
            return 0;
    }
    return length;
}

// Byte classes: 1 for a byte a string may hold as it is (anything but a
// quote, a backslash and non-ASCII bytes, which need a closer look); 2 for the
// bytes that matter when skipping a checked container; 3 for the bytes that
// end a checked number or literal.
struct ByteClasses
{
    unsigned char plainInString[256];
    // Holds the quote too, so that skipValue() stops at a string and jumps over the brackets
    // inside it.
    unsigned char structural[256];
    unsigned char endsScalar[256];
    constexpr ByteClasses() : plainInString(), structural(), endsScalar()
    {
        for (int c = 0; c < 256; ++c) {
            plainInString[c] = (c != '"' && c != '\\' && c < 0x80) ? 1 : 0;
            structural[c] = (c == '"' || c == '{' || c == '[' || c == '}' || c == ']') ? 1 : 0;
            endsScalar[c] = (c == ',' || c == ']' || c == '}' || c == ' ' || c == '\t' || c == '\n' || c == '\r') ? 1 : 0;
        }
    }
};
constexpr ByteClasses Classes;

} // namespace

// Alternates between a fast run over plain bytes and a closer look at the byte that stopped it.
// Unescaped control characters, a raw newline for example, count as plain and pass. `errorAt` is
// written without a null check, so callers pass a real pointer.
qsizetype JsonScanner::readString(qsizetype at, qsizetype* errorAt) const
{
    const qsizetype size = m_text.size();
    const char* data = m_text.data();
    qsizetype pos = at + 1;
    for (;;) {
        while (pos < size && Classes.plainInString[uchar(data[pos])])
            ++pos;
        if (pos >= size) {
            *errorAt = pos;
            return -1;
        }
        const char c = data[pos];
        if (c == '"')
            return pos + 1;
        if (c == '\\') {
            ++pos;
            // Any ASCII character may follow the backslash, so only the end of the text or a
            // non-ASCII byte is a fault here.
            if (pos >= size || uchar(data[pos]) >= 0x80) {
                *errorAt = pos;
                return -1;
            }
            if (data[pos] == 'u') {
                for (int i = 1; i <= 4; ++i) {
                    if (pos + i >= size || !isHex(data[pos + i])) {
                        *errorAt = pos + i;
                        return -1;
                    }
                }
                pos += 5;
            } else {
                ++pos;
            }
            continue;
        }
        if (uchar(c) >= 0x80) {
            const qsizetype length = utf8Length(m_text, pos);
            if (length == 0) {
                *errorAt = pos;
                return -1;
            }
            pos += length;
            continue;
        }
        ++pos;
    }
}

// Returns the offset after the number, or -1 with the fault placed at the number's start. What
// follows is left to the caller: in "01" it stops after the 0, and readValue() then faults on the
// 1.
qsizetype JsonScanner::readNumber(qsizetype at, qsizetype* errorAt) const
{
    const qsizetype size = m_text.size();
    const char* data = m_text.data();
    qsizetype pos = at;
    // Counts digits on both sides of the point together, so ".5" and "5." pass while "-" and "."
    // do not.
    int digits = 0;
    bool nonZero = false; // a digit other than 0 before the exponent
    if (pos < size && data[pos] == '-')
        ++pos;
    if (pos < size && data[pos] == '0') {
        ++pos;
        ++digits;
    } else {
        while (pos < size && isDigit(data[pos])) {
            nonZero = nonZero || data[pos] != '0';
            ++pos;
            ++digits;
        }
    }
    if (pos < size && data[pos] == '.') {
        ++pos;
        while (pos < size && isDigit(data[pos])) {
            nonZero = nonZero || data[pos] != '0';
            ++pos;
            ++digits;
        }
    }
    bool exponent = false;
    if (pos < size && (data[pos] == 'e' || data[pos] == 'E')) {
        exponent = true;
        ++pos;
        if (pos < size && (data[pos] == '-' || data[pos] == '+'))
            ++pos;
        int exponentDigits = 0;
        while (pos < size && isDigit(data[pos])) {
            ++pos;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            *errorAt = at;
            return -1;
        }
    }
    if (digits == 0) {
        *errorAt = at;
        return -1;
    }
    // Only an exponent or a very long run of digits can leave the range of a
    // double, above it (infinite) or below it (a number that is not 0 read as
    // 0): the parser refuses both. Read as numberOf reads it, whatever the
    // process's locale says a decimal point is.
    if (exponent || digits > 300) {
        double value = 0;
        const std::from_chars_result read = std::from_chars(data + at, data + pos, value);
        // `nonZero` tells a true zero from an underflow: "0e5" is accepted, "1e-400" is refused.
        if (read.ec == std::errc::result_out_of_range || !std::isfinite(value) || (value == 0 && nonZero)) {
            *errorAt = at;
            return -1;
        }
    }
    return pos;
}

// Matches a prefix only. In "[truex]" it returns the offset of the x, and readValue() faults there
// because neither a comma nor a bracket follows.
qsizetype JsonScanner::readLiteral(qsizetype at, qsizetype* errorAt) const
{
    for (const QByteArrayView literal : {QByteArrayView("true"), QByteArrayView("false"), QByteArrayView("null")}) {
        if (m_text.sliced(at).startsWith(literal))
            return at + literal.size();
    }
    *errorAt = at;
    return -1;
}

// Loops over three states with an explicit stack instead of recursion, so deep nesting costs no
// call stack. It returns as soon as the value is complete and leaves the bytes after it unread: on
// "12 x" it succeeds with the span of "12". `value` is written on success only.
bool JsonScanner::readValue(qsizetype at, Span* value, qsizetype* errorAt, Outline* outline, int around) const
{
    qsizetype faultAt = 0;
    qsizetype* fault = errorAt ? errorAt : &faultAt;
    const qsizetype size = m_text.size();
    const char* data = m_text.data();
    // The open containers, innermost last: '{' or '[', and where each begins.
    QVarLengthArray<char, 64> open;
    QVarLengthArray<qsizetype, 64> openedAt;
    // For the outline: the key of the member being read at each depth.
    const int outlineDepth = outline ? outline->depth : 0;
    // Indexed by depth, with slot 0 unused because a key is read only inside an open container. A
    // deeper key goes to a higher slot, so an outer member's key is still there when its container
    // closes.
    QVarLengthArray<Span, 8> keys(outlineDepth + 1);
    // Depth 0, the value being read itself, is never recorded. An element of an array gets an
    // empty key, since the slot may still hold the key of an earlier object at that depth.
    const auto note = [&](int depth, Span span) {
        if (depth > 0 && depth <= outlineDepth)
            outline->entries.append({depth, open.size() >= depth && open[depth - 1] == '{' ? keys[depth] : Span(), span});
    };
    enum class Expect { Value, Key, After } expect = Expect::Value;
    qsizetype pos = skipSpace(at);
    const qsizetype begin = pos;
    const auto fail = [&](qsizetype where) {
        *fault = where;
        return false;
    };
    for (;;) {
        switch (expect) {
        case Expect::Value: {
            pos = skipSpace(pos);
            if (pos >= size)
                return fail(pos);
            const char c = data[pos];
            if (c == '{' || c == '[') {
                // The containers already open plus those around the value count, so with `around`
                // 0 the 1024th level is accepted and the 1025th is a fault, even when it is empty.
                if (open.size() + around >= MaxDepth)
                    return fail(pos);
                const qsizetype start = pos;
                pos = skipSpace(pos + 1);
                // An empty container is finished here and never pushed. The Key and Value states
                // therefore need not accept a closing bracket, which is what makes "[1,]" and
                // "{\"a\":1,}" faults.
                if (pos < size && data[pos] == (c == '{' ? '}' : ']')) {
                    ++pos;
                    note(int(open.size()), Span{start, pos});
                    expect = Expect::After;
                } else {
                    open.append(c);
                    openedAt.append(start);
                    expect = c == '{' ? Expect::Key : Expect::Value;
                }
                continue;
            }
            const qsizetype start = pos;
            if (c == '"')
                pos = readString(pos, fault);
            else if (c == '-' || c == '.' || isDigit(c))
                pos = readNumber(pos, fault);
            else
                pos = readLiteral(pos, fault);
            if (pos < 0)
                return false;
            // A scalar's depth is the number of containers open around it: in {"a":{"b":1}} the 1
            // is at depth 2.
            note(int(open.size()), Span{start, pos});
            expect = Expect::After;
            continue;
        }
        case Expect::Key: {
            pos = skipSpace(pos);
            if (pos >= size || data[pos] != '"')
                return fail(pos);
            const qsizetype keyBegin = pos;
            pos = readString(pos, fault);
            if (pos < 0)
                return false;
            // Keys deeper than the outline are not stored: `keys` has outlineDepth + 1 slots and a
            // larger index would be outside it.
            if (open.size() <= outlineDepth)
                keys[open.size()] = Span{keyBegin, pos};
            pos = skipSpace(pos);
            if (pos >= size || data[pos] != ':')
                return fail(pos);
            ++pos;
            expect = Expect::Value;
            continue;
        }
        case Expect::After: {
            // No container is open, so the value just finished is the one asked for.
            if (open.isEmpty()) {
                value->begin = begin;
                value->end = pos;
                return true;
            }
            pos = skipSpace(pos);
            if (pos >= size)
                return fail(pos);
            const char c = data[pos];
            const char inside = open.last();
            if (c == ',') {
                ++pos;
                expect = inside == '{' ? Expect::Key : Expect::Value;
            } else if (c == (inside == '{' ? '}' : ']')) {
                // The container is popped before it is noted, so that open.size() is its own depth
                // and not that of its contents. `openedAt` is popped after, because its last entry
                // still gives the container's start.
                open.removeLast();
                ++pos;
                note(int(open.size()), Span{openedAt.last(), pos});
                openedAt.removeLast();
            } else {
                return fail(pos);
            }
            continue;
        }
        }
    }
}

// Adds to readValue() what only a whole document needs: a byte order mark is skipped, the top
// level has to be an object or array, and nothing but white space may follow it. Offsets still
// count from the start of the text, mark included. After a failure the outline may hold the
// entries found before the fault, and `root` is untouched.
bool JsonScanner::validate(Span* root, qsizetype* errorAt, Outline* outline) const
{
    if (outline)
        outline->entries.clear();
    qsizetype faultAt = 0;
    qsizetype* fault = errorAt ? errorAt : &faultAt;
    qsizetype start = 0;
    if (m_text.startsWith(QByteArrayView("\xef\xbb\xbf")))
        start = 3;
    start = skipSpace(start);
    if (start >= m_text.size() || (m_text.at(start) != '{' && m_text.at(start) != '[')) {
        *fault = start;
        return false;
    }
    Span value;
    if (!readValue(start, &value, fault, outline))
        return false;
    const qsizetype after = skipSpace(value.end);
    if (after != m_text.size()) {
        *fault = after;
        return false;
    }
    if (root)
        *root = value;
    return true;
}

// Leaves escapes and surrogates to QJsonDocument, so the result is the same as parsing the whole
// document. `decoded` is changed on success only.
bool JsonScanner::decodeString(QByteArrayView quoted, QString* decoded)
{
    QByteArray wrapped;
    wrapped.reserve(quoted.size() + 2);
    // The string is wrapped in an array because the parser takes only an object or array at the
    // top level.
    wrapped.append('[').append(quoted).append(']');
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    // The size check refuses text that holds more than one value, such as "a","b".
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1
        || !document.array().at(0).isString())
        return false;
    *decoded = document.array().at(0).toString();
    return true;
}

// Duplicate keys are all kept, in text order. When it returns false, the members read before the
// failure remain in the list.
bool JsonScanner::members(Span object, QList<Member>* members) const
{
    members->clear();
    MemberReader reader(*this, object);
    Span key;
    Member member;
    while (reader.next(&key, &member.value)) {
        if (!decodeString(textOf(key), &member.key))
            return false;
        members->append(member);
    }
    return !reader.failed();
}

// Starts just after the opening brace. The scanner is held by reference and must outlive the
// reader. For a span that is not an object, `m_done` is set as well, so next() never reads from
// it.
JsonScanner::MemberReader::MemberReader(const JsonScanner& scanner, Span object)
    : m_scanner(scanner), m_object(object), m_at(object.begin + 1)
{
    if (!scanner.isObject(object)) {
        m_done = true;
        m_failed = true;
    }
}

// Each call resumes at the end of the previous value. `m_at` moves only on success, and after the
// end or a failure every later call returns false. The key may already be written when the value
// turns out to be bad, so use neither unless the result is true.
bool JsonScanner::MemberReader::next(Span* key, Span* value)
{
    if (m_done)
        return false;
    const char* data = m_scanner.m_text.data();
    const auto fail = [this] {
        m_done = true;
        m_failed = true;
        return false;
    };
    qsizetype pos = m_scanner.skipSpace(m_at);
    if (pos >= m_object.end)
        return fail();
    if (data[pos] == '}') {
        // The brace has to be the last byte of the span; an earlier one means the span does not
        // fit the text.
        if (pos + 1 != m_object.end)
            return fail();
        m_done = true;
        return false;
    }
    // The comma belongs to the member after it, so every member but the first has to begin with
    // one. After a trailing comma the next byte is a brace where a quote is needed, and the call
    // fails.
    if (!m_first) {
        if (data[pos] != ',')
            return fail();
        pos = m_scanner.skipSpace(pos + 1);
    }
    m_first = false;
    if (pos >= m_object.end || data[pos] != '"')
        return fail();
    const qsizetype keyEnd = m_scanner.skipString(pos, m_object.end);
    if (keyEnd < 0)
        return fail();
    key->begin = pos;
    key->end = keyEnd;
    pos = m_scanner.skipSpace(keyEnd);
    if (pos >= m_object.end || data[pos] != ':')
        return fail();
    value->begin = m_scanner.skipSpace(pos + 1);
    // The object's closing brace is not part of any value.
    value->end = m_scanner.skipValue(value->begin, m_object.end - 1);
    if (value->end < 0)
        return fail();
    m_at = value->end;
    return true;
}

namespace {

// Right only for hex digits; readString() has already checked them.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// Shifts in four bits per digit: "00e9" gives 0xe9.
char32_t hexUnit(const char* at)
{
    char32_t unit = 0;
    for (int i = 0; i < 4; ++i)
        unit = (unit << 4) | char32_t(hexValue(at[i]));
    return unit;
}

// Splits the code into groups of six bits behind a lead byte that tells the length. U+00E9 takes
// the second branch: 0xc0 | 3 is 0xc3 and 0x80 | 0x29 is 0xa9. It does not refuse surrogates;
// utf8Of() does that before calling it.
void appendUtf8(QByteArray* out, char32_t code)
{
    if (code < 0x80) {
        out->append(char(code));
    } else if (code < 0x800) {
        out->append(char(0xc0 | (code >> 6)));
        out->append(char(0x80 | (code & 0x3f)));
    } else if (code < 0x10000) {
        out->append(char(0xe0 | (code >> 12)));
        out->append(char(0x80 | ((code >> 6) & 0x3f)));
        out->append(char(0x80 | (code & 0x3f)));
    } else {
        out->append(char(0xf0 | (code >> 18)));
        out->append(char(0x80 | ((code >> 12) & 0x3f)));
        out->append(char(0x80 | ((code >> 6) & 0x3f)));
        out->append(char(0x80 | (code & 0x3f)));
    }
}

} // namespace

// Needs both quotes present, as the slice drops one byte at each end. Without escapes `text`
// points into `quoted` and `buffer` is left alone; with them it points into `buffer` and holds
// only until that is next changed.
bool JsonScanner::utf8Of(QByteArrayView quoted, QByteArray* buffer, QByteArrayView* text)
{
    const QByteArrayView inside = quoted.sliced(1, quoted.size() - 2);
    const char* data = inside.data();
    const qsizetype size = inside.size();
    const void* firstEscape = std::memchr(data, '\\', size_t(size));
    if (!firstEscape) {
        *text = inside;
        return true;
    }
    buffer->clear();
    // What comes before the first escape is copied in one go.
    qsizetype pos = static_cast<const char*>(firstEscape) - data;
    buffer->append(data, pos);
    while (pos < size) {
        const char c = data[pos];
        if (c != '\\') {
            buffer->append(c);
            ++pos;
            continue;
        }
        // Reading the next byte is in range because checked text never ends in a lone backslash.
        const char kind = data[pos + 1];
        pos += 2;
        switch (kind) {
        case 'b':
            buffer->append('\b');
            break;
        case 'f':
            buffer->append('\f');
            break;
        case 'n':
            buffer->append('\n');
            break;
        case 'r':
            buffer->append('\r');
            break;
        case 't':
            buffer->append('\t');
            break;
        case 'u': {
            char32_t code = hexUnit(data + pos);
            pos += 4;
            // A low surrogate is only valid after a high one, and the branch below consumes it
            // there, so one met here stands alone.
            if (code >= 0xdc00 && code <= 0xdfff)
                return false;
            if (code >= 0xd800 && code <= 0xdbff) {
                // Six bytes are needed for the second escape, its backslash and 'u' included.
                if (pos + 6 > size || data[pos] != '\\' || data[pos + 1] != 'u')
                    return false;
                const char32_t low = hexUnit(data + pos + 2);
                if (low < 0xdc00 || low > 0xdfff)
                    return false;
                code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                pos += 6;
            }
            appendUtf8(buffer, code);
            break;
        }
        default: // '"', '\\', '/' and any other ASCII character stand for themselves
            buffer->append(kind);
        }
    }
    *text = QByteArrayView(*buffer);
    return true;
}

// Tries the cheapest reading first: a digit loop, then an exact integer parse, then a double. Only
// one of `integer` and `real` is meaningful afterwards, as `isInteger` tells. "1.5e3" ends as the
// integer 1500, "12.5" as a double.
void JsonScanner::numberOf(QByteArrayView number, qint64* integer, double* real, bool* isInteger)
{
    const char* first = number.data();
    const char* last = first + number.size();
    // Most numbers are short whole ones: up to 18 digits always fit.
    const char* digits = first < last && *first == '-' ? first + 1 : first;
    // The largest 18-digit number, 999999999999999999, is below 2^63, so the loop cannot overflow.
    // A '.' or 'e' stops it early, and the text then goes to the slower paths.
    if (last > digits && last - digits <= 18) {
        qint64 value = 0;
        const char* at = digits;
        while (at < last && *at >= '0' && *at <= '9')
            value = value * 10 + (*at++ - '0');
        if (at == last) {
            *integer = digits == first ? value : -value;
            *isInteger = true;
            return;
        }
    }
    const bool plainDigits = std::find_if(first, last, [](char c) {
                                 return c == '.' || c == 'e' || c == 'E';
                             }) == last;
    // Long whole numbers are parsed as integers because a double would round them:
    // 9223372036854775807 stays exact here. 9223372036854775808 is out of range and falls through
    // to the double.
    if (plainDigits) {
        const auto [end, error] = std::from_chars(first, last, *integer);
        if (error == std::errc() && end == last) {
            *isInteger = true;
            return;
        }
    }
    double value = 0;
    std::from_chars(first, last, value);
    // A whole value within the range of a qint64 is that integer (2^63 is not).
    constexpr double Limit = 9223372036854775808.0;
    if (std::trunc(value) == value && value >= -Limit && value < Limit) {
        *integer = qint64(value);
        *isInteger = true;
        return;
    }
    *real = value;
    *isInteger = false;
}

// Jumps from quote to quote instead of reading each byte. Returns the offset after the closing
// quote, or -1 when none lies before `limit`.
qsizetype JsonScanner::skipString(qsizetype at, qsizetype limit) const
{
    const char* data = m_text.data();
    qsizetype pos = at + 1;
    for (;;) {
        if (pos >= limit)
            return -1;
        const void* quote = std::memchr(data + pos, '"', size_t(limit - pos));
        if (!quote)
            return -1;
        const qsizetype quoteAt = static_cast<const char*>(quote) - data;
        // The quote ends the string unless an odd run of backslashes escapes it.
        qsizetype backslashes = 0;
        // The count stops at the opening quote. In "a\\" two backslashes come before the last
        // quote, so they escape each other and the string ends; in "a\"b" the single one escapes
        // the quote and the search goes on.
        while (quoteAt - backslashes - 1 > at && data[quoteAt - backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return quoteAt + 1;
        pos = quoteAt + 1;
    }
}

qsizetype JsonScanner::skipValue(qsizetype at, qsizetype limit, int deepest) const
{
    const char* data = m_text.data();
    if (at >= limit)
        return -1;
    const char first = data[at];
    if (first == '"')
        return skipString(at, limit);
    // A scalar runs to the next separator or to `limit`. An empty run, as in "[,1]", gives -1.
    if (first != '{' && first != '[') {
        qsizetype pos = at;
        while (pos < limit && !Classes.endsScalar[uchar(data[pos])])
            ++pos;
        return pos > at ? pos : -1;
    }
    // One counter serves both kinds of bracket, which is enough because checked text has them
    // properly paired.
    int depth = 0;
    qsizetype pos = at;
    while (pos < limit) {
        while (pos < limit && !Classes.structural[uchar(data[pos])])
            ++pos;
        if (pos >= limit)
            break;
        const char c = data[pos];
        if (c == '"') {
            // Strings are skipped whole, so the brackets in {"a":"}"} do not change the depth.
            pos = skipString(pos, limit);
            if (pos < 0)
                return -1;
            continue;
        }
        if (c == '{' || c == '[') {
            if (++depth > deepest)
                return -1;
        } else if (--depth == 0) {
            return pos + 1;
        }
        ++pos;
    }
    return -1;
}

// As with MemberReader, the scanner must outlive the reader, and a span that is not an array makes
// it finished and failed at once.
JsonScanner::ElementReader::ElementReader(const JsonScanner& scanner, Span array)
    : m_scanner(scanner), m_array(array), m_at(array.begin + 1)
{
    if (!scanner.isArray(array)) {
        m_done = true;
        m_failed = true;
    }
}

// Walks as MemberReader::next() does, and writes `element` only when it returns true.
bool JsonScanner::ElementReader::next(Span* element)
{
    if (m_done)
        return false;
    const char* data = m_scanner.m_text.data();
    qsizetype pos = m_scanner.skipSpace(m_at);
    const auto fail = [this] {
        m_done = true;
        m_failed = true;
        return false;
    };
    if (pos >= m_array.end)
        return fail();
    // Only the first element may come without a comma. The byte found here is not consumed, as it
    // already begins the element.
    if (m_first) {
        m_first = false;
        if (data[pos] == ']') {
            m_done = true;
            return false;
        }
    } else if (data[pos] == ']') {
        m_done = true;
        return false;
    } else if (data[pos] == ',') {
        ++pos;
    } else {
        return fail();
    }
    pos = m_scanner.skipSpace(pos);
    // The closing bracket of the array is not part of any element.
    const qsizetype end = m_scanner.skipValue(pos, m_array.end - 1);
    if (end < 0)
        return fail();
    element->begin = pos;
    element->end = end;
    m_at = end;
    return true;
}
