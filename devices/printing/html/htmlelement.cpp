/*
 * Turns a Qt alignment value into its HTML word by exact match, so 130 (right plus vertically
 * centred) gives an empty name.
 */
#include "devices/printing/html/htmlelement.h"

#include <Qt>

namespace Printing {

QString HtmlElement::alignName(int alignment)
{
    switch (alignment) {
    case Qt::AlignLeft:
        return QStringLiteral("left");
    case Qt::AlignRight:
        return QStringLiteral("right");
    case Qt::AlignCenter:
        return QStringLiteral("center");
    default:
        return {};
    }
}

} // namespace Printing
