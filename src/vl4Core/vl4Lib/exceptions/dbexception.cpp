#include "exceptions/dbexception.h"

#include <QObject>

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
