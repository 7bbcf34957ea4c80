#pragma once

#include "devices/printing/ibarcoderenderer.h"

#include <QImage>

// Draws every barcode and QR code as a black block of the asked size (16 x 16
// when none is asked); a payload "unreadable" draws nothing. Installed as the
// process-wide renderer for the test's life.
class StubBarcodeRenderer : public Printing::IBarcodeRenderer
{
public:
    StubBarcodeRenderer() { Printing::setBarcodeRenderer(this); }
    ~StubBarcodeRenderer() override { Printing::setBarcodeRenderer(nullptr); }

    QImage renderQrCode(const QByteArray& text, int width, int height) override
    {
        return block(text, width, height);
    }
    QImage renderBarcode(const QByteArray& text, int, int width, int height) override
    {
        return block(text, width, height);
    }

private:
    static QImage block(const QByteArray& text, int width, int height)
    {
        if (text == "unreadable")
            return {};
        QImage image(width > 0 ? width : 16, height > 0 ? height : 16, QImage::Format_RGB32);
        image.fill(Qt::black);
        return image;
    }
};
