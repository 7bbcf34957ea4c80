#include "utils/jsonwriter.h"

#include <QByteArrayView>
#include <QCborValue>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

namespace {

// The short escape of a control character (\b, \t, \n, \f, \r), else 0.
constexpr char shortEscapes[0x20] = {0, 0, 0, 0, 0, 0, 0, 0, 'b', 't', 'n', 0, 'f', 'r'};

void appendString(QByteArray& out, QByteArrayView utf8)
{
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            const char escaped[] = {'\\', c};
            out.append(escaped, sizeof escaped);
        } else if (byte >= 0x20) {
            out.append(c);
        } else if (const char letter = shortEscapes[byte]) {
            const char escaped[] = {'\\', letter};
            out.append(escaped, sizeof escaped);
        } else {
            const char escaped[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xF]};
            out.append(escaped, sizeof escaped);
        }
    }
    out.append('"');
}

// A text as QJsonDocument writes it: quoted, the same escapes, UTF-8, and a
// surrogate without its pair as its \u escape.
void appendText(QByteArray& out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    const char16_t* at = text.utf16();
    const char16_t* const end = at + text.size();
    while (at != end) {
        const char16_t unit = *at++;
        if (unit < 0x80) {
            if (unit == '"' || unit == '\\') {
                const char escaped[] = {'\\', char(unit)};
                out.append(escaped, sizeof escaped);
            } else if (unit >= 0x20) {
                out.append(char(unit));
            } else if (const char letter = shortEscapes[unit]) {
                const char escaped[] = {'\\', letter};
                out.append(escaped, sizeof escaped);
            } else {
                const char escaped[] = {'\\', 'u', '0', '0', hex[unit >> 4], hex[unit & 0xF]};
                out.append(escaped, sizeof escaped);
            }
        } else if (unit < 0x800) {
            const char bytes[] = {char(0xC0 | (unit >> 6)), char(0x80 | (unit & 0x3F))};
            out.append(bytes, sizeof bytes);
        } else if (!QChar::isSurrogate(unit)) {
            const char bytes[] = {char(0xE0 | (unit >> 12)), char(0x80 | ((unit >> 6) & 0x3F)),
                                  char(0x80 | (unit & 0x3F))};
            out.append(bytes, sizeof bytes);
        } else if (QChar::isHighSurrogate(unit) && at != end && QChar::isLowSurrogate(*at)) {
            const char32_t code = QChar::surrogateToUcs4(unit, *at++);
            const char bytes[] = {char(0xF0 | (code >> 18)), char(0x80 | ((code >> 12) & 0x3F)),
                                  char(0x80 | ((code >> 6) & 0x3F)), char(0x80 | (code & 0x3F))};
            out.append(bytes, sizeof bytes);
        } else {
            const char escaped[] = {'\\', 'u', hex[unit >> 12], hex[(unit >> 8) & 0xF], hex[(unit >> 4) & 0xF],
                                    hex[unit & 0xF]};
            out.append(escaped, sizeof escaped);
        }
    }
    out.append('"');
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
