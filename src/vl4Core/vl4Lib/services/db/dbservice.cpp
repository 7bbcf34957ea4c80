/*
 * Opens the SQLite store and brings its schema up to date at start. Construction only configures
 * and opens the connection; run() then compacts the file, reads the journal table "migrations",
 * and either creates the whole schema or applies the missing steps, and finally ensures the lookup
 * indexes. Schema work goes through begin(), commit() and rollback(), so a change and its journal
 * rows are stored together or not at all. A failure there reaches fail(), which throws and so ends
 * run() before its later steps.
 */
#include "services/db/dbservice.h"

#include "exceptions/textexception.h"
#include "services/db/migrations/migrationlist.h"
#include "services/db/schemareconciler.h"
#include "utils/dbconnectionmanager.h"
#include "utils/logmessage.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

namespace {

DBService::FailureNotice& failureNotice()
{
    // One notice for the whole process, created on first use, so it can be set before a service
    // exists. An empty function means the message box is used.
    static DBService::FailureNotice notice;
    return notice;
}

void showFailureBox(const QString& title, const QString& text)
{
    // A message box needs a QApplication, and on the offscreen and minimal platforms nobody could
    // close it, so the modal call would block forever.
    const auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const QString platform = app ? QGuiApplication::platformName() : QString();
    if (!app || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QMessageBox::critical(nullptr, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

} // namespace

DBService::DBService(QObject* parent)
    : IService(parent), m_migrations(MigrationList::create())
{
    setUp(defaultStorePath());
}

DBService::DBService(const QString& storePath, std::vector<std::unique_ptr<IMigration>> migrations, QObject* parent)
    : IService(parent), m_migrations(std::move(migrations))
{
    // An empty list means the standard migrations, not a store without any.
    if (m_migrations.empty())
        m_migrations = MigrationList::create();
    setUp(QFileInfo(storePath).absoluteFilePath());
}

DBService::~DBService() = default;

QString DBService::defaultStorePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/point.db");
}

QString DBService::storePath() const
{
    return m_storePath;
}

void DBService::setFailureNotice(FailureNotice notice)
{
    failureNotice() = std::move(notice);
}

void DBService::setUp(const QString& storePath)
{
    // This is the default connection, so a QSqlQuery made without a database uses it too. Adding
    // it again under the same name replaces the earlier connection.
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(QSqlDatabase::defaultConnection));
    m_db.setHostName(QStringLiteral("velmora"));
    const QString folder = QFileInfo(storePath).absolutePath();
    if (!QDir().mkpath(folder))
        VL_LOG_WARNING("[DB] op=open status=error msg=", QStringLiteral("cannot create folder"), " path=", folder);
    m_storePath = storePath;
    m_db.setDatabaseName(m_storePath);
    DbConnectionManager::instance()->setDatabaseSettings(m_db);
    // A failed open is only logged, so the constructor does not throw for it. run() tries once
    // more, and if the store is still closed, reading the journal fails and ends the start there.
    if (!DbConnectionManager::openConfigured(m_db))
        VL_LOG_WARNING("[DB] op=open status=error db-error=", m_db.lastError().text(), " path=", m_storePath);
}

void DBService::run()
{
    if (!m_db.isOpen())
        DbConnectionManager::openConfigured(m_db);
    // Runs before any transaction is begun, because SQLite refuses VACUUM inside one.
    vacuum();
    QStringList applied;
    QString error;
    if (!readAppliedNames(&applied, &error))
        fail(QStringLiteral("cannot read the applied migrations: ") + error);
    // No names means a new store, whether the journal table is absent or has no rows; otherwise
    // only the steps it lacks are run.
    if (applied.isEmpty())
        createSchema();
    else
        migrate(applied);
    // Comes last because the indexed tables must exist first; the result is ignored since the
    // start can go on without the indexes.
    ensureLookupIndexes(m_db);
}

const QList<DBService::LookupIndex>& DBService::lookupIndexes()
{
    // The items of an order are read by receipt, and an item added to an
    // order looks for the items of its menu position among them: with the
    // menu position in the index those are found without reading the rows
    // of the order's other items.
    static const QList<LookupIndex> indexes{
        {"idx_receipt_order_uuid", "receipt", {"order_uuid"}},
        {"idx_receipt_item_receipt_uuid_menu_id", "receipt_item", {"receipt_uuid", "menu_id"},
         "idx_receipt_item_receipt_uuid"},
        {"idx_nomenclature_id", "nomenclature", {"id"}},
    };
    return indexes;
}

bool DBService::ensureLookupIndexes(const QSqlDatabase& db)
{
    bool made = true;
    auto run = [&](const LookupIndex& index, const QString& sql) {
        QSqlQuery query(db);
        // Not a failure of the start: only the lookups are slower.
        if (query.exec(sql))
            return true;
        VL_LOG_WARNING("[DB] op=index status=error index=", QLatin1String(index.name),
                       " db-error=", query.lastError().text());
        made = false;
        return false;
    };
    for (const LookupIndex& index : lookupIndexes()) {
        QStringList columns;
        for (const char* column : index.columns)
            columns << QStringLiteral("`%1`").arg(QLatin1String(column));
        // IF NOT EXISTS makes this cheap at later starts. The second entry gives an index on
        // (`receipt_uuid`, `menu_id`); receipt_uuid leads it, so it also serves searches by
        // receipt alone and can take over from the older index.
        const bool there = run(index, QStringLiteral("CREATE INDEX IF NOT EXISTS `%1` ON `%2` (%3)")
                                          .arg(QLatin1String(index.name), QLatin1String(index.table),
                                               columns.join(QStringLiteral(", "))));
        // The earlier index goes only once this one stands in for it.
        if (there && index.replaces)
            run(index, QStringLiteral("DROP INDEX IF EXISTS `%1`").arg(QLatin1String(index.replaces)));
    }
    return made;
}

void DBService::stop()
{
}

bool DBService::vacuum()
{
    QSqlQuery query(m_db);
    // A store without free pages is compact already: VACUUM would only
    // rewrite the whole file, and sync it to the disk, at every start.
    if (query.exec(QStringLiteral("PRAGMA freelist_count")) && query.next() && query.value(0).toLongLong() == 0)
        return true;
    query.finish();
    if (query.exec(QStringLiteral("VACUUM")))
        return true;
    // Not a failure of the start: the store is only not compacted.
    VL_LOG_WARNING("[DB] op=vacuum status=error db-error=", query.lastError().text());
    return false;
}

bool DBService::readAppliedNames(QStringList* names, QString* error)
{
    {
        // The inner block destroys this query before the second one runs. Its error text is kept
        // for the case where the journal table exists but could not be read.
        QSqlQuery query(m_db);
        if (query.exec(QStringLiteral("SELECT name FROM migrations ORDER BY id"))) {
            while (query.next())
                names->append(query.value(0).toString());
            return true;
        }
        *error = query.lastError().text();
    }
    // A missing journal means a new store; any other failure (a busy or
    // damaged store) must not be taken for one, or an old store would be
    // recorded as current without its migrations.
    QSqlQuery check(m_db);
    if (!check.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'migrations'"))
        || !check.next()) {
        if (!check.lastError().text().trimmed().isEmpty())
            *error = check.lastError().text();
        return false;
    }
    // A count of 0 is success with no names, which run() treats as a new store. A count of 1 means
    // the table is there, so the earlier read error stands and false is returned.
    return check.value(0).toInt() == 0;
}

void DBService::createSchema()
{
    QString error;
    if (!begin(&error))
        fail(QStringLiteral("cannot start a write transaction: ") + error);
    // On a new store this must also create the journal table, since the insert below writes to it
    // in the same transaction.
    if (!m_cumulative.up(m_db)) {
        // Rolling back leaves every table that was there before untouched
        // (the cumulative down would drop them with their rows).
        rollback();
        fail(QStringLiteral("CumulativeMigration failed"));
    }
    QStringList placeholders;
    // One "(?)" for each migration: three of them give "VALUES (?), (?), (?)", filled in list
    // order. All are recorded without being run, so the next start finds none missing; the
    // cumulative schema must therefore already contain their effects.
    for (std::size_t i = 0; i < m_migrations.size(); ++i)
        placeholders << QStringLiteral("(?)");
    QSqlQuery record(m_db);
    bool recorded = true;
    if (!placeholders.isEmpty()) {
        recorded = record.prepare(QStringLiteral("INSERT INTO migrations (name) VALUES ") + placeholders.join(QStringLiteral(", ")));
        for (const auto& migration : m_migrations)
            record.addBindValue(migration->name());
        recorded = recorded && record.exec();
    }
    if (!recorded) {
        error = record.lastError().text();
        rollback();
        fail(QStringLiteral("cannot record the migrations: ") + error);
    }
    if (!commit(&error)) {
        rollback();
        fail(QStringLiteral("cannot commit the schema: ") + error);
    }
}

namespace {

// Reads a pragma that answers one number.
int pragmaValue(const QSqlDatabase& db, const QString& pragma)
{
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("PRAGMA ") + pragma) && query.next())
        return query.value(0).toInt();
    return 0;
}

// Turns foreign key enforcement off while it lives and back on afterwards
// when it was on (the pragma has no effect inside a transaction).
class ForeignKeysOff
{
public:
    explicit ForeignKeysOff(const QSqlDatabase& db) : m_db(db), m_wasOn(pragmaValue(db, QStringLiteral("foreign_keys")) != 0)
    {
        if (m_wasOn)
            QSqlQuery(m_db).exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    }
    ~ForeignKeysOff()
    {
        // Runs also when a step throws, so enforcement comes back on after a failed migration too.
        if (m_wasOn)
            QSqlQuery(m_db).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    }
    ForeignKeysOff(const ForeignKeysOff&) = delete;
    ForeignKeysOff& operator=(const ForeignKeysOff&) = delete;
    bool wasOn() const { return m_wasOn; }

private:
    QSqlDatabase m_db;
    bool m_wasOn;
};

} // namespace

void DBService::migrate(const QStringList& journal)
{
    // Which entries the journal records: the n-th row of a name stands for
    // the n-th entry of that name.
    QHash<QString, int> recorded;
    // Names may repeat, so they are counted. With entries A, B, B and journal A, B, the second B
    // is seen twice but recorded once, so only index 2 is missing and it runs as step 3.
    for (const QString& name : journal)
        ++recorded[name];
    QList<int> missing;
    QHash<QString, int> seen;
    for (int i = 0; i < int(m_migrations.size()); ++i) {
        const QString name = m_migrations[std::size_t(i)]->name();
        if (++seen[name] > recorded.value(name))
            missing << i;
    }
    if (missing.isEmpty())
        return;

    // Must be set before the first applyStep(), which begins a transaction. With enforcement on,
    // dropping a referenced table would first delete its rows and could cascade into others.
    const ForeignKeysOff foreignKeys(m_db);
    // Each step commits on its own, so a failure keeps the earlier ones and the next start resumes
    // at the failed one. Only the last missing step reconciles the schema, once all the others are
    // in place.
    for (const int i : missing)
        applyStep(i + 1, m_migrations[std::size_t(i)].get(), i == missing.last(), foreignKeys.wasOn());
    checkIntegrity();
}

void DBService::applyStep(int number, IMigration* migration, bool reconcile, bool checkForeignKeys)
{
    const QString name = migration->name();
    const QString step = QStringLiteral("migration %1 %2").arg(number).arg(name);
    QString error;
    if (!begin(&error))
        fail(step + QStringLiteral(": cannot start a write transaction: ") + error);
    if (!migration->up(m_db)) {
        // The transaction undoes exactly what the failed step did.
        rollback();
        fail(step + QStringLiteral(" failed"));
    }
    // Done before the commit, so the reconciled schema is covered by the key check below and
    // undone with the step if that finds a problem.
    if (reconcile)
        SchemaReconciler::reconcile(m_db);
    if (checkForeignKeys) {
        QSqlQuery check(m_db);
        if (check.exec(QStringLiteral("PRAGMA foreign_key_check")) && check.next()) {
            check.finish();
            rollback();
            fail(step + QStringLiteral(": a row refers to a row that does not exist"));
        }
    }
    QSqlQuery record(m_db);
    record.prepare(QStringLiteral("INSERT INTO migrations (name) VALUES (?)"));
    record.addBindValue(name);
    if (!record.exec()) {
        // The text is copied out first, because finish() and the rollback come before it is used.
        error = record.lastError().text();
        record.finish();
        rollback();
        fail(step + QStringLiteral(": cannot record the migration: ") + error);
    }
    record.finish();
    if (!commit(&error)) {
        rollback();
        fail(step + QStringLiteral(": cannot commit: ") + error);
    }
}

void DBService::checkIntegrity()
{
    QSqlQuery query(m_db);
    QStringList problems;
    if (query.exec(QStringLiteral("PRAGMA integrity_check"))) {
        while (query.next())
            problems << query.value(0).toString();
    } else {
        problems << query.lastError().text();
    }
    // A sound store answers with the single row "ok"; any other list, including the error of a
    // failed query, is logged. The steps are already committed by now, so nothing is undone and
    // the start continues.
    if (problems != QStringList{QStringLiteral("ok")})
        VL_LOG_CRITICAL("[DB] op=integrity status=error msg=", problems.join(QLatin1Char('\n')));
}

bool DBService::dropAllTables()
{
    QString error;
    // Unlike the start, this reports failure by returning false, with no notice and no exception.
    // If the transaction never began there is nothing to roll back.
    if (!begin(&error)) {
        VL_LOG_CRITICAL("[DB] op=drop status=error db-error=", error);
        return false;
    }
    m_cumulative.down(m_db);
    if (!commit(&error)) {
        rollback();
        VL_LOG_CRITICAL("[DB] op=drop status=error db-error=", error);
        return false;
    }
    return true;
}

bool DBService::begin(QString* error)
{
    QSqlQuery query(m_db);
    // IMMEDIATE takes the write lock at once, so a store being written by another connection fails
    // here rather than midway through a schema change.
    if (query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return true;
    *error = query.lastError().text();
    return false;
}

bool DBService::commit(QString* error)
{
    QSqlQuery query(m_db);
    // A busy store can make COMMIT fail and leave the transaction open, so callers roll back after
    // a false result.
    if (query.exec(QStringLiteral("COMMIT")))
        return true;
    *error = query.lastError().text();
    return false;
}

void DBService::rollback()
{
    QSqlQuery query(m_db);
    query.exec(QStringLiteral("ROLLBACK"));
}

void DBService::fail(const QString& description)
{
    const QString title = QObject::tr("Ошибка");
    const QString text = QObject::tr("Неудалось привести базу данных в актуальное состояние");
    const TextException failure(text, description);
    VL_LOG_CRITICAL("[DB] op=run status=error msg=", failure.message(), " desc=", failure.description());
    // The user is told before the throw, so the notice or the box has to return first. The
    // description with the technical cause goes to the log and the exception, not to the user.
    if (const FailureNotice& notice = failureNotice())
        notice(title, text);
    else
        showFailureBox(title, text);
    // fail() never returns normally; callers rely on this and have no return after it, so a
    // replacement that came back would let them carry on after a rollback.
    throw failure;
}
