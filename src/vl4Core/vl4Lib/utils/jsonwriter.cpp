#include "utils/jsonwriter.h"

#include <QByteArrayView>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

namespace {

// The short escape of a control character (\b, \t, \n, \f, \r), else 0.
constexpr char shortEscapes[0x20] = {0, 0, 0, 0, 0, 0, 0, 0, 'b', 't', 'n', 0, 'f', 'r'};

void appendString(QByteArray& out, QByteArrayView utf8)
{
    static const char hex[] = "0123456789abcdef";
    out.reserve(out.size() + utf8.size() + 2);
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
