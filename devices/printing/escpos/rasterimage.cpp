#include "devices/printing/escpos/rasterimage.h"

#include "devices/printing/escpos/escposencoder.h"

#include <QDebug>

namespace Printing {

QByteArray RasterImage::pack(const QImage& image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {};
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
