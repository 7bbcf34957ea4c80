/*
 * Describes a barcode or QR code as the JSON print item the driver library takes.
 */
#include "devices/makers/orbek/barcodeprintitem.h"

#include "devices/shared/printpixels.h"

namespace Orbek {

QJsonObject BarcodePrintItem::toJson() const
{
    // The exact name "QR" picks scale 10; a name in another spelling gets 2.
    return {
        {QStringLiteral("type"), QStringLiteral("barcode")},
        {QStringLiteral("barcode"), QString::fromUtf8(m_data)},
        {QStringLiteral("barcodeType"), m_type},
        {QStringLiteral("height"), m_height},
        {QStringLiteral("alignment"), KktPrintingShared::alignmentName(m_alignment)},
        {QStringLiteral("scale"), m_type == QLatin1String("QR") ? 10 : 2},
        {QStringLiteral("printText"), false},
    };
}

} // namespace Orbek
