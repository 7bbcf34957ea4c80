#pragma once

#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QThreadStorage>

class QNetworkAccessManager;

// Gives every thread its own SQLite connection to the local store and to the
// log store. The GUI thread uses the application's default connection for the
// local store; any other thread gets a connection named by the number of its
// QThread object, and every thread a "log-<number>" connection for the log
// store. Every connection runs in WAL mode with a busy timeout of 5000 ms.
class DbConnectionManager
{
public:
    static constexpr int BusyTimeoutMs = 5000;
    // What the write-ahead log keeps of its file once a checkpoint has
    // taken it all in: a long run of writes (a burst of fiscal tasks, a
    // full sync) otherwise leaves the file at its largest for good.
    static constexpr int WalSizeLimitBytes = 4 * 1024 * 1024;

    // The process-wide instance; null once it has been destroyed at exit.
    static DbConnectionManager* instance();

    void setDatabaseSettings(const QSqlDatabase& settings);
    void setLogDatabaseSettings(const QSqlDatabase& settings);

    // The local-store connection of the calling thread.
    QSqlDatabase database();
    // The log-store connection of the calling thread.
    QSqlDatabase logDatabase();

    // Opens a connection (when it is not open) and applies the pragmas every
    // connection of ours runs with. Returns whether the connection is usable.
    static bool openConfigured(QSqlDatabase& db);
    // Those pragmas, in the order they are run: whatever else opens the
    // store as the terminal does (the benchmarks' floors) runs the same.
    static QStringList connectionPragmas();

    // The connection name of the calling thread ("log-" prefixed for the log store).
    static QString threadConnectionName(const QString& prefix = QString());

    ~DbConnectionManager();

private:
    struct Template {
        QString hostName;
        int port = 0;
        QString databaseName;
        QString userName;
        QString password;
        QString connectOptions;
    };

    // A thread's own connection: closed and taken off Qt's list of
    // connections when the thread ends (a pool thread that expired would
    // otherwise leave its connection, and its open files, for good).
    class ThreadConnection
    {
    public:
        explicit ThreadConnection(const QSqlDatabase& db) : db(db) {}
        ~ThreadConnection();
        ThreadConnection(const ThreadConnection&) = delete;
        ThreadConnection& operator=(const ThreadConnection&) = delete;
        QSqlDatabase db;
    };

    DbConnectionManager() = default;
    static Template templateOf(const QSqlDatabase& db);
    Template currentTemplate(const Template& which) const;
    QSqlDatabase threadConnection(QThreadStorage<ThreadConnection*>& slot, const Template& settings,
                                  const QString& prefix);

    mutable QMutex m_mutex; // guards the two templates
    Template m_database;
    Template m_logDatabase;
    QThreadStorage<ThreadConnection*> m_databaseSlot;
    QThreadStorage<ThreadConnection*> m_logSlot;
};

// The one process-wide network access manager of the cloud API client.
QNetworkAccessManager* sharedNetworkAccessManager();
