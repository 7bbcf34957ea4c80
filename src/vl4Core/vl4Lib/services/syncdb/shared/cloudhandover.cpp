/*
 * Turns a batch of records, keyed by table name, into unsent outbox rows. The walk follows the
 * fixed table list and not the batch's own keys, so the order of the rows comes from that list
 * first and from each table's array second. Nothing is stored here: the caller inserts the
 * returned list in its own transaction.
 */
#include "services/syncdb/shared/cloudhandover.h"

#include "utils/jsonnumbers.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QUuid>

namespace CloudHandOver {

const QList<QString>& tables()
{
    static const QList<QString> names = {
        QStringLiteral("shift"),
        QStringLiteral("shift_amount"),
        QStringLiteral("shift_transaction"),
        QStringLiteral("order"),
        QStringLiteral("receipt"),
        QStringLiteral("receipt_item"),
        QStringLiteral("receipt_item_status_at"),
        QStringLiteral("receipt_item_recipe_change"),
        QStringLiteral("receipt_payment"),
        QStringLiteral("client"),
        QStringLiteral("menu"),
        QStringLiteral("keg"),
        QStringLiteral("keg_action"),
        QStringLiteral("kkt"),
        QStringLiteral("kkt_task"),
        QStringLiteral("printer"),
        QStringLiteral("acquiring"),
        QStringLiteral("scanner"),
        QStringLiteral("scale"),
        QStringLiteral("order_screen_app"),
    };
    return names;
}

QList<Sync> rows(const QJsonObject& batch, const QString& origin)
{
    QList<Sync> made;
    for (const QString& table : tables()) {
        // A table the batch lacks gives an undefined value, which is no array, so it is passed
        // over just as a malformed one is.
        const QJsonValue records = batch.value(table);
        if (!records.isArray())
            continue;
        for (const QJsonValue& element : records.toArray()) {
            if (!element.isObject())
                continue;
            const QJsonObject object = element.toObject();
            Sync row;
            // The outbox row gets its own key because one record can be carried by several change
            // sets: two changes of one receipt stay two rows with the same entity_uuid.
            row.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
            row.entity_uuid = object.value(QLatin1String("uuid")).toString();
            row.name = table;
            row.body = object;
            row.is_sync = false;
            row.updated_by = JsonNumbers::int32Of(object.value(QLatin1String("updated_by")));
            row.updated_at = JsonNumbers::int64Of(object.value(QLatin1String("updated_at")));
            row.origin = origin;
            made << row;
        }
    }
    return made;
}

} // namespace CloudHandOver
