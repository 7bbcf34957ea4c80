#include "exceptions/dbexception.h"

#include <QObject>

#include <sqlite3.h>

#include <algorithm>
#include <iterator>

namespace {

// The primary code of an SQLite error (of an extended one too); -1 when the
// error carries none.
int primaryCode(const QSqlError& error)
{
    bool known = false;
    const int code = error.nativeErrorCode().toInt(&known);
    return known ? code & 0xff : -1;
}

} // namespace

QString DBException::message() const
{
    switch (m_error.type()) {
    case QSqlError::ConnectionError: return QObject::tr("Ошибка подключения к базе данных");
    case QSqlError::StatementError: return QObject::tr("Синтаксическая ошибка SQL");
    case QSqlError::TransactionError: return QObject::tr("Ошибка транзакции");
    case QSqlError::UnknownError: return QObject::tr("Ошибка подключения к базе данных");
    case QSqlError::NoError: break;
    }
    return QObject::tr("Неизвестная ошибка базы данных");
}

QString DBException::description() const
{
    return m_error.text();
}

bool DBException::isRowRefusal(const QSqlError& error)
{
    constexpr int codes[] = {SQLITE_ERROR, SQLITE_TOOBIG, SQLITE_CONSTRAINT, SQLITE_MISMATCH, SQLITE_RANGE};
    return std::find(std::begin(codes), std::end(codes), primaryCode(error)) != std::end(codes);
}

bool DBException::isStoreRefusal(const QSqlError& error)
{
    constexpr int codes[] = {SQLITE_BUSY,  SQLITE_LOCKED, SQLITE_NOMEM,   SQLITE_READONLY,
                             SQLITE_IOERR, SQLITE_FULL,   SQLITE_CANTOPEN};
    return std::find(std::begin(codes), std::end(codes), primaryCode(error)) != std::end(codes);
}
