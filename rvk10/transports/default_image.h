#pragma once

#include <cstdint>
#include <vector>

#include "transports/image.h"

namespace Rvk10::Utils::Graphic {

// The image of this library: one bit per pixel (a palette index, 0 black and 1 white unless
// a one-bit file brought its own two colours).
class DefaultImage : public Image {
public:
    DefaultImage(unsigned long width, unsigned long height);
    explicit DefaultImage(const std::wstring &path);
    DefaultImage(const DefaultImage &other) = default;

    void save(const std::wstring &path) const override;
    void save(const filesystem::path &path) const override;
    void resize(unsigned long width, unsigned long height) override;
    void rotate(float angle) override;
    void crop(unsigned long width, unsigned long height) override;
    void expand(unsigned long left, unsigned long right, unsigned long top, unsigned long bottom) override;
    unsigned long width() const override { return m_valid ? m_width : 0; }
    unsigned long height() const override { return m_valid ? m_height : 0; }
    void setPixel(unsigned long x, unsigned long y, const Pixel &pixel) override;
    Pixel pixel(unsigned long x, unsigned long y) const override;
    Image *copy() const override;

    bool isValid() const { return m_valid; }
    // Floyd–Steinberg error diffusion of red, green, blue pixels to black and white.
    static std::vector<std::uint8_t> dither(const std::vector<std::uint8_t> &rgb, unsigned long width, unsigned long height);

private:
    std::uint8_t indexOf(const Pixel &pixel) const { return pixel.isWhite() ? 1 : 0; }
    // A white image of that size with this image's palette.
    std::vector<std::uint8_t> blank(unsigned long width, unsigned long height) const;

    bool m_valid = false;
    unsigned long m_width = 0;
    unsigned long m_height = 0;
    Pixel m_palette[2] = {Pixel(0, 0, 0), Pixel(255, 255, 255)};
    std::vector<std::uint8_t> m_indices;
};

}
