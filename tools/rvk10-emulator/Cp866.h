// Texts of the register in code page 866 shown as UTF-8 (the control port's JSON).
#pragma once

#include "Bytes.h"

#include <string>

namespace Cp866 {

// Letters and ASCII convert exactly; the pseudo-graphics become '?'.
std::string toUtf8(const Bytes& text);

} // namespace Cp866
