/*
 * Runs DBService on stores in a temporary folder and compares what it leaves there with the layout
 * listed in current_schema.txt. expected() parses that list once; rows() and the helpers over it
 * query Qt's default connection, which the service sets to its store, so a test starts the service
 * first and reads afterwards. StoreTest gathers the failure notices and removes the connection
 * after each test, while LogCapture holds the log lines. Rollback and resuming are checked with
 * FakeMigration steps, the other cases with the service's own list.
 */
#include "logcapture.h"

#include "exceptions/appexception.h"
#include "services/db/dbservice.h"
#include "services/syncdb/shared/fieldversions.h"
#include "services/db/migrations/migrationlist.h"
#include "utils/dbconnectionmanager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <ostream>

// Readable values in failure messages.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// ---------------------------------------------------------------------------
// The intended layout, read from current_schema.txt beside this file.

struct ExpectedSchema {
    QStringList tables;                   // in order of creation
    // A line reads col|table|name|type|notnull|default|pk, the form tableInfo() builds from the
    // store, so the two compare as plain text. After a split, f[2] is the column's name, f[3] its
    // type, f[4] is "1" for NOT NULL, f[5] the default and f[6] its place in the primary key, "0"
    // if it has none.
    QHash<QString, QStringList> columns;  // "col|..." lines per table
    // The column on which a second insert replaces the row already there; a table without such a
    // key has no entry and yields an empty string.
    QHash<QString, QString> replaceKey;   // table -> key column
    QSet<QString> autoincrement;
    // A list and not a set: order counts, and a name may stand in it twice.
    QStringList migrations;               // names recorded for a new store
};

QString dataFile()
{
    const QString root = qEnvironmentVariable("VL_TEST_SOURCE_DIR");
    // The environment variable wins over the folder compiled in, so a built test can read the list
    // from another source tree.
    if (!root.isEmpty())
        return root + QStringLiteral("/db/current_schema.txt");
    return QStringLiteral(VL_DB_TEST_DIR "/current_schema.txt");
}

// Parsed on the first call and kept for the whole run, so the returned reference stays valid. If
// the file cannot be opened, the failure is reported in the test that called first and the schema
// stays empty.
const ExpectedSchema& expected()
{
    static const ExpectedSchema schema = [] {
        ExpectedSchema s;
        QFile file(dataFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << dataFile().toStdString();
        for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList f = line.split(QLatin1Char('|'));
            if (f[0] == QLatin1String("col")) {
                // A table enters the list at its first "col" line, so the order of lines in the
                // file is the order of creation the tests demand.
                if (!s.tables.contains(f[1]))
                    s.tables << f[1];
                s.columns[f[1]] << line;
            } else if (f[0] == QLatin1String("replace")) {
                s.replaceKey[f[1]] = f[2];
            } else if (f[0] == QLatin1String("autoincrement")) {
                s.autoincrement << f[1];
            } else if (f[0] == QLatin1String("migration")) {
                s.migrations << f[1];
            }
        }
        return s;
    }();
    return schema;
}

// ---------------------------------------------------------------------------
// Reading the store through the default connection.

QSqlDatabase store()
{
    return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection));
}

// Runs one statement with the values bound in order and returns each row as text. A failed prepare
// or exec is reported as a test failure with the SQL, and the result is then empty, so a query on
// a missing table cannot pass unnoticed even where no rows are expected.
QList<QStringList> rows(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(store());
    EXPECT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString() << " in " << sql.toStdString();
    for (const QVariant& value : values)
        query.addBindValue(value);
    EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString() << " in " << sql.toStdString();
    QList<QStringList> result;
    while (query.next()) {
        QStringList row;
        // NULL gets a text of its own, since toString() would turn it into the same empty string
        // as an empty value.
        for (int i = 0; i < query.record().count(); ++i)
            row << (query.isNull(i) ? QStringLiteral("<null>") : query.value(i).toString());
        result << row;
    }
    return result;
}

// The first column of each row; enough for the many checks that select one value per row.
QStringList column(const QString& sql, const QVariantList& values = {})
{
    QStringList result;
    for (const QStringList& row : rows(sql, values))
        result << row.value(0);
    return result;
}

// Puts an SQL identifier in double quotes, so that a name which is also a keyword still works.
// Quotes inside the name are not doubled, so it must hold none.
QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Describes a table as the store reports it, in the "col|..." form of the expected list. A key
// column id of type INTEGER, NOT NULL and without a default, in table t, becomes
// "col|t|id|INTEGER|1||1". The cid is left out, as the order of the lines already shows the order
// of the columns.
QStringList tableInfo(const QString& table)
{
    QStringList lines;
    for (const QStringList& r : rows(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)))) {
        // cid, name, type, notnull, dflt_value, pk
        const QString dflt = r[4] == QLatin1String("<null>") ? QString() : r[4];
        lines << QStringList{QStringLiteral("col"), table, r[1], r[2], r[3], dflt, r[5]}.join(QLatin1Char('|'));
    }
    return lines;
}

// Everything that describes the store's schema and journal.
QList<QStringList> snapshot()
{
    // Both queries are sorted, so two snapshots of an unchanged store compare equal. The journal's
    // ids are included, which would reveal a step deleted and recorded anew under the same name.
    QList<QStringList> all = rows(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name"));
    all += rows(QStringLiteral("SELECT id, name FROM migrations ORDER BY id"));
    return all;
}

// A value that satisfies a column of the given declared type.
QVariant sample(const QString& type, int n)
{
    // Matches INTEGER, BIGINT and the like, much as SQLite itself assigns integer affinity. For n
    // = 2 such a column gets the number 2, another one the text "v2".
    if (type.contains(QLatin1String("INT"), Qt::CaseInsensitive))
        return n;
    return QStringLiteral("v%1").arg(n);
}

// Inserts one row that fills the key and every NOT NULL column without a
// default, with `marker` in the table's last column.
bool insertRow(const QString& table, const QString& key, int marker)
{
    QStringList names;
    QVariantList values;
    const QStringList cols = expected().columns.value(table);
    for (int i = 0; i < cols.size(); ++i) {
        const QStringList f = cols[i].split(QLatin1Char('|'));
        const bool last = i == cols.size() - 1;
        // NOT NULL with no default: leaving such a column out would make the insert fail. With an
        // empty key name the first condition below holds for every column, so just these and the
        // last one are filled.
        const bool required = f[4] == QLatin1String("1") && f[5].isEmpty();
        if (f[2] != key && !required && !last)
            continue;
        names << quoted(f[2]);
        // The marker goes to the last column unless that is the key itself; the rest get sample 1.
        // Two calls with markers 1 and 2 therefore collide on the key and differ in the last
        // column, which tells the caller which row survived.
        values << (last && f[2] != key ? sample(f[3], marker) : sample(f[3], 1));
    }
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery query(store());
    query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoted(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    for (const QVariant& value : values)
        query.addBindValue(value);
    const bool ok = query.exec();
    EXPECT_TRUE(ok) << table.toStdString() << ": " << query.lastError().text().toStdString();
    return ok;
}

// ---------------------------------------------------------------------------
// A migration of the test's own, recording its calls.

class FakeMigration : public IMigration
{
public:
    // The call list is borrowed, not owned: it must outlive the migration, which the service takes
    // over. Tests keep it as a local declared before the run.
    FakeMigration(QString name, QStringList up, QStringList down, QStringList* calls)
        : m_name(std::move(name)), m_up(std::move(up)), m_down(std::move(down)), m_calls(calls)
    {
    }
    QString name() const override { return m_name; }
    // Notes the call before running any SQL, so a step that fails still shows up in the list. It
    // stops at the first failing statement and leaves what the earlier ones did for the caller to
    // roll back.
    bool up(const QSqlDatabase& db) override
    {
        *m_calls << m_name + QStringLiteral(":up");
        QSqlQuery query(db);
        for (const QString& sql : m_up) {
            if (!query.exec(sql))
                return false;
        }
        return true;
    }
    // Results of the statements are ignored and success is reported, so a rollback test has to
    // look at the call list and at the tables to see whether this ran.
    bool down(const QSqlDatabase& db) override
    {
        *m_calls << m_name + QStringLiteral(":down");
        QSqlQuery query(db);
        for (const QString& sql : m_down)
            query.exec(sql);
        return true;
    }

private:
    QString m_name;
    QStringList m_up;
    QStringList m_down;
    QStringList* m_calls;
};

// Plain data for one FakeMigration. Migrations are moved into the service and end with it, so a
// test keeps Steps and builds new objects from them for each start.
struct Step {
    const char* name;
    QStringList up;
    QStringList down;
};

std::vector<std::unique_ptr<IMigration>> steps(const QList<Step>& list, QStringList* calls)
{
    std::vector<std::unique_ptr<IMigration>> result;
    for (const Step& step : list)
        result.push_back(std::make_unique<FakeMigration>(QString::fromLatin1(step.name), step.up, step.down, calls));
    return result;
}

// A global, because Qt's message handler is a plain function that cannot carry a test's state; the
// test using it clears it before installing the handler.
QStringList qtMessages;
void collectQtMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    qtMessages << text;
}

// Gives each test a temporary folder of its own and a list of the failure notices. Qt's default
// connection is shared by the whole process, so it has to be gone before the next test sets up its
// store.
class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The callback captures this fixture, so TearDown takes it back before the fixture is
        // destroyed.
        DBService::setFailureNotice([this](const QString& title, const QString& text) {
            notices << title + QLatin1Char('|') + text;
        });
    }

    void TearDown() override
    {
        DBService::setFailureNotice({});
        {
            // The false asks for the connection without opening it. The handle lives in a block of
            // its own because removeDatabase expects no QSqlDatabase for that name to be in use
            // any more.
            QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
            db.close();
        }
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }

    // In a folder that does not exist yet.
    QString path() const { return m_dir.filePath(QStringLiteral("data/local/point.db")); }

    // Runs a service on the store; the failure message, or empty on success.
    QString runService(const QString& storePath, std::vector<std::unique_ptr<IMigration>> migrations = {})
    {
        // The service lives for this call alone, as a program start would have it, yet its
        // connection stays usable for the checks that follow. An empty list of migrations makes it
        // use its own. Exceptions other than AppException are not caught and fail the test.
        DBService service(storePath, std::move(migrations));
        try {
            service.run();
        } catch (const AppException& e) {
            return e.message() + QStringLiteral(" / ") + e.description();
        }
        return {};
    }

    // Deleted with the fixture, after TearDown has closed the store inside it.
    QTemporaryDir m_dir;
    QStringList notices;
};

// Title and text joined by "|", the way SetUp's callback stores them.
const QString failureNotice = QStringLiteral("Ошибка|Неудалось привести базу данных в актуальное состояние");

} // namespace

TEST_F(StoreTest, ANewStoreReceivesTheWholeIntendedSchemaAndRecordsEveryMigration)
{
    const ExpectedSchema& schema = expected();
    // Guards the comparisons below: with an expected list that was empty or cut short, the loops
    // over its tables would check little or nothing and still pass.
    ASSERT_EQ(schema.tables.size(), 70);
    LogCapture log;
    ASSERT_EQ(runService(path()), QString());

    // The journal: every stored name of the list, "MenuFavoriteMigration" twice.
    EXPECT_EQ(MigrationList::storedNames(), schema.migrations);
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM migrations ORDER BY id")), schema.migrations);

    // Tables, in order of creation, column by column.
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                    "AND name NOT LIKE 'sqlite_%' ORDER BY rowid")),
              schema.tables);
    for (const QString& table : schema.tables)
        EXPECT_EQ(tableInfo(table), schema.columns.value(table)) << table.toStdString();

    // No view or trigger, and no index of its own but the lookup indexes;
    // besides those only the automatic indexes of the keys, one per key
    // column (a column that is both PRIMARY KEY and UNIQUE has one index; an
    // INTEGER PRIMARY KEY has none).
    QStringList lookups;
    for (const DBService::LookupIndex& index : DBService::lookupIndexes()) {
        lookups << QString::fromLatin1(index.name);
        QStringList columns;
        for (const char* name : index.columns)
            columns << QString::fromLatin1(name);
        // Sorted by seqno, since the order of columns decides which lookups an index can serve;
        // the same columns in another order must not pass.
        EXPECT_EQ(column(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {lookups.last()}),
                  columns);
    }
    // The local sync's own indexes and triggers (the field versions' notes)
    // are its tables' (FieldVersions).
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM sqlite_master WHERE type <> 'table' AND sql IS NOT NULL "
                                    "AND name NOT LIKE 'local\\_sync\\_%' ESCAPE '\\' ORDER BY rowid")),
              lookups);
    // Each tracked table is expected to have two of these triggers, so a table added to
    // trackedTables() raises the number by itself.
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
                                    "'local\\_sync\\_base\\_%' ESCAPE '\\'")).size(),
              2 * FieldVersions::trackedTables().size());
    for (const QString& table : schema.tables) {
        // A key of several columns (the local sync's tables) has one index
        // over them all: checked by its table's own tests.
        bool composite = false;
        // Field 6 counts from 1 within the primary key, so a value of 2 or more appears just where
        // the key spans several columns.
        for (const QString& line : schema.columns.value(table))
            composite = composite || line.split(QLatin1Char('|')).value(6).toInt() > 1;
        if (composite)
            continue;
        QSet<QString> expectedKeys;
        if (schema.replaceKey.contains(table))
            expectedKeys << schema.replaceKey.value(table);
        for (const QString& line : schema.columns.value(table)) {
            const QStringList f = line.split(QLatin1Char('|'));
            if (f[6] == QLatin1String("1") && f[3] != QLatin1String("INTEGER"))
                expectedKeys << f[2];
        }
        QSet<QString> keys;
        // Origin "c" marks an index made by CREATE INDEX; those of UNIQUE and PRIMARY KEY
        // constraints carry "u" and "pk" and are the ones collected here.
        for (const QStringList& index : rows(QStringLiteral("PRAGMA index_list(%1)").arg(quoted(table)))) {
            // seq, name, unique, origin, partial
            if (index[3] == QLatin1String("c"))
                continue; // a lookup index, checked above
            EXPECT_EQ(index[2], QStringLiteral("1")) << table.toStdString();
            const QStringList indexed = column(QStringLiteral("SELECT name FROM pragma_index_info(?)"), {index[1]});
            EXPECT_EQ(indexed.size(), 1) << table.toStdString();
            keys += QSet<QString>(indexed.begin(), indexed.end());
        }
        EXPECT_EQ(keys, expectedKeys) << table.toStdString();
    }

    // A second row with a known key replaces the first; AUTOINCREMENT only
    // where intended.
    for (const QString& table : schema.tables) {
        const QString key = schema.replaceKey.value(table);
        // One row goes into each table, even one without a replacing key, because the check of
        // sqlite_sequence further down depends on it.
        ASSERT_TRUE(insertRow(table, key, 1));
        if (key.isEmpty())
            continue;
        ASSERT_TRUE(insertRow(table, key, 2));
        const QStringList last = schema.columns.value(table).last().split(QLatin1Char('|'));
        // There is no WHERE, so a second row left behind would fail the check as well. For a last
        // column of type TEXT the inserts write "v1" and then "v2", and the one row expected is
        // "v2"; if that column is the key, both inserts wrote "v1".
        EXPECT_EQ(rows(QStringLiteral("SELECT %1 FROM %2").arg(quoted(last[2]), quoted(table))),
                  (QList<QStringList>{{sample(last[3], last[2] == key ? 1 : 2).toString()}}))
            << table.toStdString();
    }
    // SQLite enters a table here once a row has been inserted into it with AUTOINCREMENT, so this
    // has to follow the inserts above.
    const QStringList counters = column(QStringLiteral("SELECT name FROM sqlite_sequence"));
    EXPECT_EQ(QSet<QString>(counters.begin(), counters.end()), schema.autoincrement);

    EXPECT_TRUE(log.contains(QStringLiteral("[DB] op=migrate msg=CumulativeMigration:up end")));
    EXPECT_FALSE(log.contains(QStringLiteral("status=error")));
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(StoreTest, TheDefaultConnectionAndOtherThreadsUseTheStoreInTheLocalDataFolder)
{
    const QByteArray previous = qEnvironmentVariableIsSet("XDG_DATA_HOME") ? qgetenv("XDG_DATA_HOME") : QByteArray();
    // Set before the service is made, because the default store path is built from this folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("xdg"))));
    {
        // run() is not called: the constructor alone creates the folder and opens the default
        // connection.
        DBService service;
        const QString expectedPath = m_dir.filePath(QStringLiteral("xdg/Velmora/Velmora Kitchen Tests/point.db"));
        EXPECT_EQ(service.storePath(), expectedPath);
        EXPECT_TRUE(QFileInfo(expectedPath).absoluteDir().exists());
        const QSqlDatabase db = store();
        EXPECT_TRUE(db.isOpen());
        EXPECT_EQ(db.hostName(), QStringLiteral("velmora"));
        EXPECT_EQ(db.databaseName(), expectedPath);
        EXPECT_EQ(column(QStringLiteral("PRAGMA journal_mode")), QStringList{QStringLiteral("wal")});
        // A QSqlDatabase belongs to the thread that created it, so the worker asks the manager for
        // a connection of its own; result() waits for its answer before the paths are compared.
        const QString workerPath =
            QtConcurrent::run([] { return DbConnectionManager::instance()->database().databaseName(); }).result();
        EXPECT_EQ(workerPath, expectedPath);
    }
    // A null array means the variable was not set, and it is removed again instead of being left
    // empty. The checks above are EXPECTs, which carry on after a failure, so this point is still
    // reached.
    if (previous.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previous);
}

TEST_F(StoreTest, ASecondStartChangesNothing)
{
    ASSERT_EQ(runService(path()), QString());
    const QList<QStringList> before = snapshot();
    LogCapture log;
    ASSERT_EQ(runService(path()), QString());
    EXPECT_EQ(snapshot(), before);
    // Equal snapshots alone would not show a step that ran and happened to change nothing; the
    // missing start lines rule that out.
    EXPECT_FALSE(log.contains(QStringLiteral(":up start")));
}

// A store from before the item index of receipt and menu position has the
// index of receipt alone: a start makes the new one and drops the old one,
// and the items stay as they were.
TEST_F(StoreTest, AStoreWithTheEarlierItemIndexGetsTheIndexOfReceiptAndMenuPosition)
{
    ASSERT_EQ(runService(path()), QString());
    {
        QSqlQuery query(store());
        // Takes the store back to its earlier form by hand. The journal keeps all its entries, so
        // the change of indexes has to come from a start that finds no step pending.
        ASSERT_TRUE(query.exec(QStringLiteral("DROP INDEX idx_receipt_item_receipt_uuid_menu_id")));
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE INDEX idx_receipt_item_receipt_uuid ON receipt_item (receipt_uuid)")));
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO receipt_item (uuid, receipt_uuid, menu_id, created_at,"
                                              " updated_at) VALUES ('i-1', 'r-1', 5, 1, 1)")));
    }
    ASSERT_EQ(runService(path()), QString());
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'receipt_item'"
                                    " AND sql IS NOT NULL")),
              QStringList{QStringLiteral("idx_receipt_item_receipt_uuid_menu_id")});
    EXPECT_EQ(column(QStringLiteral("SELECT uuid || ' ' || receipt_uuid || ' ' || menu_id FROM receipt_item")),
              QStringList{QStringLiteral("i-1 r-1 5")});
}

TEST_F(StoreTest, AStartCompactsAStoreWithFreePagesAndDoesNotRewriteACompactOne)
{
    ASSERT_EQ(runService(path()), QString());
    const auto freePages = [] { return column(QStringLiteral("PRAGMA freelist_count")).value(0).toInt(); };
    ASSERT_EQ(freePages(), 0);

    // Another connection sees every commit of the start as a new data version.
    const QString observerName = QStringLiteral("compaction-observer");
    {
        QSqlDatabase observer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), observerName);
        observer.setDatabaseName(path());
        ASSERT_TRUE(observer.open());
        // data_version changes when some other connection commits, and its values can be compared
        // only within one connection. The observer is therefore separate from the store's and
        // stays open throughout.
        const auto dataVersion = [&observer] {
            QSqlQuery query(observer);
            EXPECT_TRUE(query.exec(QStringLiteral("PRAGMA data_version")) && query.next());
            return query.value(0).toLongLong();
        };
        const qint64 before = dataVersion();
        ASSERT_EQ(runService(path()), QString());
        EXPECT_EQ(dataVersion(), before) << "a compact store was written at start";

        // Rows written and dropped leave free pages; the next start returns them.
        QSqlQuery query(store());
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE filler (text TEXT)")));
        ASSERT_TRUE(query.prepare(QStringLiteral("INSERT INTO filler (text) VALUES (?)")));
        // 200 rows of 1000 characters make 200,000 bytes, far more than one page, so dropping the
        // table is certain to free some.
        for (int i = 0; i < 200; ++i) {
            query.addBindValue(QString(1000, QLatin1Char('x')));
            ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
        }
        ASSERT_TRUE(query.exec(QStringLiteral("DROP TABLE filler")));
        // Resets the statement, so that nothing is still active on this connection when the next
        // start compacts the store.
        query.finish();
        ASSERT_GT(freePages(), 0);
        // Read after the filler is dropped; otherwise the commits of the filler itself would count
        // as the change expected below.
        const qint64 dropped = dataVersion();
        ASSERT_EQ(runService(path()), QString());
        EXPECT_EQ(freePages(), 0);
        EXPECT_NE(dataVersion(), dropped) << "the store with free pages was not compacted";
        observer.close();
    }
    QSqlDatabase::removeDatabase(observerName);
}

TEST_F(StoreTest, AFailedMigrationIsRolledBackAndNotRecordedWhileTheStepsBeforeItStay)
{
    QStringList calls;
    // Makes a complete store whose journal holds just "A", the starting point for the list below.
    ASSERT_EQ(runService(path(), steps({{"A", {}, {}}}, &calls)), QString());
    ASSERT_EQ(column(QStringLiteral("SELECT name FROM migrations")), QStringList{QStringLiteral("A")});
    ASSERT_TRUE(calls.isEmpty()); // a new store takes the whole schema instead
    QSqlQuery(store()).exec(QStringLiteral("INSERT INTO config (key, value) VALUES ('kept', 'yes')"));

    // A is in the journal already and is skipped, B succeeds, C fails at its third statement, and
    // D must not be reached. C's down would drop config, so the row "kept" also shows whether it
    // ran.
    const QList<Step> list = {
        {"A", {}, {}},
        {"B", {QStringLiteral("CREATE TABLE b_step (x)")}, {QStringLiteral("DROP TABLE b_step")}},
        // Changes a table that exists, then fails; its down would drop that table.
        {"C",
         {QStringLiteral("CREATE TABLE c_step (x)"), QStringLiteral("ALTER TABLE config ADD COLUMN c_flag INTEGER"),
          QStringLiteral("INSERT INTO missing_table VALUES (1)")},
         {QStringLiteral("DROP TABLE config")}},
        {"D", {QStringLiteral("CREATE TABLE d_step (x)")}, {}},
    };
    LogCapture log;
    const QString failure = runService(path(), steps(list, &calls));
    // The number is the step's place in the whole list, counted from 1 and including the skipped
    // A: A is 1, B is 2, C is 3.
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Неудалось привести базу данных в актуальное состояние / migration 3 C")))
        << failure.toStdString();
    // No down runs: the failed step's transaction is rolled back, and the
    // step before it stays applied and recorded.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("B:up"), QStringLiteral("C:up")}));
    EXPECT_EQ(notices, QStringList{failureNotice});
    EXPECT_EQ(log.matching(QStringLiteral("[DB] op=run status=error msg=")).size(), 1);
    EXPECT_EQ(log.lines().last().level, 3);

    EXPECT_EQ(column(QStringLiteral("SELECT name FROM migrations ORDER BY id")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // The class [bcd] covers the tables of all three steps, so one query shows that b_step stayed,
    // c_step was rolled back and d_step was not made.
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM sqlite_master WHERE name GLOB '[bcd]_step'")),
              QStringList{QStringLiteral("b_step")});
    // ALTER TABLE is part of the transaction in SQLite, so the column added before the failing
    // insert is gone too.
    EXPECT_FALSE(store().record(QStringLiteral("config")).contains(QStringLiteral("c_flag")));
    EXPECT_EQ(column(QStringLiteral("SELECT value FROM config WHERE key = 'kept'")), QStringList{QStringLiteral("yes")});

    // Once the cause is gone the next start applies and records the rest.
    calls.clear();
    // The same list without C. A and B are found in the journal, so D is the one step called, and
    // it is recorded after B.
    ASSERT_EQ(runService(path(), steps({list[0], list[1], list[3]}, &calls)), QString());
    EXPECT_EQ(calls, QStringList{QStringLiteral("D:up")});
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM migrations ORDER BY id")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D")}));
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM sqlite_master WHERE name GLOB '[bcd]_step' ORDER BY name")),
              (QStringList{QStringLiteral("b_step"), QStringLiteral("d_step")}));
}

TEST_F(StoreTest, AFailedWholeSchemaLeavesTheStoreAsItWas)
{
    // A store with an empty journal and an older table with rows, where one
    // table cannot be created because its name is taken by an index.
    {
        // Constructing the service opens the store without migrating it, which lets the test lay
        // out the older tables itself. The block ends the service and the query before the real
        // start.
        DBService service(path(), {});
        QSqlQuery query(store());
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE migrations (id INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT NOT NULL)")));
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE menu (id INTEGER, name TEXT)")));
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO menu VALUES (1, 'soup')")));
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE INDEX kkt ON menu (name)")));
    }
    LogCapture log;
    qtMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectQtMessage);
    const QString failure = runService(path());
    // Put back before the checks, so that messages from their own queries do not end up in
    // qtMessages.
    qInstallMessageHandler(previous);

    EXPECT_FALSE(failure.isEmpty());
    EXPECT_EQ(notices, QStringList{failureNotice});
    // The failure on a device table goes to Qt's log, not to a "[DB]" error line.
    EXPECT_EQ(qtMessages.filter(QStringLiteral("virtual bool CumulativeMigration::up(const QSqlDatabase &) \"")).size(), 1)
        << qtMessages.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("[DB] op=migrate status=error")));
    // Tables created ahead of the one that failed must be gone as well, which shows that the whole
    // schema runs as one transaction.
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                    "ORDER BY name")),
              (QStringList{QStringLiteral("menu"), QStringLiteral("migrations")}));
    // SELECT * also pins the shape of the table: with a column added to menu, the row would have
    // more than these two values.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM menu")), (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("soup")}}));
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM migrations")), QStringList{QStringLiteral("0")});
}

TEST_F(StoreTest, AStoreThatCannotBeOpenedFailsWithALoggedAppException)
{
    struct Case {
        const char* what;
        // Puts the obstacle into the folder first and then returns the path. The cases use "a" and
        // "b", so one does not disturb the other.
        std::function<QString(const QTemporaryDir&)> prepare; // returns the store path
    };
    const QList<Case> cases = {
        {"the store is a folder",
         [](const QTemporaryDir& dir) {
             QDir(dir.path()).mkpath(QStringLiteral("a/point.db"));
             return dir.filePath(QStringLiteral("a/point.db"));
         }},
        {"its folder is a file",
         [](const QTemporaryDir& dir) {
             QFile file(dir.filePath(QStringLiteral("b")));
             // Opening for writing is enough to create the empty file "b", which then stands where
             // the store's folder would have to be.
             file.open(QIODevice::WriteOnly);
             return dir.filePath(QStringLiteral("b/point.db"));
         }},
    };
    for (const Case& c : cases) {
        // The fixture's list spans the whole loop, so it is emptied for each case to expect
        // exactly one notice.
        notices.clear();
        LogCapture log;
        const QString failure = runService(c.prepare(m_dir));
        EXPECT_FALSE(failure.isEmpty()) << c.what;
        EXPECT_EQ(notices, QStringList{failureNotice}) << c.what;
        const QStringList lines = log.matching(QStringLiteral("[DB] op=run status=error msg="));
        ASSERT_EQ(lines.size(), 1) << c.what;
        EXPECT_TRUE(lines[0].contains(QStringLiteral(" desc=\""))) << c.what;
    }
}

TEST_F(StoreTest, DroppingAllTablesLetsTheNextRunRebuildTheStore)
{
    DBService service(path(), {});
    ASSERT_NO_THROW(service.run());
    // A table outside the expected schema: dropAllTables leaves it alone, and the rebuild has to
    // get along with it.
    QSqlQuery(store()).exec(QStringLiteral("CREATE TABLE mqtt_sync (uuid TEXT NOT NULL)"));
    ASSERT_TRUE(service.dropAllTables());
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")),
              QStringList{QStringLiteral("mqtt_sync")});
    ASSERT_NO_THROW(service.run());
    // The drop took the journal too, so the second run starts from nothing and records the full
    // list again.
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM migrations ORDER BY id")), expected().migrations);
    // The schema's 70 tables and mqtt_sync, 71 in all.
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")),
              QStringList{QString::number(expected().tables.size() + 1)});
}

TEST_F(StoreTest, AStoreWhoseJournalLacksAStepTakesThatStepAgain)
{
    ASSERT_EQ(runService(path()), QString());
    // Removes the entry but not the table, so the step meets a table that exists and already holds
    // a row.
    QSqlQuery(store()).exec(QStringLiteral("DELETE FROM migrations WHERE name = 'FlowCommandsHashMigration'"));
    QSqlQuery(store()).exec(QStringLiteral("INSERT INTO flow_commands_hash (flow_name, command_name, entity_uuid, "
                                           "flow_args) VALUES ('f', 'c', 'e', '{}')"));
    LogCapture log;
    EXPECT_EQ(runService(path()), QString());
    EXPECT_TRUE(log.contains(QStringLiteral("[DB] op=migrate msg=FlowCommandsHashMigration:up start")));
    EXPECT_EQ(log.matching(QStringLiteral(":up start")).size(), 1);
    // One entry was deleted and one recorded again, which brings the journal back to 41; the row
    // read next shows that the step did not recreate its table.
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM migrations")), QStringList{QStringLiteral("41")});
    EXPECT_EQ(column(QStringLiteral("SELECT flow_name FROM flow_commands_hash")), QStringList{QStringLiteral("f")});
}

// A store made before the cloud requests kept their attempts gains the two
// columns; its queued rows stay, counted from no attempt.
TEST_F(StoreTest, AStoreWithoutTheRequestAttemptsGainsThem)
{
    ASSERT_EQ(runService(path()), QString());
    {
        QSqlQuery query(store());
        // Undoes the step by hand, columns and journal entry alike, so that the next start sees it
        // as not yet taken.
        ASSERT_TRUE(query.exec(QStringLiteral("ALTER TABLE http_sync DROP COLUMN answer")));
        ASSERT_TRUE(query.exec(QStringLiteral("ALTER TABLE http_sync DROP COLUMN attempts")));
        ASSERT_TRUE(query.exec(QStringLiteral("DELETE FROM migrations WHERE name = 'HttpSyncAttemptsMigration'")));
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO http_sync (uuid, entity_uuid, name, body, is_sync)"
                                              " VALUES ('h1', 'e1', 'warehouse_writeoff', '{}', 0)")));
    }
    ASSERT_EQ(runService(path()), QString());
    // The step taken again is recorded after the later ones.
    QStringList names = expected().migrations;
    // Sorted on both sides, as the repeated step has a new id at the end. Names that occur twice
    // stay twice, so the comparison still counts them.
    names.sort();
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM migrations ORDER BY name")), names);
    // Joining with NULL gives NULL in SQL, hence IFNULL around answer. "h1 0 -" means no attempts
    // so far and no answer stored.
    EXPECT_EQ(column(QStringLiteral("SELECT uuid || ' ' || attempts || ' ' || IFNULL(answer, '-') FROM http_sync")),
              QStringList{QStringLiteral("h1 0 -")});
}

// The fiscal task queue and the local sync's delivery marks have steps of
// their own in the journal. A store from before them, with the tables (made
// by the schema's reconciliation or on first use) or without, gains the
// steps, and rows already there stay.
TEST_F(StoreTest, TheTaskQueueAndTheDeliveryMarksHaveStepsOfTheirOwn)
{
    // One round keeps the tables with a row in each, the other drops them, so the steps must both
    // tolerate a table and create it. Each round has a folder of its own and starts from a new
    // store.
    for (const bool tablesThere : {true, false}) {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("point.db"));
        ASSERT_EQ(runService(file), QString());
        {
            QSqlQuery query(store());
            ASSERT_TRUE(query.exec(QStringLiteral("DELETE FROM migrations WHERE name IN "
                                                  "('KktTaskQueueMigration', 'LocalSyncDeliveryMigration')")));
            if (tablesThere) {
                ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO kkt_task_queue (uuid, kkt_uuid, task, created_at)"
                                                      " VALUES ('q1', 'k1', '{}', 1)")));
                ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO local_sync_delivery (receiver, last_id) VALUES ('kt-P', 7)")));
            } else {
                ASSERT_TRUE(query.exec(QStringLiteral("DROP TABLE kkt_task_queue")));
                ASSERT_TRUE(query.exec(QStringLiteral("DROP TABLE local_sync_delivery")));
            }
        }
        LogCapture log;
        ASSERT_EQ(runService(file), QString()) << tablesThere;
        // The whole list is compared, so no other step may start, and these two must run in this
        // order.
        EXPECT_EQ(log.matching(QStringLiteral(":up start")),
                  (QStringList{QStringLiteral("[DB] op=migrate msg=KktTaskQueueMigration:up start"),
                               QStringLiteral("[DB] op=migrate msg=LocalSyncDeliveryMigration:up start")}))
            << tablesThere;
        // The steps taken again are recorded after the later ones.
        QStringList names = expected().migrations;
        names.sort();
        EXPECT_EQ(column(QStringLiteral("SELECT name FROM migrations ORDER BY name")), names);
        // An empty result is still proof in the second round: rows() reports a failure if the
        // table does not exist, so the step must have created it.
        EXPECT_EQ(column(QStringLiteral("SELECT uuid FROM kkt_task_queue")),
                  tablesThere ? QStringList{QStringLiteral("q1")} : QStringList())
            << tablesThere;
        EXPECT_EQ(column(QStringLiteral("SELECT receiver || ':' || last_id FROM local_sync_delivery")),
                  tablesThere ? QStringList{QStringLiteral("kt-P:7")} : QStringList())
            << tablesThere;
    }
}
