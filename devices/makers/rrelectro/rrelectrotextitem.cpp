/*
 * Turns a line of text and its style into the JSON item that the register library reads.
 */
#include "devices/makers/rrelectro/rrelectrotextitem.h"

#include "devices/shared/printpixels.h"
#include "devices/printing/documents/doctext.h"

namespace RRElectro {

TextItem::TextItem(bool doubleWidth, bool doubleHeight) : m_doubleWidth(doubleWidth), m_doubleHeight(doubleHeight) {}

// Here bold becomes double width and big becomes double height; the two are independent.
TextItem::TextItem(const Printing::DocText& line)
    : m_alignment(line.alignment), m_text(line.text), m_doubleWidth(line.bold), m_doubleHeight(line.big)
{
}

QJsonObject TextItem::toJson() const
{
    // "word" is what the library reads for wrapping at word boundaries.
    static const char* const wraps[] = {"none", "chars", "word"};
    // A wrap outside 0 to 2 yields an empty string instead of reading past the table; 1, for
    // example, gives "chars".
    QJsonObject item{
        {QStringLiteral("type"), QStringLiteral("text")},
        {QStringLiteral("text"), m_text},
        {QStringLiteral("wrap"), m_wrap >= 0 && m_wrap <= 2 ? QString::fromLatin1(wraps[m_wrap]) : QString()},
        {QStringLiteral("alignment"), KktPrintingShared::alignmentName(m_alignment)},
        {QStringLiteral("doubleWidth"), m_doubleWidth},
        {QStringLiteral("doubleHeight"), m_doubleHeight},
    };
    // A font of 0 or less leaves the key out.
    if (m_font > 0)
        item.insert(QStringLiteral("font"), m_font);
    return item;
}

} // namespace RRElectro
