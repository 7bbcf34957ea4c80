#pragma once

#include "utils/jsonscanner.h"

#include <QJsonArray>
#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <functional>

class SqliteStatement;

// Writes whole tables received from outside (a peer's "initDB" answer, the
// tables of a cloud pull) into the local store.
//
// The rule for one table, shared by both roads (writeRows):
// - the columns are those of the local table (read from the store once per
//   table); a received key that is not one of them is dropped (one log line
//   per unknown key and table); a column the row lacks keeps the value of
//   the stored row with the same key (the table's unique key; a new row
//   takes the column's default): a row that names some fields changes only
//   those;
// - "order", "receipt", "receipt_item" and "receipt_item_recipe_change" are
//   merged on uuid: a received row replaces the stored one unless the stored
//   row has the later `updated_at` (equal times replace); every other table
//   replaces by its unique key;
// - every value is bound; table and column names come from this class's own
//   lists and from the local table's columns, never from the received text;
// - a row the store refuses (a NOT NULL column missing, a value the table
//   does not take) is skipped with a log line; the other rows are written.
//
// Peers may write only the tables of the snapshot map, and never "config"
// (nor `sync`, `http_sync`, `migrations`, which the map does not hold): a peer
// must not change this terminal's settings. The cloud pull is the only road
// that writes "config" rows.
//
// A plain class without state besides the map; the WebSocket request handler
// of the local sync owns one by value.
class TablesUpdater
{
public:
    TablesUpdater();

    // The tables a peer may ask for, requested name -> local table (each the
    // same name); a QMap, so it iterates in key order.
    QMap<QString, QString> tables() const;

    // Writes one table of a peer's snapshot in one write transaction on the
    // calling thread's connection. An empty array, a table outside the map (or
    // "config") and a table the local schema lacks write nothing (the last two
    // with a log line). Throws AppException when the transaction cannot be
    // begun or committed or the store fails otherwise than on one row; nothing
    // of the table is then written.
    void updateTable(const QString& table, const QJsonArray& rows);

    // Whether a peer may write the table.
    bool peerWritable(const QString& table) const;

    // The tables merged on uuid with the newer `updated_at` winning.
    static bool isNewerWinsTable(const QString& table);

    struct WriteResult
    {
        int written = 0; // rows the store took (a kept newer row counts as taken)
        int skipped = 0; // rows refused and skipped
        bool tableFound = false;
    };

    // The shared rule: writes the rows into `table` on `db`, inside the
    // transaction the caller holds open there. `tag` starts the log lines
    // ("[SYNC]", "[SYNCDB]"). Throws DBException when the store fails for a
    // reason that is not the row's own (the caller must roll back).
    static WriteResult writeRows(const QSqlDatabase& db, const QString& table, const QJsonArray& rows,
                                 const char* tag);

    // The same rule for a table whose rows arrive in several batches (a long
    // table read piece by piece): the columns are read and the statement is
    // prepared once, unknown keys and refused rows are logged as by one call
    // of writeRows over all the batches.
    class RowWriter
    {
    public:
        // Reads the table's columns; tableFound() is false (and write does
        // nothing) when the local store lacks the table. Throws DBException.
        RowWriter(const QSqlDatabase& db, const QString& table, const char* tag);
        ~RowWriter();
        RowWriter(const RowWriter&) = delete;
        RowWriter& operator=(const RowWriter&) = delete;

        bool tableFound() const { return m_result.tableFound; }
        // Writes one batch of rows. Throws DBException as writeRows does.
        void write(const QJsonArray& rows);
        // Writes one row straight from the checked JSON text that holds it
        // (its object's span; anything else is a row without values), bound
        // as write() binds the parsed row.
        void write(const JsonScanner& scanner, JsonScanner::Span row);
        // Logs the count of the rows refused beyond those logged one by one
        // and hands back the totals.
        WriteResult finish();

    private:
        // Puts the value of a column of the row on a statement's placeholder.
        using Binder = std::function<void(SqliteStatement& statement, int placeholder, int column)>;
        // Writes the row whose columns `named` names ('1' per named column;
        // `bind` gives their values); counts and logs a refusal.
        void writeRow(const QByteArray& named, const Binder& bind, const std::function<QString()>& keyOfRow);
        // Runs the statement; false, counted and logged, when the store
        // refused the row. Throws DBException when the store fails otherwise.
        bool run(SqliteStatement& statement, const std::function<QString()>& keyOfRow);

        struct State;
        State* m_state = nullptr;
        WriteResult m_result;
    };

    // The columns of a local table in their order; empty when it does not exist.
    static QStringList tableColumns(const QSqlDatabase& db, const QString& table);

private:
    QMap<QString, QString> m_tables;
};
