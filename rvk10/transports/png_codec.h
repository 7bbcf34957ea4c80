#pragma once

#include <cstdint>
#include <vector>

#include "transports/raster.h"

namespace Rvk10::Utils::Graphic {

// PNG pictures through libpng (transparent parts on white).
class PngCodec {
public:
    static bool isPng(const std::vector<std::uint8_t> &file);
    static bool read(const std::vector<std::uint8_t> &file, Raster &raster);
};

}
