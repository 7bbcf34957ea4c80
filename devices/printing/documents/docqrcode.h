#pragma once

#include "devices/printing/documents/docelement.h"

#include <QByteArray>
#include <Qt>

namespace Printing {

// A QR code of the payload, drawn width x height pixels.
struct DocQrCode : DocElement
{
    DocQrCode(const QByteArray& payload = {}, int qrWidth = 0, int qrHeight = 0, int qrAlignment = Qt::AlignLeft)
        : DocElement(QrCode), text(payload), width(qrWidth), height(qrHeight), alignment(qrAlignment)
    {
    }

    QByteArray text;
    int width;
    int height;
    int alignment;
};

} // namespace Printing
