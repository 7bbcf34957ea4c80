/*
 * Turns a picture into a JSON item of dark and light dots, shrinking it first if it is too wide.
 */
#include "devices/makers/rrelectro/rrelectropixelsitem.h"

#include "devices/shared/printpixels.h"
#include "devices/makers/rrelectro/rrelectroruleitem.h"
#include "devices/printing/documents/docpicture.h"

namespace RRElectro {

PixelsItem::PixelsItem(const Printing::DocPicture& line)
    : m_picture(KktPrintingShared::documentPicture(line.data)), m_alignment(line.alignment)
{
}

QJsonObject PixelsItem::toJson() const
{
    if (m_picture.isNull())
        return RuleItem(false, false).toJson();
    // Scaling keeps the proportions: 1024 by 600 dots become 512 by 300. Narrower pictures are not
    // enlarged.
    const QImage picture = m_picture.width() > MaxWidth
        ? m_picture.scaledToWidth(MaxWidth, Qt::SmoothTransformation)
        : m_picture;
    // Taken from the scaled picture, as is the width sent below; the two must agree for the rows
    // to line up.
    const QByteArray pixels = KktPrintingShared::darkPixels(picture);
    return {
        {QStringLiteral("type"), QStringLiteral("pixels")},
        {QStringLiteral("pixels"), QString::fromLatin1(pixels.toBase64())},
        {QStringLiteral("width"), picture.width()},
        {QStringLiteral("scale"), 1},
        {QStringLiteral("alignment"), KktPrintingShared::alignmentName(m_alignment)},
    };
}

} // namespace RRElectro
