#pragma once

#include "appcore/iservice.h"
#include "services/db/migrations/cumulativemigration/cumulativemigration.h"
#include "services/db/migrations/imigration.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Owner of the local store "point.db".
//
// The constructor installs the application's default "QSQLITE" connection on
// the store (host name "velmora", the file "point.db" in the application's
// local data folder, which is created when missing), hands its settings to
// DbConnectionManager for the connections of other threads and opens it
// (WAL, busy timeout). An open failure is only logged there; it shows up as a
// failure of run().
//
// run() compacts the store (VACUUM, when it has free pages: a store without is
// compact already) and brings its schema up to date: a store without recorded
// migrations receives the whole current schema at once and every name of the
// migration list is recorded; any other store receives, in
// list order, each migration that its journal does not record. A stored name
// that two entries share (5 and 7, "MenuFavoriteMigration") counts by
// position: its first row in the journal stands for the first such entry,
// its second for the second. Each migration runs in its own write
// transaction (BEGIN IMMEDIATE, foreign key enforcement off around it as
// SQLite requires for table rebuilds) together with the row that records it,
// so a step is either applied and recorded or neither, also when the program
// is killed. Inside the transaction of the last migration of a run the
// layout of every table is brought to that of a new store (SchemaReconciler).
// After a run that applied anything, "PRAGMA integrity_check" is logged when
// it does not answer "ok".
//
// When a step fails, its transaction is rolled back: the store stays as it
// was before that step, with the steps before it applied and recorded (their
// down() would lose data that only the migrations' history held), and the
// next start tries the failed step again.
//
// Failure contract of run(): it never lets anything but an AppException out.
// On failure it logs one line "[DB] op=run status=error msg=... desc=..." at
// critical level, shows the failure notice (by default a modal box "Ошибка" /
// "Неудалось привести базу данных в актуальное состояние") and throws an
// AppException (a TextException with that text and the cause as description).
// The caller - program start - must catch it and end the program with a
// non-zero exit status; the store keeps the state it had before the failed
// step.
//
// All members are used on the main (GUI) thread only.
class DBService : public IService
{
    Q_OBJECT
public:
    // Shows the user that the store could not be brought up to date.
    using FailureNotice = std::function<void(const QString& title, const QString& text)>;

    explicit DBService(QObject* parent = nullptr);
    // Store at an explicit path with an explicit migration list (an empty list
    // means the standard one); for tools and tests.
    DBService(const QString& storePath, std::vector<std::unique_ptr<IMigration>> migrations,
              QObject* parent = nullptr);
    ~DBService() override;

    // The absolute path of the store file.
    QString storePath() const;
    // The default store path: the application's local data folder + "/point.db".
    static QString defaultStorePath();

    // Drops every table of the store (for the remove-database flow; the next
    // run() rebuilds the schema). Runs in one write transaction; false when
    // that transaction could not be started or committed.
    bool dropAllTables();

    // Replaces the process-wide failure notice; an empty function restores the
    // default modal box. The default box is skipped (the failure is only
    // logged) when there is no QApplication or the platform cannot show one
    // ("offscreen", "minimal"), so that nothing ever blocks unattended.
    static void setFailureNotice(FailureNotice notice);

    // Indexes the terminal keeps beside the schema so that the items of one
    // order, and the nomenclature of a menu position (every item added to an
    // order looks it up by id), are found without reading every row: name,
    // table, columns, and the name of an earlier index that this one took
    // the place of (dropped once this one is there). They are made at every
    // start when missing and are no part of a migration.
    struct LookupIndex {
        const char* name;
        const char* table;
        QList<const char*> columns;
        const char* replaces = nullptr;
    };
    static const QList<LookupIndex>& lookupIndexes();
    // Makes the missing lookup indexes on the connection; a failure is logged
    // (the lookups are only slower) and gives false.
    static bool ensureLookupIndexes(const QSqlDatabase& db);

public slots:
    void run() override;
    void stop() override;

private:
    void setUp(const QString& storePath);
    bool vacuum();
    bool readAppliedNames(QStringList* names, QString* error);
    void createSchema();
    void migrate(const QStringList& journal);
    void applyStep(int number, IMigration* migration, bool reconcile, bool checkForeignKeys);
    void checkIntegrity();

    bool begin(QString* error);
    bool commit(QString* error);
    void rollback();

    [[noreturn]] void fail(const QString& description);

    std::vector<std::unique_ptr<IMigration>> m_migrations;
    CumulativeMigration m_cumulative;
    QSqlDatabase m_db;
    QString m_storePath;
};
