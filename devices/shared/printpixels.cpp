/*
 * Prepares pictures and alignment words for printing: a source text is loaded into an image, which
 * is then reduced to one byte per pixel. A null image has no rows and gives an empty array.
 */
#include "devices/shared/printpixels.h"

namespace KktPrintingShared {

QByteArray darkPixels(const QImage& picture)
{
    // Gives every pixel 32 bits, which the cast to QRgb below relies on.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QByteArray pixels;
    pixels.reserve(qsizetype(rgb.width()) * rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb pixel = row[x];
            // The weights add up to 32, so the limit is grey 128: grey 127 gives 4064 and is dark,
            // 128 gives 4096 and is not.
            const bool dark = 11 * qRed(pixel) + 16 * qGreen(pixel) + 5 * qBlue(pixel) < 4096;
            pixels.append(dark ? char(0xFF) : char(0x00));
        }
    }
    return pixels;
}

QImage documentPicture(const QByteArray& source)
{
    QImage picture;
    const qsizetype comma = source.indexOf(',');
    if (comma >= 0)
        picture.loadFromData(QByteArray::fromBase64(source.mid(comma + 1)));
    else
        picture.load(QString::fromUtf8(source));
    return picture;
}

QString alignmentName(int qtAlignment)
{
    switch (qtAlignment) {
    case 1:
        return QStringLiteral("left");
    case 2:
        return QStringLiteral("right");
    case 132:
        return QStringLiteral("center");
    default:
        return {};
    }
}

} // namespace KktPrintingShared
