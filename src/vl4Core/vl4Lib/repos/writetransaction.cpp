#include "repos/writetransaction.h"

#include "exceptions/dbexception.h"
#include "utils/dbconnectionmanager.h"

#include <QSqlError>
#include <QSqlQuery>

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
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        throw DBException(query.lastError());
    m_active = true;
}

void WriteTransaction::commit()
{
    if (!m_active)
        return;
    QSqlQuery query(m_db);
    if (query.exec(QStringLiteral("COMMIT"))) {
        m_active = false;
        return;
    }
    const QSqlError error = query.lastError();
    rollback();
    throw DBException(error);
}

void WriteTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    QSqlQuery query(m_db);
    query.exec(QStringLiteral("ROLLBACK"));
}
