/*
 * Reads receipt items, their keg action and their recipe changes through ReaderQuery, with uuids
 * bound as values rather than written into the SQL. The single-item readers use the uuid given at
 * construction, while the list reader builds its statement from its argument.
 */
#include "repos/receiptitemlogic.h"

#include "repos/readerquery.h"

#include <QStringList>

ReceiptItemLogic::ReceiptItemLogic(const QString& uuid) : m_uuid(uuid) {}

QFuture<ReceiptItem> ReceiptItemLogic::item()
{
    return ReaderQuery::one<ReceiptItem>(QStringLiteral("SELECT * FROM receipt_item WHERE uuid = ?"),
                                         {ReaderQuery::text(m_uuid)});
}

QFuture<QList<ReceiptItem>> ReceiptItemLogic::listByUuids(const QList<QString>& uuids)
{
    QVariantList values;
    for (const QString& uuid : uuids)
        values << ReaderQuery::text(uuid);
    // An empty list still binds one value, so the IN list is never without a mark.
    if (values.isEmpty())
        values << ReaderQuery::text(QString());
    QStringList marks;
    // One mark per value: three uuids give "IN (?, ?, ?)", filled in list order.
    marks.fill(QStringLiteral("?"), values.size());
    return ReaderQuery::list<ReceiptItem>(
        QStringLiteral("SELECT * FROM receipt_item WHERE uuid IN (%1)").arg(marks.join(QStringLiteral(", "))), values);
}

QFuture<KegAction> ReceiptItemLogic::kegAction()
{
    return ReaderQuery::one<KegAction>(QStringLiteral("SELECT * FROM keg_action WHERE receipt_item_uuid = ?"),
                                       {ReaderQuery::text(m_uuid)});
}

QFuture<QList<ReceiptItemRecipeChange>> ReceiptItemLogic::receiptItemRecipeChanges()
{
    return ReaderQuery::list<ReceiptItemRecipeChange>(
        QStringLiteral("SELECT * FROM receipt_item_recipe_change WHERE receipt_item_uuid = ? AND deleted_at IS NULL"),
        {ReaderQuery::text(m_uuid)});
}
