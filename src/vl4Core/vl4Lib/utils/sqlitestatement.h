#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// One statement prepared straight on the SQLite connection that a
// QSqlDatabase of the QSQLITE driver holds (the same connection, so inside
// whatever transaction is open there), run again and again with new values.
// It is meant for the long writes (a received table, a long list of records):
// binding a value through QSqlQuery costs more than SQLite's whole work on it.
//
// Values bind as Qt's driver binds them: an invalid or null value, a null
// text, byte array, date, time or uuid as NULL; whole numbers and booleans as
// integers; doubles as reals; byte arrays as blobs; dates and times as ISO
// texts; everything else as its text. Failures carry the driver's texts and
// SQLite's result code as the native error code.
//
// Belongs to the thread of the connection; finalized when destroyed.
class SqliteStatement
{
public:
    // The SQLite connection an open QSQLITE database holds, or null.
    static sqlite3* handleOf(const QSqlDatabase& db);
    // Runs statements without values or rows (a transaction's BEGIN, COMMIT,
    // ROLLBACK) straight on the SQLite connection; false with `error` set on a
    // failure. The database must be an open SQLite one.
    static bool execDirect(const QSqlDatabase& db, const char* sql, QSqlError* error);

    // Throws DBException when the connection is not an open SQLite one or the
    // statement does not prepare.
    SqliteStatement(const QSqlDatabase& db, const QString& sql);
    ~SqliteStatement();

    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // The number of placeholders.
    int parameterCount() const;
    // Binds the value of placeholder `index` (from 0) for the next run.
    void bind(int index, const QVariant& value);
    // Runs the statement with the values bound, then clears them. False on a
    // failure, which lastError() then describes; the statement stays usable.
    bool exec();
    QSqlError lastError() const { return m_error; }

private:
    void fail(const QString& driverText, int code);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    QSqlError m_error;
};
