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

    // What kind of failure an SQLite error is, by its primary code:
    // - the statement refused because of the row itself (a constraint, a type
    //   or size the table does not take): the transaction is intact and the
    //   other rows can go on;
    // - the store unable to take writes then (full, an I/O error, busy or
    //   locked, read-only, out of memory, not to be opened): the same write
    //   may pass once it can.
    // Neither for any other failure, or a driver's error without a code.
    static bool isRowRefusal(const QSqlError& error);
    static bool isStoreRefusal(const QSqlError& error);

private:
    QSqlError m_error;
};
