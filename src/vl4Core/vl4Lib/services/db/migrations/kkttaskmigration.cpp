#include "services/db/migrations/kkttaskmigration.h"

#include "services/db/migrations/migrationscript.h"
#include "services/db/migrations/storeschema.h"
#include "services/db/migrations/tablerebuild.h"

namespace {

const QString table = QStringLiteral("kkt_task");

// The layout this step gives the table (its new columns at the end).
const QString reshaped = QStringLiteral(
    "(uuid TEXT PRIMARY KEY,kkt_name TEXT NOT NULL,name TEXT NOT NULL,body TEXT NOT NULL,answer TEXT DEFAULT '{}',"
    "error_code INTEGER,error_message TEXT,is_completed NUMERIC NOT NULL,kkt_uuid TEXT NOT NULL,completed_at INTEGER,"
    "created_by INTEGER,created_at INTEGER NOT NULL,updated_at INTEGER,UNIQUE (\"uuid\" ASC) ON CONFLICT REPLACE)");

// The layout of the first schema.
const QString first = QStringLiteral(
    "(uuid TEXT PRIMARY KEY,timestamp INTEGER NOT NULL,kkt_name TEXT NOT NULL,kkt_fiskalnumber TEXT NOT NULL,"
    "name TEXT NOT NULL,body TEXT NOT NULL,answer TEXT DEFAULT '{}',error_code INTEGER,error_message TEXT,"
    "is_completed NUMERIC NOT NULL,UNIQUE (\"uuid\" ASC) ON CONFLICT REPLACE)");

// The register of a task stored before: the one whose serial, registration or
// fiscal storage number is the task's register number, else the one of the
// task's register name, else none (an empty text). Registers still in use
// come first.
const QString registerOfTask = QStringLiteral(
    "COALESCE("
    "(SELECT k.uuid FROM kkt AS k WHERE \"kkt_task\".kkt_fiskalnumber <> '' AND \"kkt_task\".kkt_fiskalnumber "
    "IN (k.serial_number, k.registration_number, k.fn_number) ORDER BY k.deleted_at IS NOT NULL, k.rowid LIMIT 1),"
    "(SELECT k.uuid FROM kkt AS k WHERE k.name = \"kkt_task\".kkt_name ORDER BY k.deleted_at IS NOT NULL, k.rowid "
    "LIMIT 1),"
    "'')");

// The creation time of a task stored before: its time stamp, in seconds
// (a stamp in milliseconds is scaled down).
const QString createdOfTask = QStringLiteral(
    "CASE WHEN \"kkt_task\".timestamp > 100000000000 THEN \"kkt_task\".timestamp / 1000 ELSE \"kkt_task\".timestamp "
    "END");

} // namespace

QString KktTaskMigration::name() const
{
    return QStringLiteral("KktTaskMigration");
}

bool KktTaskMigration::up(const QSqlDatabase& db)
{
    // Adding the two NOT NULL columns with ALTER TABLE is refused on a table
    // with rows, and the store could then never start again; the table is
    // rebuilt instead, its tasks carried over. The step also completes what
    // an earlier version left half done.
    MigrationScript script(db, VL_MIGRATION_SITE, name());
    const QStringList present = StoreSchema::columns(db, table);
    TableRebuild::Options options;
    const bool hasRegisterNumber = present.contains(QStringLiteral("kkt_fiskalnumber"), Qt::CaseInsensitive);
    options.fill.insert(QStringLiteral("kkt_uuid"),
                        hasRegisterNumber && StoreSchema::hasTable(db, QStringLiteral("kkt")) ? registerOfTask
                                                                                               : QStringLiteral("''"));
    options.fill.insert(QStringLiteral("created_at"),
                        present.contains(QStringLiteral("timestamp"), Qt::CaseInsensitive) ? createdOfTask
                                                                                           : QStringLiteral("0"));
    TableRebuild::rebuild(script, table, reshaped, options);
    return script.finish();
}

bool KktTaskMigration::down(const QSqlDatabase& db)
{
    // Back to the first layout, the tasks kept: the time stamp from the
    // creation time, the register number from the register when it is known.
    MigrationScript script(db, VL_MIGRATION_SITE, name(), MigrationScript::ErrorLine::None);
    if (StoreSchema::hasColumn(db, table, QStringLiteral("kkt_uuid"))) {
        TableRebuild::Options options;
        options.fill.insert(QStringLiteral("timestamp"), QStringLiteral("COALESCE(\"kkt_task\".created_at, 0)"));
        options.fill.insert(QStringLiteral("kkt_fiskalnumber"),
                            QStringLiteral("COALESCE((SELECT k.serial_number FROM kkt AS k WHERE k.uuid = "
                                           "\"kkt_task\".kkt_uuid LIMIT 1), '')"));
        TableRebuild::rebuild(script, table, first, options);
    }
    script.finishAlways();
    return true;
}
