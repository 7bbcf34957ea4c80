#pragma once

#include "devices/printing/escpos/posprimitive.h"

#include <QByteArray>
#include <QImage>
#include <QSharedPointer>

namespace Printing {

// A picture printed at its own size, one pixel per dot; alignment 0 left,
// 1 centre, 2 right. The image is null when it could not be decoded.
class PosPicture : public PosPrimitive
{
public:
    PosPicture(const QImage& picture, int pictureAlignment);
    // Decodes an image data URL (the base64 text after "base64,").
    static PosPicture fromDataUrl(const QByteArray& dataUrl, int pictureAlignment);

    QSharedPointer<QImage> image;
    int alignment;
};

} // namespace Printing
