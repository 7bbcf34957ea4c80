#include "devices/printing/escpos/rasterimage.h"

#include "devices/printing/escpos/escposencoder.h"

#include <QDebug>

#include <vector>

namespace Printing {

namespace {

// Qt's grey of a 16-bit (5-6-5) pixel, widened to 8 bits per channel as Qt
// widens it.
inline int greyOf565(quint16 c)
{
    const int r = ((c >> 8) & 0xf8) | ((c >> 13) & 0x7);
    const int g = ((c >> 3) & 0xfc) | ((c >> 9) & 0x3);
    const int b = ((c << 3) & 0xf8) | ((c >> 2) & 0x7);
    return (r * 11 + g * 16 + b * 5) / 32;
}

// Floyd-Steinberg dithering of a 16-bit picture straight into packed rows,
// step for step as Qt dithers to its one-bit format (the same grey, the same
// rounding of the error shares), without Qt's 32-bit copy of the picture.
QByteArray packRgb16(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    const int rowBytes = (w + 7) / 8;
    QByteArray out(qsizetype(rowBytes) * h, char(0));
    std::vector<int> buffer(size_t(w) * 2);
    int* line1 = buffer.data();
    int* line2 = buffer.data() + w;
    const auto greys = [&](int y, int* into) {
        const auto* pixel = reinterpret_cast<const quint16*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            into[x] = greyOf565(pixel[x]);
    };
    greys(0, line2);
    for (int y = 0; y < h; ++y) {
        std::swap(line1, line2);
        const bool notLastLine = y < h - 1;
        if (notLastLine)
            greys(y + 1, line2);
        uchar* row = reinterpret_cast<uchar*>(out.data()) + qsizetype(y) * rowBytes;
        uint bits = 0;
        for (int x = 0; x < w; ++x) {
            const int value = line1[x];
            const bool black = value < 128;
            bits = (bits << 1) | uint(black);
            if ((x & 7) == 7)
                row[x >> 3] = uchar(bits);
            const int err = black ? value : value - 255;
            // Pure white and pure black (most of a receipt) leave no error.
            if (err == 0)
                continue;
            const int e7 = ((err * 7) + 8) >> 4;
            const int e5 = ((err * 5) + 8) >> 4;
            const int e3 = ((err * 3) + 8) >> 4;
            const int e1 = err - (e7 + e5 + e3);
            if (x + 1 < w)
                line1[x + 1] += e7;
            if (notLastLine) {
                line2[x] += e5;
                if (x > 0)
                    line2[x - 1] += e3;
                if (x + 1 < w)
                    line2[x + 1] += e1;
            }
        }
        if (w & 7)
            row[w >> 3] = uchar(bits << (8 - (w & 7)));
    }
    return out;
}

} // namespace

QByteArray RasterImage::pack(const QImage& image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {};
    if (image.format() == QImage::Format_RGB16)
        return packRgb16(image);
    const QImage mono =
        image.format() == QImage::Format_Mono ? image : image.convertToFormat(QImage::Format_Mono, Qt::DiffuseDither);
    if (mono.format() != QImage::Format_Mono || mono.colorCount() < 2)
        return {};
    const int rowBytes = (mono.width() + 7) / 8;
    if (mono.bytesPerLine() < rowBytes) {
        qWarning() << "Invalid QImage line padding";
        return {};
    }
    // Colour index 1 is black for Qt's own conversion; an image whose table
    // says otherwise is turned round.
    const bool invert = qGray(mono.color(1)) > qGray(mono.color(0));
    const int spareBits = rowBytes * 8 - mono.width();
    const uchar lastMask = uchar(0xFF << spareBits);
    QByteArray out(qsizetype(rowBytes) * mono.height(), Qt::Uninitialized);
    char* to = out.data();
    for (int y = 0; y < mono.height(); ++y) {
        const uchar* from = mono.constScanLine(y);
        for (int x = 0; x < rowBytes; ++x)
            to[x] = char(invert ? ~from[x] : from[x]);
        to[rowBytes - 1] = char(uchar(to[rowBytes - 1]) & lastMask);
        to += rowBytes;
    }
    return out;
}

QByteArray RasterImage::command(int widthDots, int rows, QByteArrayView data)
{
    const int x = widthDots / 8;
    QByteArray out = EscPosEncoder::command(EscPosCommandId::rasterPrefix);
    out.reserve(out.size() + 4 + data.size());
    out.append(char(x % 256)).append(char(x / 256)).append(char(rows % 256)).append(char(rows / 256));
    out.append(data);
    return out;
}

} // namespace Printing
