#pragma once

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;

// One statement run straight on the SQLite connection that a QSqlDatabase of
// the QSQLITE driver holds (the same connection, so inside whatever
// transaction is open there), again and again with new values: binding a
// value through QSqlQuery, and reading a row back through it, costs more than
// SQLite's whole work on a short statement.
//
// The statement is either its own (prepared here, finalized when this object
// goes: the long writes of a received table or a long list of records), or
// borrowed from a prepared QSqlQuery (the statements a thread keeps prepared,
// see AsyncSQLQuery): Qt's driver finalizes that one with its query, and
// when the connection closes, so no kept statement ever holds a connection
// open. A borrowed statement is reset when this object goes.
//
// Values bind as Qt's driver binds them: an invalid or null value, a null
// text, byte array, date, time or uuid as NULL; whole numbers and booleans as
// integers; doubles as reals; byte arrays as blobs; dates and times as ISO
// texts; everything else as its text. Rows read back as Qt's driver gives
// them: an integer as a qlonglong, a real as a double, a text as a QString, a
// blob as a QByteArray, NULL as a null QString; a column named as the driver
// names it (double quotes removed). Failures carry the driver's texts, error
// types and SQLite's result code as the native error code.
//
// Belongs to the thread of the connection.
class SqliteStatement
{
public:
    // The SQLite connection an open QSQLITE database holds, or null.
    static sqlite3* handleOf(const QSqlDatabase& db);
    // The statement a prepared QSqlQuery of the QSQLITE driver holds, or null
    // (another driver, nothing prepared, or finalized with its connection).
    static sqlite3_stmt* handleOf(const QSqlQuery& query);

    // Throws DBException when the connection is not an open SQLite one or the
    // statement does not prepare.
    SqliteStatement(const QSqlDatabase& db, const QString& sql);
    // Borrows the statement of a prepared QSqlQuery (handleOf(query) must not
    // be null); the query must stay prepared while this object is used.
    explicit SqliteStatement(const QSqlQuery& prepared);
    ~SqliteStatement();

    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // The number of placeholders.
    int parameterCount() const;
    // The rows the last run changed (an UPDATE's matched rows).
    int changes() const;
    // Binds the value of placeholder `index` (from 0) for the next run.
    void bind(int index, const QVariant& value);
    // The same for values already at hand as SQLite's own types (no QVariant
    // between): a whole number, a real, NULL, and UTF-8 text that is NOT
    // copied - its bytes must stay where they are until exec() has run.
    void bindInt64(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindNull(int index);
    void bindUtf8InPlace(int index, QByteArrayView text);
    // Runs the statement with the values bound, then clears them. False on a
    // failure, which lastError() then describes; the statement stays usable.
    bool exec();
    QSqlError lastError() const { return m_error; }

    // Reading a run's rows, with the values bound: steps to the next row;
    // false after the last one. Throws DBException on a failure (the run is
    // then over). reset() ends the run (a borrowed statement's ends when this
    // object goes), so that no open read holds a snapshot of the store.
    bool next();
    void reset();
    // The columns of the row next() stands on; a column out of range reads
    // as an invalid value that counts as NULL (as in QSqlQuery).
    int columnCount() const;
    QString columnName(int column) const;
    QVariant value(int column) const;
    bool isNull(int column) const;

    // The same row without a QVariant between, for readers that convert each
    // column to a type of their own: the name as SQLite keeps it (UTF-8,
    // quotes not removed; null when SQLite has none), the storage class of
    // the value (Null out of range), and the value read as one class
    // (value() gives the same for a column of that class).
    enum class Type { Integer, Float, Text, Blob, Null };
    const char* rawColumnName(int column) const;
    // The SQLite statement itself (the same for every run of a kept statement).
    const sqlite3_stmt* handle() const { return m_statement; }
    Type columnType(int column) const;
    qint64 int64At(int column) const;
    double doubleAt(int column) const;
    QString textAt(int column) const;

private:
    void fail(const QString& driverText, int code, QSqlError::ErrorType type);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    bool m_owned = true;
    QSqlError m_error;
};
