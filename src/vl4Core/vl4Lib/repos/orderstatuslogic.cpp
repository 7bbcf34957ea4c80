/*
 * Picks an order status by a fixed query, so the result does not depend on the key the reader was
 * given.
 */
#include "repos/orderstatuslogic.h"

#include "repos/readerquery.h"

OrderStatusLogic::OrderStatusLogic(const QString& key) : m_key(key) {}

QFuture<QString> OrderStatusLogic::firstActive()
{
    return ReaderQuery::value<QString>(
        QStringLiteral("SELECT name FROM 'order_status' WHERE is_active = 1 ORDER BY id ASC LIMIT 1"), {},
        QStringLiteral("name"), QString(), [](const QVariant& name) { return name.toString(); });
}
