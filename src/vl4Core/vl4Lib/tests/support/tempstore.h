#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

#include <utility>

// A local store in a fresh temporary folder, installed as the application's
// default connection and as the template of the per-thread connections.
class TempStore
{
public:
    TempStore();
    ~TempStore();
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;

    QString path() const;
    QString dir() const { return m_dir.path(); }
    QSqlDatabase db() const;

    // Runs a statement on the GUI thread's connection; fails the test on error.
    void exec(const QString& sql, const QVariantList& values = {}) const;
    // The first column of the first row of a query, or an invalid variant.
    QVariant scalar(const QString& sql, const QVariantList& values = {}) const;
    // The first column of every row of a query on `db`, as texts.
    static QStringList column(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
    // Inserts one row of the given columns (values bound); fails the test on error.
    // The statement that inserts one row of a table from column -> value,
    // with the values to bind.
    static std::pair<QString, QVariantList> insertStatement(const QString& table, const QVariantMap& row);
    void insertRow(const QString& table, const QVariantMap& row) const;

    // The store's write lock, taken from a connection of its own (BEGIN
    // IMMEDIATE) and held until the object goes or release() is called: a
    // write asked for meanwhile waits for it (within the busy timeout), so
    // that a test can act while that write surely has not ended.
    class WriteHold
    {
    public:
        explicit WriteHold(const TempStore& store);
        ~WriteHold();
        WriteHold(const WriteHold&) = delete;
        WriteHold& operator=(const WriteHold&) = delete;
        // Whether the lock is held.
        bool held() const { return m_held; }
        // Lets go of the lock (and of the connection); nothing was written.
        void release();

    private:
        QString m_name;
        bool m_held = false;
    };

private:
    QTemporaryDir m_dir;
};
