#pragma once

#include <cstdint>
#include <string>

#include "fiscal_printer/path.h"
#include "utils/cmdbuf.h"

namespace Rvk10::Utils::Graphic {

// A colour: red, green and blue bytes. It is white when its gray level
// floor(0.299 R + 0.587 G + 0.114 B) is above 127.
struct Pixel {
    Pixel() = default;
    Pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) : red(r), green(g), blue(b) {}
    explicit Pixel(int rgb)
        : red(static_cast<std::uint8_t>((rgb >> 16) & 0xFF)), green(static_cast<std::uint8_t>((rgb >> 8) & 0xFF)),
          blue(static_cast<std::uint8_t>(rgb & 0xFF))
    {
    }
    int gray() const;
    bool isWhite() const { return gray() > 127; }
    int color() const { return red << 16 | green << 8 | blue; }
    bool operator==(const Pixel &other) const { return color() == other.color(); }

    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// A black-and-white raster image of any size, row 0 at the top. Failures of reading and
// writing files are LIBRVK_ERROR_FILE_NOT_FOUND; an image whose creation or loading failed is
// invalid (no size; changes do nothing; saving fails).
class Image {
public:
    // An empty white image of that size.
    static Image *create(unsigned long width, unsigned long height);
    // An image read from a BMP or PNG file (the format told by the content), dithered to one
    // bit per pixel unless it has one already.
    static Image *create(const std::wstring &path);

    virtual ~Image() = default;
    // Always a one-bit BMP, whatever the extension.
    virtual void save(const std::wstring &path) const = 0;
    virtual void save(const filesystem::path &path) const = 0;
    // Bilinear resampling, edge pixels repeated.
    virtual void resize(unsigned long width, unsigned long height) = 0;
    // Rotation about the centre by the angle in degrees, counter-clockwise; the image grows to
    // hold the result and new area is white.
    virtual void rotate(float angle) = 0;
    // Keeps the top-left region (nothing when the size is not smaller).
    virtual void crop(unsigned long width, unsigned long height) = 0;
    // White margins.
    virtual void expand(unsigned long left, unsigned long right, unsigned long top, unsigned long bottom) = 0;
    virtual unsigned long width() const = 0;
    virtual unsigned long height() const = 0;
    virtual void setPixel(unsigned long x, unsigned long y, const Pixel &pixel) = 0;
    virtual Pixel pixel(unsigned long x, unsigned long y) const = 0;
    virtual Image *copy() const = 0;
    // One byte per pixel of the row, 1 for a dark dot (gray below 128); width() zero bytes
    // for a row outside the image.
    virtual CmdBuf getLine(int row) const;
    // The image as rows of blanks and "*" at info level.
    virtual void log(const std::string &category) const;
};

}
