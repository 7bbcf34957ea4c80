// log-store-write: 100,000 log lines through the log store (LogWriter::write
// until flush() reports every line committed: queueing, masking, the batched
// inserts on a pool thread), beside the floor of the same rows inserted
// straight through SQLite's C interface with one prepared
// statement. Both write a fresh logs.db of the same schema and pragmas; each
// side runs five times (three at the larger sizes) and its median counts. Lines:
// VL_BENCH_SIZE_LOG_STORE_WRITE (benchsize.h). They come in bursts of at most
// the default's 100,000 (the store holds at most LogWriter::MaxQueuedLines
// unwritten and drops beyond that, as it should): the store is flushed after
// each burst, and the two sides take turns burst by burst. The floor commits
// as the store does, every LogWriter::MaxBatchLines lines, on a connection
// with the store's WAL size limit (a WAL left at its largest after a first
// burst would make every later burst of the floor cheaper than the store's).
#include "benchfixture.h"

#include "services/logs/initlogmigration.h"
#include "services/logs/logwriter.h"

#include <QFileInfo>

#include <vector>

namespace {

constexpr const char* Name = "log-store-write";
constexpr int DefaultLines = 100000;
const int Lines = bench::benchSize(Name, DefaultLines);
const int Runs = bench::runsAt(5, Lines, DefaultLines, 3);
constexpr size_t BurstLines = DefaultLines;
constexpr size_t CommitLines = LogWriter::MaxBatchLines;
constexpr double Goal = 2.0;

using bench::fail;

struct Line
{
    QString message;
    QString file;
    QString function;
    int line;
    int level;
};

// Lines as the terminal logs them; one in a hundred carries a secret.
std::vector<Line> makeLines()
{
    std::vector<Line> lines;
    lines.reserve(Lines);
    for (int i = 0; i < Lines; ++i) {
        QString message;
        switch (i % 4) {
        case 0:
            message = QStringLiteral("[FLOW] name=receipt_item_status args={\"status\":\"ready\",\"uuid\":\"%1\"}")
                          .arg(bench::newUuid());
            break;
        case 1: message = QStringLiteral("[FLOW_RESULT] name=receipt_item_status status=ok"); break;
        case 2: message = QStringLiteral("[SYNC] op=push status=ok rows=%1 ms=%2").arg(i % 50).arg(i % 700); break;
        default:
            message = QStringLiteral("[MODEL][RECEIPTITEM] op=reload status=ok rows=%1").arg(i % 300);
            break;
        }
        if (i % 100 == 7)
            message = QStringLiteral("[FLOW] name=auth_pin_code args={\"pin\":\"%1\"}").arg(1000 + i % 9000);
        lines.push_back({message, QStringLiteral("flowdispatcher.cpp"), QStringLiteral("dispatch"), 100 + i % 400,
                         i % 3});
    }
    return lines;
}

// A fresh logs.db with the store's schema, in WAL mode.
QString makeStore(const QString& folder)
{
    const QString path = folder + QStringLiteral("/logs.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("schema"));
        db.setDatabaseName(path);
        if (!DbConnectionManager::openConfigured(db) || !InitLogMigration().up(db))
            fail(QStringLiteral("log store schema"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("schema"));
    return path;
}

// The log store's side of a run: a writer of its own on a fresh logs.db in
// `folder`, each burst written and flushed.
class StoreSide
{
public:
    explicit StoreSide(const QString& folder)
    {
        m_writer.setLocation(folder);
        m_writer.start();
    }
    ~StoreSide()
    {
        if (m_writer.droppedCount() != 0)
            fail(QStringLiteral("the store dropped lines"));
    }

    double burst(const std::vector<Line>& lines, size_t from, size_t to)
    {
        QElapsedTimer timer;
        timer.start();
        for (size_t i = from; i < to; ++i)
            m_writer.write(lines[i].message, lines[i].file, lines[i].function, lines[i].line, lines[i].level);
        m_writer.flush().waitForFinished();
        return timer.nsecsElapsed() / 1e6;
    }

private:
    LogWriter m_writer;
};

// The floor's side of a run: the same rows straight through SQLite's C
// interface on a fresh logs.db in `folder`, a commit every CommitLines lines.
class FloorSide
{
public:
    FloorSide(const bench::Sqlite& sqlite, const QString& folder) : m_sqlite(sqlite)
    {
        m_db = sqlite.openStore(makeStore(folder));
        const QByteArray limit =
            QByteArray("PRAGMA journal_size_limit = ") + QByteArray::number(DbConnectionManager::WalSizeLimitBytes);
        if (sqlite.exec(m_db, limit.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite.errmsg(m_db)));
        const char* sql = "INSERT INTO logs (timestamp, level, message, file, line, function, is_sync)"
                          " VALUES (?, ?, ?, ?, ?, ?, 0)";
        if (sqlite.prepare_v2(m_db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite.errmsg(m_db)));
    }
    ~FloorSide()
    {
        m_sqlite.finalize(m_statement);
        m_sqlite.close(m_db);
    }

    double burst(const std::vector<Line>& lines, size_t from, size_t to)
    {
        QElapsedTimer timer;
        timer.start();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (size_t i = from; i < to; ++i) {
            const Line& line = lines[i];
            if (i % CommitLines == 0 && m_sqlite.exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
                fail(QString::fromUtf8(m_sqlite.errmsg(m_db)));
            m_sqlite.bind_int64(m_statement, 1, now);
            m_sqlite.bind_int64(m_statement, 2, line.level);
            m_sqlite.bind_text16(m_statement, 3, line.message.utf16(), int(line.message.size() * 2), SQLITE_STATIC);
            m_sqlite.bind_text16(m_statement, 4, line.file.utf16(), int(line.file.size() * 2), SQLITE_STATIC);
            m_sqlite.bind_int64(m_statement, 5, line.line);
            m_sqlite.bind_text16(m_statement, 6, line.function.utf16(), int(line.function.size() * 2), SQLITE_STATIC);
            if (m_sqlite.step(m_statement) != SQLITE_DONE)
                fail(QString::fromUtf8(m_sqlite.errmsg(m_db)));
            m_sqlite.reset(m_statement);
            if ((i + 1 == lines.size() || (i + 1) % CommitLines == 0) &&
                m_sqlite.exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
                fail(QString::fromUtf8(m_sqlite.errmsg(m_db)));
        }
        return timer.nsecsElapsed() / 1e6;
    }

private:
    const bench::Sqlite& m_sqlite;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};

qint64 countRows(const QString& path, const char* where)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
    db.setDatabaseName(path);
    db.open();
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT COUNT(*) FROM logs %1").arg(QLatin1String(where)));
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
    const std::vector<Line> lines = makeLines();

    std::vector<double> store;
    std::vector<double> floor;
    for (int run = 0; run < Runs; ++run) {
        const QString storeFolder = dir.filePath(QStringLiteral("store-%1").arg(run));
        const QString floorFolder = dir.filePath(QStringLiteral("floor-%1").arg(run));
        QDir().mkpath(floorFolder);
        // The two sides take turns burst by burst, so that a change in the
        // machine's load over a long run weighs on both alike.
        double storeMs = 0;
        double floorMs = 0;
        {
            StoreSide storeSide(storeFolder);
            FloorSide floorSide(sqlite, floorFolder);
            for (size_t from = 0; from < lines.size(); from += BurstLines) {
                const size_t to = std::min(lines.size(), from + BurstLines);
                storeMs += storeSide.burst(lines, from, to);
                floorMs += floorSide.burst(lines, from, to);
            }
        }
        store.push_back(storeMs);
        floor.push_back(floorMs);
        std::printf("run %d: log store %.1f ms, sqlite3 %.1f ms\n", run + 1, store.back(), floor.back());
    }
    const QString first = dir.filePath(QStringLiteral("store-0/logs.db"));
    if (countRows(first, "") != Lines || countRows(dir.filePath(QStringLiteral("floor-0/logs.db")), "") != Lines)
        fail(QStringLiteral("a store does not hold every line"));
    if (countRows(first, "WHERE message LIKE '%\"pin\":\"***\"%'") != (Lines + 92) / 100) // lines 7, 107, ...
        fail(QStringLiteral("the secrets were not masked"));

    // Each run is paired with the floor run right after it.
    bench::pairedReport(bench::benchLabel(Name, Lines).c_str(), store, floor, "ms", Goal);
    return 0;
}
