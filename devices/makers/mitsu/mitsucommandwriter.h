#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>

namespace Mitsu {

// Writes one register command as an XML element (UTF-8, attributes in double
// quotes, which the transports send as apostrophes). Every value and text is
// escaped: "&", "<", ">" and double quotes as the XML writer does, and
// apostrophes as "&apos;", so that no value can end its attribute or element
// early, whatever quotes the command travels in.
class CommandWriter
{
public:
    explicit CommandWriter(const QString& element);
    CommandWriter(const CommandWriter&) = delete;
    CommandWriter& operator=(const CommandWriter&) = delete;

    CommandWriter& attribute(const QString& name, const QString& value);
    // Opens a child element; close it with end().
    CommandWriter& begin(const QString& name);
    CommandWriter& end();
    // A child element holding only the text.
    CommandWriter& text(const QString& name, const QString& value);
    // Closes every open element and returns the command.
    QByteArray command();

private:
    QByteArray m_bytes;
    QXmlStreamWriter m_writer;
};

} // namespace Mitsu
