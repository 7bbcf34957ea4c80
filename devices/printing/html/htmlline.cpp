/*
 * Gives a separator as one fixed full-width rule; the inherited alignment has no effect on it.
 */
#include "devices/printing/html/htmlline.h"

namespace Printing {

QString HtmlLine::toHtml() const
{
    return QStringLiteral("<hr width='100%' style='background-color: black;' >");
}

} // namespace Printing
