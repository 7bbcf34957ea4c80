#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "utils/logger.h"

namespace Rvk10::FiscalPrinter::Orbek {

// Logs the first `visible` bytes of a frame or packet in hexadecimal and "***" for the rest:
// the dump of one that carries a password.
void log_dmp_masked(Logger::Level level, const std::string &category, std::wstring_view title,
                    const std::uint8_t *data, std::size_t size, std::size_t visible);
// The same with a title made of a format and the packet's id ("send fiscal (%02X)"), filled only
// for a line that is written.
void log_dmp_masked(Logger::Level level, const std::string &category, std::wstring_view titleFormat, int titleId,
                    const std::uint8_t *data, std::size_t size, std::size_t visible);

}
