#include "utils/jsonwriter.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>
#include <QLocale>

#include <cmath>

namespace {

// The short escape of a control character (\b, \t, \n, \f, \r), else 0.
constexpr char shortEscapes[0x20] = {0, 0, 0, 0, 0, 0, 0, 0, 'b', 't', 'n', 0, 'f', 'r'};

void appendString(QByteArray& out, QByteArrayView utf8)
{
    static const char hex[] = "0123456789abcdef";
    // No reserve here: an exact reserve for each text would move the whole
    // text written so far at every one; appending grows it geometrically.
    out.append('"');
    // Runs of bytes that need no escape go in whole.
    const char* run = utf8.data();
    const auto flush = [&](const char* end) {
        if (end > run)
            out.append(run, end - run);
    };
    for (const char& c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        flush(&c);
        run = &c + 1;
        if (byte == '"' || byte == '\\') {
            const char escaped[] = {'\\', c};
            out.append(escaped, sizeof escaped);
        } else if (const char letter = shortEscapes[byte]) {
            const char escaped[] = {'\\', letter};
            out.append(escaped, sizeof escaped);
        } else {
            const char escaped[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xF]};
            out.append(escaped, sizeof escaped);
        }
    }
    flush(utf8.data() + utf8.size());
    out.append('"');
}

} // namespace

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
    appendString(m_text, name.toUtf8());
    m_text.append(':');
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::null()
{
    separate();
    m_text.append("null");
    return *this;
}

JsonWriter& JsonWriter::value(const QString& text)
{
    separate();
    appendString(m_text, text.toUtf8());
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
    separate();
    m_text.append(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return *this;
}

JsonWriter& JsonWriter::value(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return this->value(value.toBool());
    case QJsonValue::Double: {
        // QJsonValue keeps a whole number given as one apart from a double
        // (QJsonDocument writes 2^60 given as a double in its exponent form);
        // its variant tells them apart.
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return this->value(qint64(number.toLongLong()));
        return this->value(value.toDouble());
    }
    case QJsonValue::String:
        return this->value(value.toString());
    case QJsonValue::Object:
        return this->value(value.toObject());
    case QJsonValue::Array:
        separate();
        m_text.append(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        return *this;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return null();
}

QByteArray JsonWriter::compact(const QJsonObject& object)
{
    JsonWriter json;
    json.beginObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        json.key(it.key()).value(it.value());
    json.endObject();
    return json.m_text;
}
