#pragma once

#include <QString>

namespace RRElectro {

// The library's name of a Qt alignment of a printed line: "left" (1), "right"
// (2), "center" (132); an empty text for any other value.
QString alignmentName(int qtAlignment);

} // namespace RRElectro
