#include "devices/makers/rrelectro/rrelectrobarcodeitem.h"

#include "devices/shared/printpixels.h"

namespace RRElectro {

QJsonObject BarcodeItem::toJson() const
{
    return {
        {QStringLiteral("type"), QStringLiteral("barcode")},
        {QStringLiteral("barcode"), QString::fromUtf8(m_data)},
        {QStringLiteral("barcodeType"), m_type},
        {QStringLiteral("height"), m_height},
        {QStringLiteral("alignment"), KktPrintingShared::alignmentName(m_alignment)},
        {QStringLiteral("scale"), 1},
        {QStringLiteral("printText"), false},
    };
}

} // namespace RRElectro
