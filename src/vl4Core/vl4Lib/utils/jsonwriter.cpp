#include "utils/jsonwriter.h"

#include <QByteArrayView>
#include <QCborValue>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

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

// Room for `most` more bytes at the end of `out`; where to write them.
char* roomFor(QByteArray& out, qsizetype most)
{
    const qsizetype used = out.size();
    out.resize(used + most);
    return out.data() + used;
}

// Ends what roomFor began: `out` ends where the writing did.
void endAt(QByteArray& out, const char* at)
{
    out.resize(at - out.constData());
}

void appendString(QByteArray& out, QByteArrayView utf8)
{
    // At most six bytes for each one (a control character's \u escape).
    char* at = roomFor(out, utf8.size() * 6 + 2);
    *at++ = '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
            *at++ = c;
        else
            at = putAscii(at, byte);
    }
    *at++ = '"';
    endAt(out, at);
}

// A text as QJsonDocument writes it: quoted, the same escapes, UTF-8, and a
// surrogate without its pair as its \u escape.
void appendText(QByteArray& out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    // At most six bytes for each UTF-16 unit (an escape; a pair makes four).
    char* at = roomFor(out, text.size() * 6 + 2);
    *at++ = '"';
    const char16_t* unit = text.utf16();
    const char16_t* const end = unit + text.size();
    while (unit != end) {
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
    endAt(out, at);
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
    return json.m_text;
}

QByteArray JsonWriter::compact(const QJsonObject& object)
{
    JsonWriter json;
    json.value(object);
    return json.m_text;
}

void JsonWriter::separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_first)
        m_text.append(',');
    m_first = false;
}

JsonWriter& JsonWriter::open(char bracket)
{
    separate();
    m_text.append(bracket);
    m_first = true;
    return *this;
}

JsonWriter& JsonWriter::close(char bracket)
{
    m_text.append(bracket);
    m_first = false;
    return *this;
}

JsonWriter& JsonWriter::key(const char* name)
{
    separate();
    appendString(m_text, QByteArrayView(name));
    m_text.append(':');
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::key(const QString& name)
{
    separate();
    appendText(m_text, name);
    m_text.append(':');
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::value(const QString& text)
{
    separate();
    appendText(m_text, text);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag)
{
    separate();
    m_text.append(flag ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::value(qint64 number)
{
    separate();
    m_text.append(QByteArray::number(number));
    return *this;
}

JsonWriter& JsonWriter::value(double number)
{
    separate();
    if (std::isfinite(number))
        m_text.append(QByteArray::number(number, 'g', QLocale::FloatingPointShortest));
    else
        m_text.append("null");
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
    m_text.append("null");
    return *this;
}
