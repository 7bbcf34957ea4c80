#pragma once

#include <QByteArray>
#include <QImage>

namespace Printing {

// Draws the barcodes and QR codes of printed documents; a null image means
// nothing could be drawn. One renderer serves the whole process.
class IBarcodeRenderer
{
public:
    virtual ~IBarcodeRenderer() = default;
    virtual QImage renderQrCode(const QByteArray& text, int width, int height) = 0;
    virtual QImage renderBarcode(const QByteArray& text, int type, int width, int height) = 0;
};

// The process-wide renderer, or null. Installed once at start; the caller
// keeps ownership, and setting another does not delete the previous one.
IBarcodeRenderer* barcodeRenderer();
void setBarcodeRenderer(IBarcodeRenderer* renderer);

} // namespace Printing
