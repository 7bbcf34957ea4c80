#pragma once

#include "devices/printing/documents/abstractprintabledocument.h"
#include "devices/printing/documents/docbarcode.h"
#include "devices/printing/documents/docline.h"
#include "devices/printing/documents/docpicture.h"
#include "devices/printing/documents/docqrcode.h"
#include "devices/printing/documents/doctable.h"
#include "devices/printing/documents/doctext.h"

#include <QBuffer>
#include <QFuture>
#include <QImage>

// A document whose elements the test appends; init() has nothing to do.
// `zpl` is its label text for label printers.
class TestDocument : public Printing::AbstractPrintableDocument
{
public:
    explicit TestDocument(int kind = 4, const QString& currency = QStringLiteral("₽"))
        : AbstractPrintableDocument(kind, currency)
    {
    }

    QFuture<void> init() override { return QtFuture::makeReadyFuture(); }
    QString toZpl(int, QSize) const override { return zpl; }

    TestDocument& text(const QString& line, int alignment = Qt::AlignLeft, bool bold = false, bool big = false)
    {
        append(new Printing::DocText(line, alignment, bold, big));
        return *this;
    }
    TestDocument& separator()
    {
        append(new Printing::DocLine());
        return *this;
    }

    QString zpl;
};

// The image as an image data URL (PNG).
inline QByteArray pngDataUrl(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "data:image/png;base64," + png.toBase64();
}

// A picture `width` x `height` pixels whose left `black` columns are black.
inline QImage leftBlackImage(int width, int height, int black)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < black; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}
