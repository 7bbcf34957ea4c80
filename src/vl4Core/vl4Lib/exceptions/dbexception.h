#pragma once

#include "exceptions/appexception.h"

#include <QSqlError>

// A failed database operation, with the driver's error.
class DBException : public AppException
{
public:
    explicit DBException(const QSqlError& error) : m_error(error) {}
    VL_EXCEPTION_PROTOCOL(DBException)

    QString message() const override;
    QString description() const override;
    const QSqlError& error() const { return m_error; }

private:
    QSqlError m_error;
};
