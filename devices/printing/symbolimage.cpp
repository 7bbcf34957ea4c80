/*
 * Draws a barcode or QR element by passing its fields to the renderer that barcodeRenderer()
 * returns, which is fetched anew and checked for null on each call.
 */
#include "devices/printing/symbolimage.h"

#include "devices/printing/documents/docbarcode.h"
#include "devices/printing/documents/docqrcode.h"
#include "devices/printing/ibarcoderenderer.h"

namespace Printing {

QImage SymbolImage::of(const DocBarcode& barcode)
{
    IBarcodeRenderer* renderer = barcodeRenderer();
    return renderer ? renderer->renderBarcode(barcode.text, barcode.type, barcode.width, barcode.height) : QImage();
}

QImage SymbolImage::of(const DocQrCode& qr)
{
    IBarcodeRenderer* renderer = barcodeRenderer();
    return renderer ? renderer->renderQrCode(qr.text, qr.width, qr.height) : QImage();
}

} // namespace Printing
