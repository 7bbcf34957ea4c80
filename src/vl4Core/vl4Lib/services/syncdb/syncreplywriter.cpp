#include "services/syncdb/syncreplywriter.h"

#include "repos/entityrepo.h"
#include "repos/writetransaction.h"
#include "services/syncdb/shared/tablesupdater.h"
#include "utils/dbconnectionmanager.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

qint64 SyncReplyWriter::timestampOf(const QJsonObject& reply)
{
    const QJsonValue value = reply.value(QLatin1String("timestamp"));
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    const qint64 integer = value.toInteger();
    if (!std::isfinite(number) || double(integer) != number)
        return 0;
    return integer;
}

SyncReplyWriter::Result SyncReplyWriter::apply(const QJsonObject& reply, const QMap<QString, QString>& tables,
                                               const std::function<void(const QString&)>& tableStarting,
                                               const std::function<void()>& beforeCommit)
{
    Result result;
    result.timestamp = timestampOf(reply);
    const QJsonObject replyTables = reply.value(QLatin1String("tables")).toObject();

    const QSqlDatabase db = DbConnectionManager::instance()->database();
    WriteTransaction transaction(db);
    for (auto it = replyTables.constBegin(); it != replyTables.constEnd(); ++it) {
        const auto local = tables.constFind(it.key());
        if (local == tables.constEnd())
            continue;
        const QJsonArray rows = it.value().toArray();
        if (rows.isEmpty())
            continue;
        if (tableStarting)
            tableStarting(local.value());
        const TablesUpdater::WriteResult written = TablesUpdater::writeRows(db, local.value(), rows, "[SYNC]");
        if (!written.tableFound)
            continue;
        result.tables << local.value();
        result.rows += written.written;
        result.skipped += written.skipped;
    }
    if (result.timestamp != 0)
        EntityRepo::setConfigValue(QStringLiteral("last_update"), QString::number(result.timestamp));
    if (beforeCommit)
        beforeCommit();
    transaction.commit();
    return result;
}
