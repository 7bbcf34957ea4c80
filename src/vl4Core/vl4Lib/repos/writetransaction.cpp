#include "repos/writetransaction.h"

#include "exceptions/dbexception.h"
#include "utils/dbconnectionmanager.h"
#include "utils/sqlitestatement.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Runs a statement of the transaction's own (BEGIN, COMMIT, ROLLBACK): straight
// on the SQLite connection, which costs a fraction of a statement through Qt's
// driver (a flow's transaction is mostly short), or through Qt for any other
// kind of connection.
bool run(const QSqlDatabase& db, const char* sql, QSqlError* error)
{
    if (SqliteStatement::handleOf(db))
        return SqliteStatement::execDirect(db, sql, error);
    QSqlQuery query(db);
    if (query.exec(QString::fromLatin1(sql)))
        return true;
    *error = query.lastError();
    return false;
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
