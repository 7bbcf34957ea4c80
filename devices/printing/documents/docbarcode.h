#pragma once

#include "devices/printing/documents/docelement.h"

#include <QByteArray>
#include <Qt>

namespace Printing {

// A barcode: the payload, the symbology code (handed unchanged to the
// barcode renderer and the register drivers) and its size in pixels.
struct DocBarcode : DocElement
{
    DocBarcode(const QByteArray& payload = {}, int symbology = 0, int barcodeWidth = 0, int barcodeHeight = 0,
               int barcodeAlignment = Qt::AlignLeft)
        : DocElement(Barcode),
          text(payload),
          type(symbology),
          width(barcodeWidth),
          height(barcodeHeight),
          alignment(barcodeAlignment)
    {
    }

    QByteArray text;
    int type;
    int width;
    int height;
    int alignment;
};

} // namespace Printing
