/*
 * Wraps a given image, or one decoded from a data URL, as a picture primitive.
 */
#include "devices/printing/escpos/pospicture.h"

namespace Printing {

PosPicture::PosPicture(const QImage& picture, int pictureAlignment)
    : PosPrimitive(PictureKind), image(QSharedPointer<QImage>::create(picture)), alignment(pictureAlignment)
{
}

PosPicture PosPicture::fromDataUrl(const QByteArray& dataUrl, int pictureAlignment)
{
    const qsizetype marker = dataUrl.indexOf("base64,");
    QImage decoded;
    // Without the marker the image stays null; the 7 skips the length of "base64," itself.
    if (marker > 0)
        decoded = QImage::fromData(QByteArray::fromBase64(dataUrl.mid(marker + 7)));
    return PosPicture(decoded, pictureAlignment);
}

} // namespace Printing
