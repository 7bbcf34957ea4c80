#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

namespace Printing {

// Pictures as ESC/POS raster data.
class RasterImage
{
public:
    // The image in one bit per dot, dithered as Qt dithers to its one-bit
    // format (Floyd-Steinberg): (width + 7) / 8 bytes per row, the leftmost
    // dot in the most significant bit, a set bit a black dot, rows back to
    // back. Empty for a null or empty image. A 16-bit picture (what the
    // printers draw documents into) is dithered straight, without Qt's
    // 32-bit copy.
    static QByteArray pack(const QImage& image);
    // GS v 0 for `rows` rows of a picture `widthDots` wide: the prefix, xL xH
    // yL yH (x = widthDots / 8 bytes per row) and the data.
    static QByteArray command(int widthDots, int rows, QByteArrayView data);
};

} // namespace Printing
