#include "transports/bmp_codec.h"

namespace Rvk10::Utils::Graphic {

namespace {

std::uint32_t le32(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t le16(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

void put32(std::vector<std::uint8_t> &b, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put16(std::vector<std::uint8_t> &b, std::uint16_t value)
{
    b.push_back(static_cast<std::uint8_t>(value & 0xFF));
    b.push_back(static_cast<std::uint8_t>(value >> 8));
}

}

bool BmpCodec::isBmp(const std::vector<std::uint8_t> &file)
{
    return file.size() >= 2 && file[0] == 'B' && file[1] == 'M';
}

bool BmpCodec::read(const std::vector<std::uint8_t> &file, Raster &raster)
{
    if (!isBmp(file) || file.size() < 54)
        return false;
    const std::uint32_t dataOffset = le32(file, 10);
    const std::uint32_t headerSize = le32(file, 14);
    const std::int32_t width = static_cast<std::int32_t>(le32(file, 18));
    const std::int32_t signedHeight = static_cast<std::int32_t>(le32(file, 22));
    const int bits = le16(file, 28);
    const std::uint32_t compression = le32(file, 30);
    std::uint32_t colours = le32(file, 46);
    if (width <= 0 || signedHeight == 0 || headerSize < 40 || (compression != 0 && compression != 3) ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) || width > 65535 || signedHeight > 65535 ||
        signedHeight < -65535)
        return false;
    const bool topDown = signedHeight < 0;
    const unsigned long height = static_cast<unsigned long>(topDown ? -signedHeight : signedHeight);
    if (bits <= 8 && colours == 0)
        colours = 1u << bits;
    const std::size_t paletteAt = 14 + headerSize;
    if (bits <= 8 && (colours > 256 || paletteAt + 4 * colours > file.size()))
        return false;
    const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    if (dataOffset > file.size() || stride * height > file.size() - dataOffset)
        return false;
    const auto paletteColour = [&](std::uint32_t index, int channel) -> std::uint8_t {
        if (index >= colours)
            return 0;
        return file[paletteAt + 4 * index + static_cast<std::size_t>(2 - channel)];
    };
    raster = Raster();
    raster.width = static_cast<unsigned long>(width);
    raster.height = height;
    raster.oneBit = bits == 1;
    if (raster.oneBit) {
        for (int i = 0; i < 2; ++i)
            for (int c = 0; c < 3; ++c)
                raster.palette[i][c] = paletteColour(static_cast<std::uint32_t>(i), c);
        raster.indices.resize(raster.width * height);
    } else {
        raster.rgb.resize(raster.width * height * 3);
    }
    for (unsigned long y = 0; y < height; ++y) {
        const std::size_t row = dataOffset + stride * (topDown ? y : height - 1 - y);
        for (unsigned long x = 0; x < raster.width; ++x) {
            const std::size_t pixel = y * raster.width + x;
            std::uint32_t index = 0;
            switch (bits) {
            case 1: raster.indices[pixel] = (file[row + x / 8] >> (7 - x % 8)) & 1; continue;
            case 4: index = (file[row + x / 2] >> (x % 2 ? 0 : 4)) & 0x0F; break;
            case 8: index = file[row + x]; break;
            default: {
                const std::size_t at = row + x * static_cast<std::size_t>(bits / 8);
                raster.rgb[3 * pixel] = file[at + 2];
                raster.rgb[3 * pixel + 1] = file[at + 1];
                raster.rgb[3 * pixel + 2] = file[at];
                continue;
            }
            }
            for (int c = 0; c < 3; ++c)
                raster.rgb[3 * pixel + static_cast<std::size_t>(c)] = paletteColour(index, c);
        }
    }
    return true;
}

std::vector<std::uint8_t> BmpCodec::writeOneBit(const Raster &raster)
{
    const std::size_t stride = ((raster.width + 31) / 32) * 4;
    const std::uint32_t dataOffset = 14 + 40 + 8;
    std::vector<std::uint8_t> file;
    file.reserve(dataOffset + stride * raster.height);
    file.push_back('B');
    file.push_back('M');
    put32(file, static_cast<std::uint32_t>(dataOffset + stride * raster.height));
    put32(file, 0);
    put32(file, dataOffset);
    put32(file, 40);
    put32(file, static_cast<std::uint32_t>(raster.width));
    put32(file, static_cast<std::uint32_t>(raster.height));
    put16(file, 1);
    put16(file, 1);
    put32(file, 0);
    put32(file, static_cast<std::uint32_t>(stride * raster.height));
    put32(file, 2835);
    put32(file, 2835);
    put32(file, 2);
    put32(file, 2);
    for (int i = 0; i < 2; ++i) {
        file.push_back(raster.palette[i][2]);
        file.push_back(raster.palette[i][1]);
        file.push_back(raster.palette[i][0]);
        file.push_back(0);
    }
    for (unsigned long y = raster.height; y-- > 0;) {
        std::vector<std::uint8_t> row(stride, 0);
        for (unsigned long x = 0; x < raster.width; ++x)
            if (raster.indices[y * raster.width + x])
                row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
        file.insert(file.end(), row.begin(), row.end());
    }
    return file;
}

}
