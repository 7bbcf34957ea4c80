#pragma once

#include <cstdint>
#include <vector>

#include "transports/raster.h"

namespace Rvk10::Utils::Graphic {

// Uncompressed Windows bitmaps of 1, 4, 8, 24 and 32 bits per pixel, bottom-up or top-down;
// written as one-bit bitmaps.
class BmpCodec {
public:
    static bool isBmp(const std::vector<std::uint8_t> &file);
    static bool read(const std::vector<std::uint8_t> &file, Raster &raster);
    static std::vector<std::uint8_t> writeOneBit(const Raster &raster);
};

}
