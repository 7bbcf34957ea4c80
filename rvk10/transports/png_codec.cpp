#include "transports/png_codec.h"

#include <cstring>
#include <png.h>

namespace Rvk10::Utils::Graphic {

bool PngCodec::isPng(const std::vector<std::uint8_t> &file)
{
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return file.size() >= 8 && std::memcmp(file.data(), signature, 8) == 0;
}

bool PngCodec::read(const std::vector<std::uint8_t> &file, Raster &raster)
{
    if (!isPng(file) || file.size() < 33)
        return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return false;
    image.format = PNG_FORMAT_RGB;
    if (image.width == 0 || image.height == 0 || image.width > 65535 || image.height > 65535) {
        png_image_free(&image);
        return false;
    }
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    png_color background{255, 255, 255};
    if (!png_image_finish_read(&image, &background, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    raster = Raster();
    raster.width = image.width;
    raster.height = image.height;
    // The bit depth of the header (IHDR, after the signature and the chunk's length and type).
    raster.oneBit = file[24] == 1;
    if (!raster.oneBit) {
        raster.rgb = std::move(rgb);
        return true;
    }
    // A one-bit picture keeps its two colours: the first one found is index 0 unless it is
    // the lighter.
    raster.indices.resize(raster.width * raster.height);
    bool second = false;
    for (std::size_t i = 0; i < raster.indices.size(); ++i) {
        const std::uint8_t *c = &rgb[3 * i];
        if (i == 0) {
            std::memcpy(raster.palette[0], c, 3);
            std::memcpy(raster.palette[1], c, 3);
        }
        if (std::memcmp(c, raster.palette[0], 3) == 0) {
            raster.indices[i] = 0;
        } else {
            if (!second) {
                std::memcpy(raster.palette[1], c, 3);
                second = true;
            }
            raster.indices[i] = 1;
        }
    }
    const auto gray = [](const std::uint8_t *c) { return 299 * c[0] + 587 * c[1] + 114 * c[2]; };
    if (gray(raster.palette[0]) > gray(raster.palette[1])) {
        std::uint8_t swap[3];
        std::memcpy(swap, raster.palette[0], 3);
        std::memcpy(raster.palette[0], raster.palette[1], 3);
        std::memcpy(raster.palette[1], swap, 3);
        for (std::uint8_t &index : raster.indices)
            index ^= 1;
    }
    return true;
}

}
