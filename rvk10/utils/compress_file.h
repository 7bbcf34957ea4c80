#pragma once

#include <string>

namespace Rvk10::Utils {

// Writes the gzip file target with the content of source; true when source could be read
// and target was written completely.
bool compressFile(const std::string &source, const std::string &target);

}
