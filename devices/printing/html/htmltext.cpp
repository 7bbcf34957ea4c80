/*
 * Wraps prepared text in one styled block. The text is inserted as markup without escaping, so
 * whoever sets it must escape it first.
 */
#include "devices/printing/html/htmltext.h"

namespace Printing {

QString HtmlText::toHtml() const
{
    QString style;
    if (!align.isEmpty())
        style += QStringLiteral("text-align:%1;").arg(align);
    style += QStringLiteral("font-weight:%1;").arg(fontWeight);
    style += QStringLiteral("font-size:%1%;").arg(fontSizePercent);
    style += QStringLiteral("color: black;");
    return QStringLiteral("<%3 style='%1'>%2</%3>").arg(style, text, tag);
}

} // namespace Printing
