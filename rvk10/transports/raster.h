#pragma once

#include <cstdint>
#include <vector>

namespace Rvk10::Utils::Graphic {

// A decoded picture: one-bit pictures keep their two palette colours and a palette index per
// pixel; every other picture has its colours as red, green, blue bytes per pixel. Rows from
// the top.
struct Raster {
    unsigned long width = 0;
    unsigned long height = 0;
    bool oneBit = false;
    std::uint8_t palette[2][3] = {{0, 0, 0}, {255, 255, 255}};
    std::vector<std::uint8_t> indices;
    std::vector<std::uint8_t> rgb;
};

}
