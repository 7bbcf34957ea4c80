// The register's forms of a moment (its local time): the text of the
// commands (DDMMYYhhmmss, all zeros for no moment) and the fiscal storage's
// five bytes (year − 2000, month, day, hour, minute).
#pragma once

#include "Bytes.h"

#include <ctime>
#include <string>

namespace DeviceTime {

std::string text(std::time_t t);
void appendStorage(Bytes& out, std::time_t t);

} // namespace DeviceTime
