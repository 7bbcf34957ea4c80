#include "repos/writetransaction.h"

#include "api/asyncsqlquery.h"
#include "exceptions/dbexception.h"
#include "utils/dbconnectionmanager.h"

#include <QSqlError>

namespace {

// Runs a statement of the transaction's own (BEGIN, COMMIT, ROLLBACK) on the
// statement of that text the thread keeps prepared for the connection, bound
// and stepped straight on SQLite: parsing it at every run costs more than a
// flow's short transaction spends in it.
bool run(const QSqlDatabase& db, const char* sql, QSqlError* error)
{
    try {
        AsyncSQLQuery::execReusedOn(db, QString::fromLatin1(sql), {});
        return true;
    } catch (const DBException& failure) {
        *error = failure.error();
        return false;
    }
}

} // namespace

WriteTransaction::WriteTransaction() : m_db(DbConnectionManager::instance()->database())
{
    begin();
}

WriteTransaction::WriteTransaction(const QSqlDatabase& db) : m_db(db)
{
    begin();
}

WriteTransaction::~WriteTransaction()
{
    rollback();
}

void WriteTransaction::begin()
{
    QSqlError error;
    if (!run(m_db, "BEGIN IMMEDIATE", &error))
        throw DBException(error);
    m_active = true;
}

void WriteTransaction::commit()
{
    if (!m_active)
        return;
    QSqlError error;
    if (run(m_db, "COMMIT", &error)) {
        m_active = false;
        return;
    }
    rollback();
    throw DBException(error);
}

void WriteTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    QSqlError ignored;
    run(m_db, "ROLLBACK", &ignored);
}
