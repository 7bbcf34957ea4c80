#pragma once

#include "devices/printing/documents/docelement.h"

namespace Printing {

// A horizontal separator across the paper.
struct DocLine : DocElement
{
    DocLine() : DocElement(Line) {}
};

} // namespace Printing
