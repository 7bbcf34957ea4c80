#pragma once

#include "devices/printing/escpos/posprimitive.h"

namespace Printing {

// A separator line across the paper.
class PosLine : public PosPrimitive
{
public:
    PosLine() : PosPrimitive(LineKind) {}
};

} // namespace Printing
