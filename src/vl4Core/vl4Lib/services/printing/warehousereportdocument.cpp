/*
 * Lays out a report from JSON alone, with no database access: a centred title, then a table of the
 * items between two lines. The content is built in init(), not in the constructor, and the
 * returned future is already finished.
 */
#include "services/printing/warehousereportdocument.h"

#include "devices/printing/documents/docline.h"
#include "devices/printing/documents/doctable.h"
#include "devices/printing/documents/doctext.h"
#include "services/printing/documenttext.h"

#include <QJsonArray>

namespace Printing {

WarehouseReportDocument::WarehouseReportDocument(AppEnv* env, const QJsonObject& data)
    : AbstractPrintableDocument(8, documentCurrency(env)), m_data(data)
{
}

QFuture<void> WarehouseReportDocument::init()
{
    append(new DocText(plainText(m_data.value(QStringLiteral("title")).toString()), Qt::AlignCenter));
    append(new DocLine);
    auto* table = new DocTable(0);
    for (const QJsonValue& value : m_data.value(QStringLiteral("items")).toArray()) {
        const QJsonObject item = value.toObject();
        const QString name = plainText(item.value(QStringLiteral("name")).toString());
        const QString category = plainText(item.value(QStringLiteral("categoryName")).toString());
        DocTableRow row;
        // Both texts go in by one arg call, so a "%2" inside an item's name is printed as it
        // stands and not replaced by the category.
        row.name = category.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, category);
        // At most six significant digits are kept, which hides binary rounding:
        // 0.30000000000000004 prints as 0.3.
        row.value = QStringLiteral("%1 %2").arg(QString::number(item.value(QStringLiteral("quantity")).toDouble(), 'g', 6),
                                               plainText(item.value(QStringLiteral("measurement")).toString()));
        table->rows.append(row);
    }
    append(table);
    append(new DocLine);
    return QtFuture::makeReadyFuture();
}

} // namespace Printing
