#include "devices/makers/rrelectro/rrelectropixelsitem.h"

#include "devices/makers/rrelectro/rrelectroalignment.h"
#include "devices/makers/rrelectro/rrelectroruleitem.h"
#include "devices/printing/documents/docpicture.h"

namespace RRElectro {

PixelsItem::PixelsItem(const Printing::DocPicture& line) : m_alignment(line.alignment)
{
    const qsizetype comma = line.data.indexOf(',');
    if (comma >= 0)
        m_picture.loadFromData(QByteArray::fromBase64(line.data.mid(comma + 1)));
    else
        m_picture.load(QString::fromUtf8(line.data));
}

QJsonObject PixelsItem::toJson() const
{
    if (m_picture.isNull())
        return RuleItem(false, false).toJson();
    QImage picture = m_picture.width() > MaxWidth
        ? m_picture.scaledToWidth(MaxWidth, Qt::SmoothTransformation)
        : m_picture;
    picture = picture.convertToFormat(QImage::Format_RGB32);
    QByteArray pixels;
    pixels.reserve(qsizetype(picture.width()) * picture.height());
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = row[x];
            const bool dark = 11 * qRed(pixel) + 16 * qGreen(pixel) + 5 * qBlue(pixel) < 4096;
            pixels.append(dark ? char(0xFF) : char(0x00));
        }
    }
    return {
        {QStringLiteral("type"), QStringLiteral("pixels")},
        {QStringLiteral("pixels"), QString::fromLatin1(pixels.toBase64())},
        {QStringLiteral("width"), picture.width()},
        {QStringLiteral("scale"), 1},
        {QStringLiteral("alignment"), alignmentName(m_alignment)},
    };
}

} // namespace RRElectro
