/*
 * Builds a full-width text line as a JSON print item.
 */
#include "devices/makers/orbek/lineprintitem.h"

namespace Orbek {

// The text starts as spaces, so an item never filled prints blank; fill keeps the length chosen
// here.
LinePrintItem::LinePrintItem(bool doubleWidth, bool doubleHeight)
    : m_text(doubleWidth ? 32 : 64, QLatin1Char(' ')), m_doubleWidth(doubleWidth), m_doubleHeight(doubleHeight)
{
}

QJsonObject LinePrintItem::toJson() const
{
    return {
        {QStringLiteral("type"), QStringLiteral("text")},
        {QStringLiteral("text"), m_text},
        {QStringLiteral("wrap"), QStringLiteral("none")},
        {QStringLiteral("doubleWidth"), m_doubleWidth},
        {QStringLiteral("doubleHeight"), m_doubleHeight},
    };
}

} // namespace Orbek
