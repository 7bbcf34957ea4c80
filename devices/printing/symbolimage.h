#pragma once

#include <QImage>

namespace Printing {

struct DocBarcode;
struct DocQrCode;

// A barcode or QR element drawn by the process-wide barcode renderer; a null
// image when no renderer is installed or it could not draw the payload.
class SymbolImage
{
public:
    static QImage of(const DocBarcode& barcode);
    static QImage of(const DocQrCode& qr);
};

} // namespace Printing
