#pragma once

#include "devices/shared/continuation.h"
#include "entities/sync.h"
#include "exceptions/dbexception.h"
#include "models/syncmodel.h"
#include "repos/entityrepo.h"
#include "repos/writetransaction.h"
#include "utils/onobjectthread.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <functional>
#include <memory>
#include <optional>

// Writes the row of a configured device (a fiscal register, a printer) and
// its outbox row in one write transaction on a thread of the global pool, so
// that neither is ever stored without the other: a failure of either rolls
// both back and leaves its exception in the future. The writes run one after
// the other in the order they were asked for: a write of a whole row carries
// it as it was when asked, so a later one (a removal) must never be
// overwritten by an earlier one (a change of the register's data) that was
// slower; writeOver() changes the row as stored by the time it runs. The caller
// announces the returned outbox rows (SyncModel::announce) once it has taken
// the change into its list.
class DeviceRowWriter
{
public:
    enum class Mode {
        Insert, // INSERT (a row with the same uuid is replaced)
        Update, // UPDATE of every column of the row with the record's uuid
    };

    template <class T>
    static QFuture<QList<Sync>> write(SyncModel* outbox, const T& record, Mode mode)
    {
        return writeMade<T>(outbox, mode, [record](const QSqlDatabase&) { return std::optional<T>(record); });
    }
    // write() in Mode::Update of the stored row of the record's uuid as
    // `over(stored, record)` leaves it: the stored row is read in the same
    // transaction, so that nothing written to it meanwhile (a change synced
    // from elsewhere) is undone by the record's older image of it. Nothing is
    // written, nor any outbox row, when there is no stored row or `over`
    // returns false.
    template <class T>
    static QFuture<QList<Sync>> writeOver(SyncModel* outbox, const T& record,
                                          std::function<bool(T& stored, const T& record)> over)
    {
        return writeMade<T>(outbox, Mode::Update, [record, over](const QSqlDatabase& db) -> std::optional<T> {
            QSqlQuery query(db);
            if (!query.prepare(QStringLiteral("SELECT * FROM `%1` WHERE uuid = ?").arg(record.tableName())))
                throw DBException(query.lastError());
            query.addBindValue(record.uuid);
            if (!query.exec())
                throw DBException(query.lastError());
            if (!query.next())
                return std::nullopt;
            T stored;
            stored.fromQuery(query);
            query.finish();
            if (!over(stored, record))
                return std::nullopt;
            return stored;
        });
    }
    // write(), then on the list's (GUI) thread, only when both rows were
    // written and the list is still there, the caller's list step, then the
    // announcement of the outbox row.
    template <class T>
    static QFuture<void> store(QObject* list, SyncModel* outbox, const T& record, Mode mode,
                               std::function<void()> listStep)
    {
        return announced(write(outbox, record, mode), list, outbox, std::move(listStep));
    }

    // writeOver(), then on the GUI thread the announcement of the outbox row,
    // as store() does.
    template <class T>
    static QFuture<void> storeOver(SyncModel* outbox, const T& record,
                                   std::function<bool(T& stored, const T& record)> over)
    {
        return announced(writeOver(outbox, record, std::move(over)), nullptr, outbox, {});
    }

private:
    // The write of the record `make` gives inside the transaction (none:
    // nothing is written), with its outbox row.
    template <class T, class Make>
    static QFuture<QList<Sync>> writeMade(SyncModel* outbox, Mode mode, Make make)
    {
        auto promise = std::make_shared<QPromise<QList<Sync>>>();
        QFuture<QList<Sync>> future = promise->future();
        promise->start();
        enqueue([promise, outbox, mode, make = std::move(make)] {
            try {
                WriteTransaction transaction;
                QList<Sync> rows;
                if (const std::optional<T> record = make(transaction.database())) {
                    if (mode == Mode::Insert)
                        EntityRepo::insertRowsOn(transaction.database(), EntityRepo::rowsOf(QList<T>{*record}));
                    else
                        EntityRepo::update(*record).waitForFinished();
                    if (outbox)
                        rows = outbox->insertInTransaction(transaction.database(), *record);
                }
                transaction.commit();
                promise->addResult(rows);
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    // Once the rows are written, on the GUI thread: the list step (while the
    // list is there), then the announcement of the outbox rows.
    static QFuture<void> announced(QFuture<QList<Sync>> written, QObject* list, SyncModel* outbox,
                                   std::function<void()> listStep)
    {
        const QPointer<QObject> guard(list);
        return vl::then(
            written, vl::guiContext(), [guard, outbox, listStep = std::move(listStep)](const QList<Sync>& rows) {
                if (listStep && guard)
                    listStep();
                if (outbox)
                    outbox->announce(rows);
            });
    }

    // Runs the jobs one at a time, in the order given, on the global pool.
    static void enqueue(std::function<void()> job);
};
