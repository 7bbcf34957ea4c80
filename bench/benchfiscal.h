#pragma once

// What the benchmarks of the fiscal register service share: their store
// with one legal entity, its cashier and one register, and the sale they send.

#include "appcore/appenv.h"
#include "benchfixture.h"
#include "benchwait.h"
#include "devices/kkt/idevice.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "services/db/migrations/cumulativemigration/cumulativemigration.h"
#include "services/kkt/selltask.h"
#include "services/kkt/service.h"
#include "utils/dbconnectionmanager.h"

#include <QCoreApplication>
#include <QSharedPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace bench {

// What the fiscal benchmarks tell the log: nothing is written, so that no
// line is built either (as with a log that takes no line of those levels).
inline bool noLogLevel(int)
{
    return false;
}

// Runs the event loop until the condition holds; a minute or two without it
// ends the benchmark with what it waited for.
inline void waitFor(const std::function<bool()>& condition, const char* what, Wake wake = Wake::EveryMillisecond,
                    int safetyMs = 120000)
{
    if (!runEventsUntil(condition, safetyMs, wake))
        fail(std::string("timed out waiting for ") + what);
}

// The one number a query of the store answers.
inline qint64 scalar(const QString& sql)
{
    QSqlQuery query(QSqlDatabase::database());
    if (!query.exec(sql) || !query.next())
        fail("store: " + sql.toStdString());
    return query.value(0).toLongLong();
}

// The store's legal entity and cashier read into the models, and the
// cashier 7 signed in.
inline void signInCashier(AppEnv& env)
{
    const QFuture<void> entities = env.legalEntityModel.update(QString());
    const QFuture<void> users = env.userModel.update(QString());
    waitFor([&] { return entities.isFinished() && users.isFinished(); }, "the models");
    waitFor([&] { return env.legalEntityModel.rowCount() == 1 && env.userModel.rowCount() == 1; }, "the models");
    env.currentUser.setValue(env.userModel.getById(7));
}

// A copy of a row of the store (the first one `select` reads, without its
// columns `skip`) to insert again: what a floor writes to pay for the same
// row as the service. set() gives a column a value of its own (a new uuid).
class RowCopy
{
public:
    RowCopy(const QString& table, const QString& select, const QStringList& skip = {})
    {
        QSqlQuery query(QSqlDatabase::database());
        if (!query.exec(select) || !query.next())
            fail("store: " + select.toStdString());
        const QSqlRecord row = query.record();
        QStringList quoted;
        QStringList marks;
        for (int at = 0; at < row.count(); ++at) {
            if (skip.contains(row.fieldName(at)))
                continue;
            m_columns << row.fieldName(at);
            quoted << QStringLiteral("`%1`").arg(row.fieldName(at));
            marks << QStringLiteral("?");
            m_write.values << row.value(at);
        }
        m_write.sql = QStringLiteral("INSERT INTO `%1` (%2) VALUES (%3)")
                          .arg(table, quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }

    void set(const QString& column, const QVariant& value)
    {
        const qsizetype at = m_columns.indexOf(column);
        if (at < 0)
            fail("the copy has no column " + column.toStdString());
        m_write.values[at] = value;
    }
    const Write& write() const { return m_write; }

private:
    QStringList m_columns;
    Write m_write;
};

// Starts the service and waits for its one register.
inline Kkt::IDevice* startWithOneRegister(Kkt::Service& service)
{
    service.run();
    waitFor([&] { return service.deviceCount() == 1; }, "the register list");
    return service.registers()->devices().value(0);
}

// The default connection on a new store at `path`: the legal entity "le-1",
// the cashier 7 (Иванов Пётр, PIN 1111) and the register "reg-1" of type
// `type` with the settings `data`. Ends the program when it cannot.
inline void makeFiscalStore(const QString& path, const QString& type, const QString& data)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(path);
    DbConnectionManager::instance()->setDatabaseSettings(db);
    const auto stop = [](const std::string& why) {
        std::fprintf(stderr, "bench: %s\n", why.c_str());
        std::exit(1);
    };
    if (!DbConnectionManager::openConfigured(db) || !CumulativeMigration().up(db))
        stop("cannot create the store");
    QSqlQuery query(db);
    for (const QString& sql :
         {QStringLiteral("INSERT INTO legal_entity (id, uuid, name) VALUES (1, 'le-1', 'ООО Кухня')"),
          QStringLiteral("INSERT INTO user_general (id, firstname, lastname, inn, pin, is_active)"
                         " VALUES (7, 'Пётр', 'Иванов', '770000000001', '1111', 1)")}) {
        if (!query.exec(sql))
            stop("store: " + sql.toStdString());
    }
    query.prepare(QStringLiteral("INSERT INTO kkt (uuid, name, type, data, legal_entity_id, created_at, updated_at, "
                                 "not_sent_count) VALUES ('reg-1', 'Касса', ?, ?, 1, 1, 1, 0)"));
    query.addBindValue(type);
    query.addBindValue(data);
    if (!query.exec())
        stop("store: the register");
}

// Two portions of borscht at 20 % VAT and one tea without VAT, 850.00 in
// all, signed by the cashier Иванов Пётр; `card` kopecks of it paid by
// card, the rest in cash.

inline QSharedPointer<Kkt::SellTask> borschtAndTeaSale(int card = 0)
{
    auto task = QSharedPointer<Kkt::SellTask>::create();
    task->operatorName = QStringLiteral("Иванов Пётр");
    task->operatorVatin = QStringLiteral("770000000001");
    task->taxation = QStringLiteral("osn");
    const struct
    {
        const char* name;
        int price;
        double quantity;
        const char* vat;
    } positions[] = {{"Борщ", 35000, 2, "vat20"}, {"Чай", 15000, 1, "none"}};
    int total = 0;
    for (const auto& position : positions) {
        auto* item = new Kkt::SellTaskItem;
        item->name = QString::fromUtf8(position.name);
        item->price = position.price;
        item->quantity = position.quantity;
        item->amount = int(position.price * position.quantity);
        item->vat = QString::fromUtf8(position.vat);
        total += item->amount;
        task->items.append(item);
    }
    task->payments = {{0, total - card}};
    if (card > 0)
        task->payments.append({1, card});
    return task;
}

} // namespace bench
