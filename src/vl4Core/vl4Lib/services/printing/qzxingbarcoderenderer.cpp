/*
 * Draws barcodes with libzint and returns them as images. Both public methods go through draw(),
 * which yields one pixel per module, and then fitted(), which scales to the requested box. A
 * failure at any step travels on as a null image, with no exception.
 */
#include "services/printing/qzxingbarcoderenderer.h"

#include "tables/barcode-symbologies.h"

#include <zint.h>

#include <memory>

namespace Printing {

namespace {

struct SymbolDeleter
{
    // Frees the symbol together with its bitmap, so draw() has to copy the pixels before it
    // returns.
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// The symbol drawn one pixel per module (libzint draws two per module at
// scale 1), or a null image when the data do not fit the symbology.
QImage draw(int symbology, const QByteArray& data, int option1)
{
    if (data.isEmpty())
        return {};
    Symbol symbol(ZBarcode_Create());
    if (!symbol)
        return {};
    symbol->symbology = symbology;
    symbol->input_mode = DATA_MODE;
    symbol->option_1 = option1;
    symbol->whitespace_width = 0;
    symbol->whitespace_height = 0;
    symbol->border_width = 0;
    symbol->show_hrt = 0;
    symbol->scale = 0.5f;
    const int status = ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                                  int(data.size()), 0);
    // Codes below ZINT_ERROR are warnings, and the symbol drawn with them is still used.
    if (status >= ZINT_ERROR || !symbol->bitmap || symbol->bitmap_width <= 0 || symbol->bitmap_height <= 0)
        return {};
    QImage image(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_ARGB32);
    const unsigned char* pixel = symbol->bitmap;
    for (int y = 0; y < symbol->bitmap_height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The bitmap holds three bytes per pixel, red, green and blue, with no padding between
        // rows, so one pointer runs through all of it.
        for (int x = 0; x < symbol->bitmap_width; ++x, pixel += 3)
            line[x] = qRgba(pixel[0], pixel[1], pixel[2], 255);
    }
    return image;
}

QImage fitted(const QImage& image, int width, int height)
{
    if (image.isNull() || width <= 0 || height <= 0)
        return image;
    // Keeps the proportions: 95 x 50 asked into 190 x 200 gives 190 x 100. Nearest-pixel scaling
    // keeps the edges free of grey.
    return image.scaled(width, height, Qt::KeepAspectRatio, Qt::FastTransformation);
}

bool isListed(int symbology)
{
    for (const BarcodeSymbology& entry : barcodeSymbologies) {
        if (entry.code == symbology)
            return true;
    }
    return false;
}

} // namespace

QImage QZXingBarcodeRenderer::renderQrCode(const QByteArray& text, int width, int height)
{
    const QImage modules = draw(BARCODE_QRCODE, text, 1);
    if (modules.isNull())
        return modules;
    // A code of 21 modules spread over 240 pixels gets modules 11 or 12 pixels wide.
    return fitted(modules.scaled(QrSide, QrSide, Qt::IgnoreAspectRatio, Qt::FastTransformation), width, height);
}

QImage QZXingBarcodeRenderer::renderBarcode(const QByteArray& text, int symbology, int width, int height)
{
    if (!isListed(symbology))
        return {};
    if (symbology == BARCODE_QRCODE)
        return renderQrCode(text, width, height);
    return fitted(draw(symbology, text, -1), width, height);
}

} // namespace Printing
