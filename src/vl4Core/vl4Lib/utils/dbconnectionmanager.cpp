#include "utils/dbconnectionmanager.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QSqlQuery>
#include <QThread>

#include <atomic>

namespace {

std::atomic<bool> managerDestroyed{false};

} // namespace

DbConnectionManager* DbConnectionManager::instance()
{
    if (managerDestroyed.load())
        return nullptr;
    static DbConnectionManager manager;
    return &manager;
}

DbConnectionManager::~DbConnectionManager()
{
    managerDestroyed.store(true);
}

DbConnectionManager::Template DbConnectionManager::templateOf(const QSqlDatabase& db)
{
    return {db.hostName(), db.port(), db.databaseName(), db.userName(), db.password(), db.connectOptions()};
}

void DbConnectionManager::setDatabaseSettings(const QSqlDatabase& settings)
{
    QMutexLocker lock(&m_mutex);
    m_database = templateOf(settings);
}

void DbConnectionManager::setLogDatabaseSettings(const QSqlDatabase& settings)
{
    QMutexLocker lock(&m_mutex);
    m_logDatabase = templateOf(settings);
}

DbConnectionManager::Template DbConnectionManager::currentTemplate(const Template& which) const
{
    QMutexLocker lock(&m_mutex);
    return which;
}

QString DbConnectionManager::threadConnectionName(const QString& prefix)
{
    const auto number = quint64(reinterpret_cast<quintptr>(QThread::currentThread()));
    return prefix + QString::number(number);
}

bool DbConnectionManager::openConfigured(QSqlDatabase& db)
{
    if (!db.isOpen()) {
        QString options = db.connectOptions();
        if (!options.contains(QLatin1String("QSQLITE_BUSY_TIMEOUT"))) {
            if (!options.isEmpty())
                options += QLatin1Char(';');
            options += QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs);
            db.setConnectOptions(options);
        }
        if (!db.open())
            return false;
    }
    QSqlQuery pragma(db);
    for (const QString& statement : connectionPragmas())
        pragma.exec(statement);
    return true;
}

QStringList DbConnectionManager::connectionPragmas()
{
    // An in-memory or empty-named store cannot switch to WAL; that is harmless.
    return {QStringLiteral("PRAGMA busy_timeout = %1").arg(BusyTimeoutMs), QStringLiteral("PRAGMA journal_mode = WAL"),
            QStringLiteral("PRAGMA journal_size_limit = %1").arg(WalSizeLimitBytes)};
}

DbConnectionManager::ThreadConnection::~ThreadConnection()
{
    const QString name = db.connectionName();
    db = QSqlDatabase();
    // At the program's end the last threads may end after Qt's list of
    // connections is gone (the application object is gone before it): the
    // process then takes its files with it.
    if (!name.isEmpty() && QCoreApplication::instance())
        QSqlDatabase::removeDatabase(name);
}

QSqlDatabase DbConnectionManager::threadConnection(QThreadStorage<ThreadConnection*>& slot, const Template& settings,
                                                   const QString& prefix)
{
    if (slot.hasLocalData()) {
        QSqlDatabase& held = slot.localData()->db;
        if (held.databaseName() == settings.databaseName && held.hostName() == settings.hostName)
            return held;
        // The template changed since this connection was opened: reopen it on
        // the new settings under the same name.
        held.close();
        held.setHostName(settings.hostName);
        held.setDatabaseName(settings.databaseName);
        openConfigured(held);
        return held;
    }
    // A connection of this name left by an ended thread of the same address
    // (one that ended while the program was not running) goes first.
    const QString name = threadConnectionName(prefix);
    QSqlDatabase::removeDatabase(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setHostName(settings.hostName);
    db.setDatabaseName(settings.databaseName);
    if (!settings.databaseName.isEmpty())
        openConfigured(db);
    slot.setLocalData(new ThreadConnection(db));
    return db;
}

QSqlDatabase DbConnectionManager::database()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        if (db.isValid() && !db.isOpen())
            openConfigured(db);
        return db;
    }
    return threadConnection(m_databaseSlot, currentTemplate(m_database), QString());
}

QSqlDatabase DbConnectionManager::logDatabase()
{
    // A thread that asked before the log store was configured is reopened on
    // the real store once it is known, so its later lines are stored too.
    return threadConnection(m_logSlot, currentTemplate(m_logDatabase), QStringLiteral("log-"));
}

QNetworkAccessManager* sharedNetworkAccessManager()
{
    static QNetworkAccessManager* manager = [] {
        auto* created = new QNetworkAccessManager();
        // Lives for the whole process; released with the application object.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QObject::destroyed, [created] { delete created; });
        return created;
    }();
    return manager;
}
