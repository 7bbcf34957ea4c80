#include "transports/default_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "librvk10_constants.h"
#include "transports/bmp_codec.h"
#include "transports/png_codec.h"
#include "utils/encodings.h"
#include "utils/exception.h"

namespace Rvk10::Utils::Graphic {

namespace {

[[noreturn]] void fileError()
{
    throw Exception(LIBRVK_ERROR_FILE_NOT_FOUND, std::wstring());
}

// Images of this size and larger are refused (a damaged or hostile file would otherwise ask
// for gigabytes).
constexpr unsigned long MAX_SIDE = 65535;
constexpr double PI = 3.14159265358979323846;

}

DefaultImage::DefaultImage(unsigned long width, unsigned long height)
{
    if (width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE)
        return;
    m_width = width;
    m_height = height;
    m_indices = blank(width, height);
    m_valid = true;
}

DefaultImage::DefaultImage(const std::wstring &path)
{
    const std::string name = Encodings::to_char(path, Encodings::UTF8);
    FILE *file = std::fopen(name.c_str(), "rb");
    if (!file)
        fileError();
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[4096];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    std::fclose(file);
    Raster raster;
    const bool read = BmpCodec::isBmp(bytes) ? BmpCodec::read(bytes, raster)
                      : PngCodec::isPng(bytes) ? PngCodec::read(bytes, raster)
                                               : false;
    if (!read || raster.width == 0 || raster.height == 0)
        fileError();
    m_width = raster.width;
    m_height = raster.height;
    if (raster.oneBit) {
        for (int i = 0; i < 2; ++i)
            m_palette[i] = Pixel(raster.palette[i][0], raster.palette[i][1], raster.palette[i][2]);
        m_indices = std::move(raster.indices);
    } else {
        m_indices = dither(raster.rgb, m_width, m_height);
    }
    m_valid = true;
}

std::vector<std::uint8_t> DefaultImage::blank(unsigned long width, unsigned long height) const
{
    return std::vector<std::uint8_t>(width * height, 1);
}

std::vector<std::uint8_t> DefaultImage::dither(const std::vector<std::uint8_t> &rgb, unsigned long width,
                                               unsigned long height)
{
    std::vector<int> gray(width * height);
    for (std::size_t i = 0; i < gray.size(); ++i)
        gray[i] = Pixel(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]).gray() * 16;
    std::vector<std::uint8_t> indices(width * height);
    for (unsigned long y = 0; y < height; ++y) {
        for (unsigned long x = 0; x < width; ++x) {
            const std::size_t at = y * width + x;
            const int old = gray[at];
            const bool white = old >= 128 * 16;
            indices[at] = white ? 1 : 0;
            const int error = old - (white ? 255 * 16 : 0);
            const auto spread = [&](long dx, long dy, int weight) {
                const long nx = static_cast<long>(x) + dx;
                const long ny = static_cast<long>(y) + dy;
                if (nx >= 0 && nx < static_cast<long>(width) && ny < static_cast<long>(height))
                    gray[static_cast<std::size_t>(ny) * width + static_cast<std::size_t>(nx)] += error * weight / 16;
            };
            spread(1, 0, 7);
            spread(-1, 1, 3);
            spread(0, 1, 5);
            spread(1, 1, 1);
        }
    }
    return indices;
}

void DefaultImage::save(const std::wstring &path) const
{
    const std::string name = Encodings::to_char(path, Encodings::UTF8);
    if (!m_valid || name.empty())
        fileError();
    Raster raster;
    raster.width = m_width;
    raster.height = m_height;
    raster.oneBit = true;
    for (int i = 0; i < 2; ++i) {
        raster.palette[i][0] = m_palette[i].red;
        raster.palette[i][1] = m_palette[i].green;
        raster.palette[i][2] = m_palette[i].blue;
    }
    raster.indices = m_indices;
    const std::vector<std::uint8_t> bytes = BmpCodec::writeOneBit(raster);
    FILE *file = std::fopen(name.c_str(), "wb");
    if (!file)
        fileError();
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written)
        fileError();
}

void DefaultImage::save(const filesystem::path &path) const
{
    save(Encodings::to_wchar(path.str(), Encodings::UTF8));
}

void DefaultImage::setPixel(unsigned long x, unsigned long y, const Pixel &pixel)
{
    if (m_valid && x < m_width && y < m_height)
        m_indices[y * m_width + x] = indexOf(pixel);
}

Pixel DefaultImage::pixel(unsigned long x, unsigned long y) const
{
    if (!m_valid || x >= m_width || y >= m_height)
        return m_palette[1];
    return m_palette[m_indices[y * m_width + x]];
}

Image *DefaultImage::copy() const
{
    return new DefaultImage(*this);
}

void DefaultImage::resize(unsigned long width, unsigned long height)
{
    if (!m_valid || width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE)
        return;
    std::vector<std::uint8_t> resized(width * height);
    const auto grayAt = [this](long x, long y) {
        // Edge pixels repeat beyond the border.
        x = std::clamp(x, 0L, static_cast<long>(m_width) - 1);
        y = std::clamp(y, 0L, static_cast<long>(m_height) - 1);
        return static_cast<double>(pixel(static_cast<unsigned long>(x), static_cast<unsigned long>(y)).gray());
    };
    const double sx = static_cast<double>(m_width) / static_cast<double>(width);
    const double sy = static_cast<double>(m_height) / static_cast<double>(height);
    for (unsigned long y = 0; y < height; ++y) {
        const double fy = (static_cast<double>(y) + 0.5) * sy - 0.5;
        const long y0 = static_cast<long>(std::floor(fy));
        const double ty = fy - static_cast<double>(y0);
        for (unsigned long x = 0; x < width; ++x) {
            const double fx = (static_cast<double>(x) + 0.5) * sx - 0.5;
            const long x0 = static_cast<long>(std::floor(fx));
            const double tx = fx - static_cast<double>(x0);
            const double top = grayAt(x0, y0) * (1 - tx) + grayAt(x0 + 1, y0) * tx;
            const double bottom = grayAt(x0, y0 + 1) * (1 - tx) + grayAt(x0 + 1, y0 + 1) * tx;
            resized[y * width + x] = top * (1 - ty) + bottom * ty > 127.5 ? 1 : 0;
        }
    }
    m_width = width;
    m_height = height;
    m_indices = std::move(resized);
}

void DefaultImage::rotate(float angle)
{
    if (!m_valid)
        return;
    const double radians = static_cast<double>(angle) * PI / 180.0;
    double c = std::cos(radians);
    double s = std::sin(radians);
    // Quarter turns come out exact.
    if (std::fabs(c) < 1e-9)
        c = 0;
    if (std::fabs(s) < 1e-9)
        s = 0;
    const double w = static_cast<double>(m_width);
    const double h = static_cast<double>(m_height);
    const unsigned long width = static_cast<unsigned long>(std::lround(std::fabs(w * c) + std::fabs(h * s)));
    const unsigned long height = static_cast<unsigned long>(std::lround(std::fabs(w * s) + std::fabs(h * c)));
    if (width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE)
        return;
    std::vector<std::uint8_t> rotated(width * height, 1);
    const double cx = w / 2;
    const double cy = h / 2;
    const double ncx = static_cast<double>(width) / 2;
    const double ncy = static_cast<double>(height) / 2;
    for (unsigned long y = 0; y < height; ++y) {
        for (unsigned long x = 0; x < width; ++x) {
            // Counter-clockwise on the screen, whose y axis points down.
            const double dx = static_cast<double>(x) + 0.5 - ncx;
            const double dy = static_cast<double>(y) + 0.5 - ncy;
            const double ox = dx * c - dy * s + cx;
            const double oy = dx * s + dy * c + cy;
            const long px = static_cast<long>(std::floor(ox));
            const long py = static_cast<long>(std::floor(oy));
            if (px >= 0 && py >= 0 && px < static_cast<long>(m_width) && py < static_cast<long>(m_height))
                rotated[y * width + x] = pixel(static_cast<unsigned long>(px), static_cast<unsigned long>(py)).isWhite() ? 1 : 0;
        }
    }
    m_width = width;
    m_height = height;
    m_indices = std::move(rotated);
    m_palette[0] = Pixel(0, 0, 0);
    m_palette[1] = Pixel(255, 255, 255);
}

void DefaultImage::crop(unsigned long width, unsigned long height)
{
    if (!m_valid || (width >= m_width && height >= m_height))
        return;
    const unsigned long w = std::min(width, m_width);
    const unsigned long h = std::min(height, m_height);
    if (w == 0 || h == 0)
        return;
    std::vector<std::uint8_t> cropped(w * h);
    for (unsigned long y = 0; y < h; ++y)
        std::copy_n(m_indices.begin() + static_cast<std::ptrdiff_t>(y * m_width), w,
                    cropped.begin() + static_cast<std::ptrdiff_t>(y * w));
    m_width = w;
    m_height = h;
    m_indices = std::move(cropped);
}

void DefaultImage::expand(unsigned long left, unsigned long right, unsigned long top, unsigned long bottom)
{
    if (!m_valid)
        return;
    const unsigned long width = m_width + left + right;
    const unsigned long height = m_height + top + bottom;
    if (width > MAX_SIDE || height > MAX_SIDE)
        return;
    std::vector<std::uint8_t> expanded(width * height, 0);
    for (unsigned long y = 0; y < height; ++y)
        for (unsigned long x = 0; x < width; ++x) {
            const bool inside = x >= left && x < left + m_width && y >= top && y < top + m_height;
            expanded[y * width + x] =
                inside ? m_indices[(y - top) * m_width + (x - left)] : indexOf(Pixel(0xFFFFFF));
        }
    m_width = width;
    m_height = height;
    m_indices = std::move(expanded);
}

}
