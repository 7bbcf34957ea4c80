#pragma once

#include "appcore/appenv.h"
#include "entities/order.h"
#include "entities/sync.h"
#include "exceptions/appexception.h"
#include "repos/entityrepo.h"
#include "repos/readmemo.h"
#include "repos/writetransaction.h"

#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>


// The one write transaction of a flow body. It opens with BEGIN IMMEDIATE on
// the calling (pool) thread's own connection, so every reader and write the
// body runs on that thread belongs to it, and it writes each record together
// with its outbox row: a record never changes without its outbox row, and a
// failed outbox row fails the write (the body then rolls back).
//
// While it is open, the readers the body runs on its thread remember what
// they read (ReadMemo): the same statement with the same values, read again
// before the body writes anything, costs no second read.
//
// commit() tells the outbox rows to the link to the other terminals
// (SyncModel::committing) while the store is still the transaction's, makes
// the writes permanent, then counts and announces the outbox rows and queues
// AppEnv::tablesChanged with the tables the body named, to be emitted on the
// thread of AppEnv. An object that goes away uncommitted rolls
// back and signals nothing.
//
// Belongs to the thread that made it.
class FlowTransaction
{
public:
    // Throws DBException when the transaction cannot begin.
    explicit FlowTransaction(AppEnv* env);
    ~FlowTransaction();

    FlowTransaction(const FlowTransaction&) = delete;
    FlowTransaction& operator=(const FlowTransaction&) = delete;

    QSqlDatabase database() const { return m_transaction.database(); }
    bool isActive() const { return m_transaction.isActive(); }

    // Writes the records (an upsert by uuid: EntityRepo::writeChangesOn) and
    // one outbox row per record carrying its changed fields. An empty list
    // writes nothing. Throws DBException when the rows fail, TextException
    // when the outbox rows fail.
    template <class T>
    void save(const QList<T>& records);
    template <class T>
    void save(const T& record)
    {
        save(QList<T>{record});
    }

    // Runs one statement of the body (values bound); throws DBException.
    void exec(const QString& sql, const QVariantList& values = {});

    // Tables to announce after the commit.
    void signalTables(const QSet<QString>& tables) { m_tables.unite(tables); }
    // A change of the environment that must follow the stored rows (the
    // current order, for one): run right after a successful commit, in the
    // order given; never after a rollback.
    void afterCommit(std::function<void()> action) { m_afterCommit.append(std::move(action)); }
    // Makes the order the environment's current order once committed.
    void setCurrentOrderAfterCommit(const Order& order);
    // The outbox rows written so far.
    const QList<Sync>& outboxRows() const { return m_outbox; }

    // Tells the outbox rows (SyncModel::committing; a COMMIT the store then
    // refuses leaves them told: another terminal's change of that second is
    // settled by value in those fields), commits; then announces the outbox
    // rows, runs the after-commit actions and queues the table signal (once).
    // Does nothing after a rollback. Throws DBException when COMMIT fails
    // (everything is then rolled back).
    void commit();
    // Undoes every write; nothing is announced or signalled.
    void rollback();

    // Queues AppEnv::tablesChanged with the tables on the thread of `env`.
    static void queueTablesChanged(AppEnv* env, const QSet<QString>& tables);

private:
    // Rethrows a failed outbox write as the flow's failure.
    [[noreturn]] static void outboxFailed(const AppException& error);

    AppEnv* m_env;
    WriteTransaction m_transaction;
    std::optional<ReadMemo> m_reads;
    QList<Sync> m_outbox;
    QSet<QString> m_tables;
    QList<std::function<void()>> m_afterCommit;
    bool m_finished = false;
};

template <class T>
void FlowTransaction::save(const QList<T>& records)
{
    if (records.isEmpty())
        return;
    // A change of a row leaves the columns it did not touch as they are
    // stored (the other terminals hold them so), where its outbox row
    // carries only what it marked.
    if constexpr (requires { records.first().untouchedColumns(); })
        EntityRepo::writeChangesOn(database(), records);
    else
        EntityRepo::insertRowsOn(database(), EntityRepo::rowsOf(records));
    try {
        m_outbox += m_env->syncModel.insertInTransaction(database(), records);
    } catch (const AppException& error) {
        outboxFailed(error);
    }
}
