#include "transports/image.h"

#include <cmath>

#include "transports/default_image.h"
#include "utils/logger.h"

namespace Rvk10::Utils::Graphic {

int Pixel::gray() const
{
    // floor(0.299 R + 0.587 G + 0.114 B) computed exactly: in binary floating point the sum
    // for a gray of 128 comes out just below 128.
    return (299 * red + 587 * green + 114 * blue) / 1000;
}

Image *Image::create(unsigned long width, unsigned long height)
{
    return new DefaultImage(width, height);
}

Image *Image::create(const std::wstring &path)
{
    return new DefaultImage(path);
}

CmdBuf Image::getLine(int row) const
{
    CmdBuf line(static_cast<int>(width()));
    if (row < 0 || static_cast<unsigned long>(row) >= height())
        return line;
    for (unsigned long x = 0; x < width(); ++x)
        line[static_cast<int>(x)] = pixel(x, static_cast<unsigned long>(row)).gray() < 128 ? 1 : 0;
    return line;
}

void Image::log(const std::string &category) const
{
    for (unsigned long y = 0; y < height(); ++y) {
        std::wstring row;
        for (unsigned long x = 0; x < width(); ++x)
            row.push_back(pixel(x, y).gray() > 127 ? L' ' : L'*');
        Logger::instance()->info(category, L"%ls", row.c_str());
    }
}

}
