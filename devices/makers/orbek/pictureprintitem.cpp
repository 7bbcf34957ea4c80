/*
 * Writes a picture as one "pixels" print item, or as a blank line item when there is no picture.
 * Scaling waits until toJson, which works on a local image and leaves the stored one as it was.
 */
#include "devices/makers/orbek/pictureprintitem.h"

#include "devices/makers/orbek/lineprintitem.h"
#include "devices/printing/documents/docpicture.h"
#include "devices/shared/printpixels.h"

namespace Orbek {

PicturePrintItem::PicturePrintItem(const QImage& picture, int maximumWidth, int qtAlignment)
    : m_picture(picture), m_alignment(qtAlignment), m_maximumWidth(maximumWidth)
{
}

PicturePrintItem::PicturePrintItem(const Printing::DocPicture& line)
    : PicturePrintItem(KktPrintingShared::documentPicture(line.data), line.width, line.alignment)
{
}

QJsonObject PicturePrintItem::toJson() const
{
    // This test comes first because a null image has no pixels or width to write.
    if (m_picture.isNull())
        return LinePrintItem(false, false).toJson();
    // An element without a width keeps the picture's own.
    const QImage picture = m_maximumWidth > 0 && m_picture.width() > m_maximumWidth
        ? m_picture.scaledToWidth(m_maximumWidth, Qt::SmoothTransformation)
        : m_picture;
    // Pixels and width must come from the same scaled image, since the bytes carry no row length:
    // 800x400 limited to 400 goes out as 400x200 with width 400.
    return {
        {QStringLiteral("type"), QStringLiteral("pixels")},
        {QStringLiteral("pixels"), QString::fromLatin1(KktPrintingShared::darkPixels(picture).toBase64())},
        {QStringLiteral("width"), picture.width()},
        {QStringLiteral("scale"), 100},
        {QStringLiteral("alignment"), KktPrintingShared::alignmentName(m_alignment)},
    };
}

} // namespace Orbek
