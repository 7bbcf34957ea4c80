#include "devices/makers/orbek/textprintitem.h"

#include "devices/printing/documents/doctext.h"
#include "devices/shared/printpixels.h"

namespace Orbek {

TextPrintItem::TextPrintItem(bool doubleWidth, bool doubleHeight)
    : m_doubleWidth(doubleWidth), m_doubleHeight(doubleHeight)
{
}

TextPrintItem::TextPrintItem(const Printing::DocText& line)
    : m_alignment(line.alignment), m_text(line.text), m_doubleWidth(line.bold), m_doubleHeight(line.big)
{
}

QJsonObject TextPrintItem::toJson() const
{
    static const char* const wraps[] = {"none", "chars", "words"};
    return {
        {QStringLiteral("type"), QStringLiteral("text")},
        {QStringLiteral("text"), m_text},
        {QStringLiteral("font"), m_font},
        {QStringLiteral("wrap"), m_wrap >= 0 && m_wrap <= 2 ? QString::fromLatin1(wraps[m_wrap]) : QString()},
        {QStringLiteral("alignment"), KktPrintingShared::alignmentName(m_alignment)},
        {QStringLiteral("doubleWidth"), m_doubleWidth},
        {QStringLiteral("doubleHeight"), m_doubleHeight},
    };
}

} // namespace Orbek
