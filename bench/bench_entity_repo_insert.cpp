// entity-repo-insert: EntityRepo writing 100,000 receipt items as one list,
// beside the floor of the same rows written straight through SQLite's C
// interface (one prepared single-row statement, one transaction). Both write
// to a fresh store file of the same schema with the same pragmas. The runs go
// in pairs, one of each side (which goes first alternates), and the ratio is
// the median of the pairs' own ratios: a busy spell of the machine slows both
// sides of a pair alike. Rows: VL_BENCH_SIZE_ENTITY_REPO_INSERT (benchsize.h).
//
#include "benchfixture.h"

#include "entities/receiptitem.h"
#include "repos/entityrepo.h"
#include "services/db/dbservice.h"
#include "services/db/migrations/cumulativemigration/cumulativemigration.h"
#include "utils/dbconnectionmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr const char* Name = "entity-repo-insert";
constexpr int DefaultRows = 100000;
constexpr int Pairs = 5;
constexpr double Goal = 2.0;

using bench::fail;

QList<ReceiptItem> makeItems(int rows)
{
    QList<ReceiptItem> items;
    items.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        ReceiptItem item;
        item.uuid = QStringLiteral("3f2a9c1e-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        item.receipt_uuid = QStringLiteral("7b1d4e2a-0000-4000-8000-%1").arg(i / 10, 12, 10, QLatin1Char('0'));
        item.menu_id = 100 + i % 250;
        item.nomenclature_uuid = QStringLiteral("nomenclature-%1").arg(i % 250);
        item.menu_price = 25000;
        item.price = 25000;
        item.quantity = 1 + i % 3;
        item.total = item.price * int(item.quantity);
        item.created_by = 7;
        item.in_work = i % 2;
        item.recipe_id = i % 4 ? 0 : 12;
        item.status = ReceiptItemStatus::PENDING_STATUS;
        item.comment = i % 5 ? QString() : QStringLiteral("no onions, O'Brien's way");
        item.created_at = 1700000000 + i;
        item.updated_at = 1700000000 + i;
        items << item;
    }
    return items;
}

// A fresh store file with the whole schema, in WAL mode.
QString makeStore(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("schema"));
        db.setDatabaseName(path);
        if (!DbConnectionManager::openConfigured(db))
            fail(db.lastError().text());
        QSqlQuery(db).exec(QStringLiteral("BEGIN"));
        if (!CumulativeMigration().up(db) || !DBService::ensureLookupIndexes(db))
            fail(QStringLiteral("schema"));
        QSqlQuery(db).exec(QStringLiteral("COMMIT"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("schema"));
    return path;
}

double entityRepoRun(const QTemporaryDir& dir, int run, const QList<ReceiptItem>& items)
{
    QSqlDatabase settings = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("settings"));
    settings.setHostName(QStringLiteral("velmora"));
    settings.setDatabaseName(makeStore(dir, QStringLiteral("repo-%1.db").arg(run)));
    DbConnectionManager::instance()->setDatabaseSettings(settings);
    settings = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("settings"));

    // As the cloud sync stores a received list: off the GUI thread, on a
    // thread of its own (so with a connection of its own to this run's store).
    double ms = 0;
    QThread* thread = QThread::create([&items, &ms] {
        QSqlDatabase db = DbConnectionManager::instance()->database(); // opened before timing
        if (!db.isOpen())
            fail(QStringLiteral("store not open: %1").arg(db.lastError().text()));
        QElapsedTimer timer;
        timer.start();
        EntityRepo::insert(items).waitForFinished();
        ms = timer.nsecsElapsed() / 1e6;
    });
    thread->start();
    thread->wait();
    delete thread;
    return ms;
}

double floorRun(const bench::Sqlite& sqlite, const QTemporaryDir& dir, int run, const QStringList& columns,
                const QList<QVariantList>& rows)
{
    sqlite3* db = sqlite.openStore(makeStore(dir, QStringLiteral("floor-%1.db").arg(run)));

    QStringList quoted;
    for (const QString& column : columns)
        quoted << QLatin1Char('`') + column + QLatin1Char('`');
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    const QByteArray sql = QStringLiteral("INSERT INTO `receipt_item` (%1) VALUES (%2)")
                               .arg(quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                               .toUtf8();

    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* statement = nullptr;
    if (sqlite.exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite.prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
        fail(QString::fromUtf8(sqlite.errmsg(db)));
    for (const QVariantList& row : rows) {
        for (int i = 0; i < row.size(); ++i)
            sqlite.bind(statement, i + 1, row.at(i));
        if (sqlite.step(statement) != SQLITE_DONE)
            fail(QString::fromUtf8(sqlite.errmsg(db)));
        sqlite.reset(statement);
    }
    sqlite.finalize(statement);
    if (sqlite.exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QString::fromUtf8(sqlite.errmsg(db)));
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite.close(db);
    return ms;
}

qint64 countRows(const QString& path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
    db.setDatabaseName(path);
    db.open();
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT COUNT(*) FROM receipt_item"));
    const qint64 rows = query.next() ? query.value(0).toLongLong() : -1;
    query.finish();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("count"));
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    logMessageHook.store(&bench::quietLog); // the log lines would only blur the figures
    QTemporaryDir dir;
    if (!dir.isValid())
        fail(QStringLiteral("no temporary folder"));
    const bench::Sqlite sqlite;

    const int rowCount = bench::benchSize(Name, DefaultRows);
    const QList<ReceiptItem> items = makeItems(rowCount);
    const QStringList columns = items.first().columns();
    QList<QVariantList> rows;
    rows.reserve(items.size());
    for (const ReceiptItem& item : items)
        rows << item.sqlValues();

    std::vector<double> repo;
    std::vector<double> floor;
    for (int run = 0; run < Pairs; ++run) {
        double repoMs = 0;
        double floorMs = 0;
        if (run % 2 == 0) {
            repoMs = entityRepoRun(dir, run, items);
            floorMs = floorRun(sqlite, dir, run, columns, rows);
        } else {
            floorMs = floorRun(sqlite, dir, run, columns, rows);
            repoMs = entityRepoRun(dir, run, items);
        }
        std::printf("pair %d: EntityRepo %.1f ms, sqlite3 %.1f ms\n", run + 1, repoMs, floorMs);
        repo.push_back(repoMs);
        floor.push_back(floorMs);
        // Each pair's two stores go once counted: at ten times the size the
        // temporary folder holds one pair at a time.
        for (const QString& side : {QStringLiteral("repo"), QStringLiteral("floor")}) {
            const QString path = dir.filePath(QStringLiteral("%1-%2.db").arg(side).arg(run));
            if (countRows(path) != rowCount)
                fail(QStringLiteral("the %1 store does not hold every row").arg(side));
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(path + QLatin1String(suffix));
        }
    }

    std::printf("%s: %d rows\n", Name, rowCount);
    bench::pairedReport(bench::benchLabel(Name, rowCount).c_str(), repo, floor, "ms", Goal);
    return 0;
}
