#pragma once

#include "devices/printing/ibarcoderenderer.h"

namespace Printing {

// The process-wide renderer of the barcodes and QR codes of printed
// documents, drawn by libzint, each in the symbology asked for:
// - renderQrCode: a QR code of the bytes (error correction level L, no quiet
//   zone, black on white), its modules spread over 240 x 240 pixels, then
//   scaled (nearest pixel) into width x height keeping it square;
// - renderBarcode: the symbology given by its libzint number (the table
//   barcode-symbologies.tsv lists those documents may use), scaled into
//   width x height keeping its proportions.
// Data the symbology cannot carry, or a symbology not in the table, gives a
// null image; a width or height of 0 or less leaves the image unscaled.
// Keeps no state between calls; any thread.
class QZXingBarcodeRenderer : public IBarcodeRenderer
{
public:
    QImage renderQrCode(const QByteArray& text, int width, int height) override;
    QImage renderBarcode(const QByteArray& text, int symbology, int width, int height) override;

    static constexpr int QrSide = 240;
};

} // namespace Printing
