#pragma once

#include "devices/printing/escpos/posprimitive.h"

#include <QString>

namespace Printing {

// A text line: alignment 0 left, 1 centre, 2 right; size 0 normal, 1 double
// width, 2 double height, 3 both.
class PosText : public PosPrimitive
{
public:
    PosText(const QString& lineText, int lineAlignment, int lineSize)
        : PosPrimitive(TextKind), text(lineText), alignment(lineAlignment), size(lineSize)
    {
    }

    QString text;
    int alignment;
    int size;
};

} // namespace Printing
