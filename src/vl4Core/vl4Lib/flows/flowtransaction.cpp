/*
 * Carries a flow's writes to a single outcome: commit() makes them permanent and then lets the
 * rest of the program know, while rollback() drops them with everything waiting to be announced.
 * m_finished closes the object after either, so the destructor can call rollback()
 * unconditionally.
 */
#include "flows/flowtransaction.h"

#include "exceptions/dbexception.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"

#include <QMetaObject>
#include <QSqlError>
#include <QSqlQuery>

#include <utility>

FlowTransaction::FlowTransaction(AppEnv* env) : m_env(env)
{
    // Needs m_transaction to be constructed already, because database() takes the connection from
    // it.
    m_reads.emplace(database());
}

FlowTransaction::~FlowTransaction()
{
    rollback();
}

void FlowTransaction::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(database());
    if (!query.prepare(sql))
        throw DBException(query.lastError());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DBException(query.lastError());
    query.finish();
}

void FlowTransaction::commit()
{
    if (m_finished)
        return;
    // Once committed, other connections may write: nothing read is kept past it.
    m_reads.reset();
    // Told while the store is still this transaction's: a change of the same
    // second that another terminal sends meets them once it can read the rows.
    m_env->syncModel.committing(m_outbox);
    // If this throws, m_finished is still false, so the destructor rolls back, and nothing below
    // has been announced.
    m_transaction.commit();
    m_finished = true;
    if (!m_outbox.isEmpty())
        m_env->syncModel.announce(m_outbox);
    // The list is emptied before the first action runs. Actions must not throw: the rows are
    // already permanent, and the table signal below would be skipped.
    const QList<std::function<void()>> actions = std::exchange(m_afterCommit, {});
    for (const std::function<void()>& action : actions)
        action();
    if (!m_tables.isEmpty())
        queueTablesChanged(m_env, m_tables);
}

void FlowTransaction::setCurrentOrderAfterCommit(const Order& order)
{
    AppEnv* env = m_env;
    if (env)
        afterCommit([env, order] { env->currentOrder.setValue(order); });
}

void FlowTransaction::rollback()
{
    if (m_finished)
        return;
    m_finished = true;
    m_reads.reset();
    m_transaction.rollback();
    m_outbox.clear();
    m_afterCommit.clear();
}

void FlowTransaction::queueTablesChanged(AppEnv* env, const QSet<QString>& tables)
{
    if (!env || tables.isEmpty())
        return;
    // With env as context object, Qt drops the queued call if env is destroyed first.
    QMetaObject::invokeMethod(
        env, [env, tables] { emit env->tablesChanged(tables); }, Qt::QueuedConnection);
}

void FlowTransaction::outboxFailed(const AppException& error)
{
    QString description = error.message();
    if (!error.description().isEmpty())
        description += QStringLiteral(": ") + error.description();
    throw TextException(FlowTexts::tr(FlowTexts::OutboxFailed), description);
}
