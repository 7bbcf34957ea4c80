#pragma once

#include "entities/sync.h"
#include "models/syncmodel.h"
#include "repos/entityrepo.h"
#include "repos/writetransaction.h"
#include "utils/onobjectthread.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <functional>
#include <memory>

// Writes the row of a configured device (a fiscal register, a printer) and
// its outbox row in one write transaction on a thread of the global pool, so
// that neither is ever stored without the other: a failure of either rolls
// both back and leaves its exception in the future. The writes run one after
// the other in the order they were asked for: each carries the whole row as
// it was when asked, so a later one (a removal) must never be overwritten by
// an earlier one (a change of the register's data) that was slower. The caller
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
        auto promise = std::make_shared<QPromise<QList<Sync>>>();
        QFuture<QList<Sync>> future = promise->future();
        promise->start();
        enqueue([promise, outbox, record, mode] {
            try {
                WriteTransaction transaction;
                if (mode == Mode::Insert)
                    EntityRepo::insertRowsOn(transaction.database(), EntityRepo::rowsOf(QList<T>{record}));
                else
                    EntityRepo::update(record).waitForFinished();
                QList<Sync> rows;
                if (outbox)
                    rows = outbox->insertInTransaction(transaction.database(), record);
                transaction.commit();
                promise->addResult(rows);
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }
    // write(), then on the list's (GUI) thread, only when both rows were
    // written and the list is still there, the caller's list step, then the
    // announcement of the outbox row.
    template <class T>
    static QFuture<void> store(QObject* list, SyncModel* outbox, const T& record, Mode mode,
                               std::function<void()> listStep)
    {
        const QPointer<QObject> guard(list);
        return write(outbox, record, mode).then(vl::guiContext(), [guard, outbox, listStep = std::move(listStep)](const QList<Sync>& rows) {
            if (listStep && guard)
                listStep();
            if (outbox)
                outbox->announce(rows);
        });
    }

private:
    // Runs the jobs one at a time, in the order given, on the global pool.
    static void enqueue(std::function<void()> job);
};
