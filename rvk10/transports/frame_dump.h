#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "utils/logger.h"

namespace Rvk10::FiscalPrinter::Orbek {

// Logs the first `visible` bytes of a frame or packet in hexadecimal and "***" for the rest:
// the dump of one that carries a password.
void log_dmp_masked(Logger::Level level, const std::string &category, const std::wstring &title,
                    const std::uint8_t *data, std::size_t size, std::size_t visible);

}
