#pragma once

// What the Orbek kill tests look at after a kill and a restart: the sales the
// register emulator closed, and the store the fiscal helper left.

#include "rvk10emulator.h"
#include "tempstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <algorithm>

// The helper's sales the register closed in its fiscal storage (printed, or
// still printing), by sale number (sale k pays k.00 by card): how many times each.
inline QMap<int, int> finishedSales(Rvk10Emulator& emulator)
{
    QMap<int, int> out;
    for (const QJsonValue& value : QJsonDocument::fromJson(emulator.json(QStringLiteral("receipts"))).array()) {
        const QJsonObject receipt = value.toObject();
        const QString stage = receipt.value("stage").toString();
        if ((stage != QLatin1String("done") && stage != QLatin1String("printing"))
            || receipt.value("kind").toString() != QLatin1String("sell"))
            continue;
        double card = 1e9;
        for (const QJsonValue& payment : receipt.value("payments").toArray())
            card = std::min(card, payment.toObject().value("sum").toString().toDouble());
        ++out[int(card)];
    }
    return out;
}

// One look into the store of a stopped helper.
inline QStringList storeColumn(const QString& store, const QString& sql, const QVariantList& values = {})
{
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("orbek-kill-look"));
        db.setDatabaseName(store);
        if (db.open())
            out = TempStore::column(db, sql, values);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("orbek-kill-look"));
    return out;
}

// The fiscal records the store holds for the helper's sale k.
inline int fiscalRecords(const QString& store, int sale)
{
    return storeColumn(store, QStringLiteral("SELECT COUNT(*) FROM receipt_fiscal WHERE receipt_uuid = ?"),
                       {QStringLiteral("receipt-%1").arg(sale)})
        .value(0)
        .toInt();
}

// Whether sale k's fiscal task has its row in the queue (in the given state,
// any when -1): the service took it, and it is not finished yet.
inline bool inQueue(const QString& store, int sale, int state = -1)
{
    return !storeColumn(store,
                        QStringLiteral("SELECT uuid FROM kkt_task_queue WHERE instr(context, ?) > 0 "
                                       "AND (? < 0 OR state = ?)"),
                        {QStringLiteral("\"receipt-%1\"").arg(sale), state, state})
                .isEmpty();
}
