/*
 * Builds a paragraph around one image tag, leaving out a width or height that is zero or negative.
 */
#include "devices/printing/html/htmlimage.h"

namespace Printing {

QString HtmlImage::toHtml() const
{
    const QString alignment = align.isEmpty() ? QString() : QStringLiteral(" align=\"%1\"").arg(align);
    QString size;
    if (width > 0)
        size += QStringLiteral(" width='%1'").arg(width);
    if (height > 0)
        size += QStringLiteral(" height='%1'").arg(height);
    // One arg() call fills in all three values, so a "%3" inside the source stays as it is.
    return QStringLiteral("<p%1 style=\"margin:0;color:black;\"><img src=\"%2\"%3/></p>")
        .arg(alignment, src.toHtmlEscaped(), size);
}

} // namespace Printing
