#include "utils/jsonwriter.h"

#include <QByteArrayView>
#include <QCborValue>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The short escape of a control character (\b, \t, \n, \f, \r), else 0.
constexpr char shortEscapes[0x20] = {0, 0, 0, 0, 0, 0, 0, 0, 'b', 't', 'n', 0, 'f', 'r'};

// Writes one character below 0x80 as the document writes it: quote,
// backslash and control characters escaped. Room for six bytes at `at`.
char* putAscii(char* at, unsigned char byte)
{
    static const char hex[] = "0123456789abcdef";
    if (byte == '"' || byte == '\\') {
        *at++ = '\\';
        *at++ = char(byte);
    } else if (byte >= 0x20) {
        *at++ = char(byte);
    } else if (const char letter = shortEscapes[byte]) {
        *at++ = '\\';
        *at++ = letter;
    } else {
        *at++ = '\\';
        *at++ = 'u';
        *at++ = '0';
        *at++ = '0';
        *at++ = hex[byte >> 4];
        *at++ = hex[byte & 0xF];
    }
    return at;
}

// The most bytes a quoted text of `units` UTF-16 units (or bytes of UTF-8)
// takes: six for each (a control character's \u escape; a pair of
// surrogates makes four), and the quotes.
qsizetype quotedRoom(qsizetype units)
{
    return units * 6 + 2;
}

// Whether a byte of UTF-8 is written as it is: neither a control character,
// a quote nor a backslash.
bool isPlainByte(unsigned char byte)
{
    return byte >= 0x20 && byte != '"' && byte != '\\';
}

// Writes UTF-8 text quoted, with the escapes of a text; returns where it ends.
// The keys of the caller's code are written this way, one per member: their
// bytes are copied at once up to the first that needs an escape, if any.
char* putString(char* at, QByteArrayView utf8)
{
    *at++ = '"';
    const auto* byte = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = byte + utf8.size();
    const auto* plainEnd = byte;
    while (plainEnd != end && isPlainByte(*plainEnd))
        ++plainEnd;
    std::memcpy(at, byte, size_t(plainEnd - byte));
    at += plainEnd - byte;
    for (byte = plainEnd; byte != end; ++byte) {
        if (isPlainByte(*byte))
            *at++ = char(*byte);
        else
            at = putAscii(at, *byte);
    }
    *at++ = '"';
    return at;
}

// Whether a UTF-16 unit is written as its one byte: ASCII, and neither a
// control character, a quote nor a backslash.
bool isPlain(char16_t unit)
{
    return unit >= 0x20 && unit < 0x80 && unit != '"' && unit != '\\';
}

// Copies the run of plain units at `unit` to `at`, one byte each (eight at a
// time where the processor has SSE2: the long texts written, such as a
// fiscal task's body, are mostly such runs); returns where the run ends. May
// write up to eight bytes past the run's end, which the caller's room holds
// and its next bytes overwrite.
const char16_t* copyPlainRun(const char16_t* unit, const char16_t* end, char*& at)
{
#if defined(__SSE2__)
    const __m128i highBits = _mm_set1_epi16(short(0xFF80));
    const __m128i controlBits = _mm_set1_epi16(short(0xFFE0));
    const __m128i quote = _mm_set1_epi16('"');
    const __m128i backslash = _mm_set1_epi16('\\');
    const __m128i zero = _mm_setzero_si128();
    while (end - unit >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(unit));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, highBits), zero);
        const __m128i control = _mm_cmpeq_epi16(_mm_and_si128(units, controlBits), zero);
        const __m128i escaped =
            _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi16(units, quote), _mm_cmpeq_epi16(units, backslash)));
        // Two bits for each unit that is plain.
        const unsigned plain = unsigned(_mm_movemask_epi8(_mm_andnot_si128(escaped, ascii)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(units, units));
        if (plain != 0xFFFF) {
            // The run ends among these eight: the bytes before it stay.
            const int length = std::countr_one(plain) / 2;
            at += length;
            return unit + length;
        }
        unit += 8;
        at += 8;
    }
#endif
    while (unit != end && isPlain(*unit))
        *at++ = char(*unit++);
    return unit;
}

// Writes a text as QJsonDocument writes it: quoted, the same escapes, UTF-8,
// and a surrogate without its pair as its \u escape; returns where it ends.
char* putText(char* at, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    *at++ = '"';
    const char16_t* unit = text.utf16();
    const char16_t* const end = unit + text.size();
    while (unit != end) {
        unit = copyPlainRun(unit, end, at);
        if (unit == end)
            break;
        const char16_t u = *unit++;
        if (u < 0x80) {
            at = putAscii(at, static_cast<unsigned char>(u));
        } else if (u < 0x800) {
            *at++ = char(0xC0 | (u >> 6));
            *at++ = char(0x80 | (u & 0x3F));
        } else if (!QChar::isSurrogate(u)) {
            *at++ = char(0xE0 | (u >> 12));
            *at++ = char(0x80 | ((u >> 6) & 0x3F));
            *at++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit)) {
            const char32_t code = QChar::surrogateToUcs4(u, *unit++);
            *at++ = char(0xF0 | (code >> 18));
            *at++ = char(0x80 | ((code >> 12) & 0x3F));
            *at++ = char(0x80 | ((code >> 6) & 0x3F));
            *at++ = char(0x80 | (code & 0x3F));
        } else {
            *at++ = '\\';
            *at++ = 'u';
            *at++ = hex[u >> 12];
            *at++ = hex[(u >> 8) & 0xF];
            *at++ = hex[(u >> 4) & 0xF];
            *at++ = hex[u & 0xF];
        }
    }
    *at++ = '"';
    return at;
}

} // namespace

QByteArray JsonWriter::compact(const QJsonDocument& document)
{
    // A null document has no text; an empty object or array has its brackets.
    if (document.isNull())
        return QByteArray();
    JsonWriter json;
    if (document.isArray())
        json.value(document.array());
    else
        json.value(document.object());
    return json.take();
}

QByteArray JsonWriter::compact(const QJsonObject& object)
{
    JsonWriter json;
    json.value(object);
    return json.take();
}

namespace {

// What the thread's last writer left of its buffer.
QByteArray& keptBuffer()
{
    thread_local QByteArray kept;
    return kept;
}

constexpr qsizetype KeptBytes = 64 * 1024;

} // namespace

JsonWriter::JsonWriter()
{
    // A writer made while another writes (from inside its values) finds
    // nothing kept and grows a buffer of its own.
    m_text.swap(keptBuffer());
}

JsonWriter::~JsonWriter()
{
    if (m_text.capacity() <= KeptBytes)
        keptBuffer().swap(m_text);
}

QByteArray JsonWriter::take()
{
    QByteArray text(m_text.constData(), m_used);
    m_used = 0;
    return text;
}

QByteArray JsonWriter::text() const
{
    return QByteArray(m_text.constData(), m_used);
}

char* JsonWriter::room(qsizetype most)
{
    constexpr qsizetype FirstRoom = 256;
    const qsizetype needed = m_used + most;
    if (needed > m_text.size())
        m_text.resize(std::max({needed, 2 * m_text.size(), FirstRoom}));
    return m_text.data() + m_used;
}

void JsonWriter::put(char byte)
{
    *room(1) = byte;
    ++m_used;
}

void JsonWriter::put(QByteArrayView bytes)
{
    std::memcpy(room(bytes.size()), bytes.data(), size_t(bytes.size()));
    m_used += bytes.size();
}

void JsonWriter::separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_first)
        put(',');
    m_first = false;
}

JsonWriter& JsonWriter::open(char bracket)
{
    separate();
    put(bracket);
    m_first = true;
    return *this;
}

JsonWriter& JsonWriter::close(char bracket)
{
    put(bracket);
    m_first = false;
    return *this;
}

JsonWriter& JsonWriter::key(const char* name)
{
    separate();
    const QByteArrayView utf8(name);
    char* at = putString(room(quotedRoom(utf8.size()) + 1), utf8);
    *at++ = ':';
    endAt(at);
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::key(const QString& name)
{
    separate();
    char* at = putText(room(quotedRoom(name.size()) + 1), name);
    *at++ = ':';
    endAt(at);
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::value(const QString& text)
{
    separate();
    endAt(putText(room(quotedRoom(text.size())), text));
    return *this;
}

JsonWriter& JsonWriter::value(bool flag)
{
    separate();
    put(flag ? QByteArrayView("true") : QByteArrayView("false"));
    return *this;
}

JsonWriter& JsonWriter::value(qint64 number)
{
    separate();
    // A sign and 19 digits at most.
    constexpr qsizetype Digits = 20;
    char* at = room(Digits);
    endAt(std::to_chars(at, at + Digits, number).ptr);
    return *this;
}

JsonWriter& JsonWriter::value(double number)
{
    separate();
    if (std::isfinite(number))
        put(QByteArray::number(number, 'g', QLocale::FloatingPointShortest));
    else
        put("null");
    return *this;
}

JsonWriter& JsonWriter::value(const QJsonObject& object)
{
    beginObject();
    for (auto field = object.constBegin(); field != object.constEnd(); ++field) {
        key(field.key());
        value(field.value());
    }
    return endObject();
}

JsonWriter& JsonWriter::value(const QJsonArray& array)
{
    beginArray();
    for (const QJsonValue& element : array)
        value(element);
    return endArray();
}

JsonWriter& JsonWriter::value(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return this->value(value.toBool());
    case QJsonValue::Double: {
        // A whole number kept as one is written as an integer, as the
        // document writes it; any other as a double (a whole double too).
        const QCborValue number = QCborValue::fromJsonValue(value);
        if (number.isInteger())
            return this->value(number.toInteger());
        return this->value(number.toDouble());
    }
    case QJsonValue::String:
        return this->value(value.toString());
    case QJsonValue::Array:
        return this->value(value.toArray());
    case QJsonValue::Object:
        return this->value(value.toObject());
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    separate();
    put("null");
    return *this;
}
