#include "devices/makers/mitsu/mitsucommandwriter.h"

namespace Mitsu {

namespace {

// Apostrophes only ever come from values and texts: the writer quotes
// attributes with double quotes.
QString apostrophesEscaped(const QString& value)
{
    // A private-use character stands in while the writer escapes the rest;
    // it becomes the entity afterwards (the writer would escape its "&").
    QString escaped = value;
    return escaped.replace(QLatin1Char('\''), QChar(0xE000));
}

} // namespace

CommandWriter::CommandWriter(const QString& element) : m_writer(&m_bytes)
{
    m_writer.setAutoFormatting(false);
    m_writer.writeStartElement(element);
}

CommandWriter& CommandWriter::attribute(const QString& name, const QString& value)
{
    m_writer.writeAttribute(name, apostrophesEscaped(value));
    return *this;
}

CommandWriter& CommandWriter::begin(const QString& name)
{
    m_writer.writeStartElement(name);
    return *this;
}

CommandWriter& CommandWriter::end()
{
    m_writer.writeEndElement();
    return *this;
}

CommandWriter& CommandWriter::text(const QString& name, const QString& value)
{
    m_writer.writeTextElement(name, apostrophesEscaped(value));
    return *this;
}

QByteArray CommandWriter::command()
{
    m_writer.writeEndDocument();
    QString text = QString::fromUtf8(m_bytes);
    // The writer ends a document with a line break; a command ends with its element.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    text.replace(QChar(0xE000), QLatin1String("&apos;"));
    return text.toUtf8();
}

} // namespace Mitsu
