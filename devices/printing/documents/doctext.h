#pragma once

#include "devices/printing/documents/docelement.h"

#include <QString>
#include <Qt>

namespace Printing {

// A line of text: Qt alignment (AlignLeft 1, AlignRight 2, AlignCenter 132),
// bold, big (double size).
struct DocText : DocElement
{
    DocText(const QString& lineText = {}, int lineAlignment = Qt::AlignLeft, bool isBold = false, bool isBig = false)
        : DocElement(Text), text(lineText), alignment(lineAlignment), bold(isBold), big(isBig)
    {
    }

    QString text;
    int alignment;
    bool bold;
    bool big;
};

} // namespace Printing
