#pragma once

#include <cstddef>

#include "utils/cmdbuf.h"

namespace Rvk10::FiscalPrinter::Orbek {

class IOrbek50Device;

// Repeats the fiscal storage command `command` (no data) and joins its answers until the
// storage reports that it has no more data (error 123). More than `limit` bytes, or an answer
// stream that never ends, stops the reading with what was joined so far plus one byte, so the
// caller's length check fails instead of the call never returning.
Utils::CmdBuf readFnBlocks(IOrbek50Device *device, unsigned char command, std::size_t limit);

}
