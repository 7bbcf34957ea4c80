// Pulling one cloud sync-db reply (100,000 rows by default) into the local
// store: the apply beside the floor of inserting the same rows straight
// through sqlite3 prepared statements in one transaction; and the peak memory
// of the whole pull, from the body as received to the rows in the store,
// beside the size of the reply's JSON text.
//
//   BENCH sync-pull-apply: <ms> ms floor <ms> ms ratio <r> goal <= 2
//   BENCH sync-pull-memory: <MiB> MiB floor <MiB> MiB ratio <r> goal <= 3
//
// The number of rows comes from VL_BENCH_SIZE_SYNC_PULL_APPLY (rows pulled,
// benchsize.h); at a size asked for the lines are named "<name>@<rows>".
// make bench runs it at a tenth, the default and ten times the size.
//
// The apply time is that of SyncReplyWriter::applyBody on the gzip body as
// the cloud sends it (inflating and checking it, the rows, the writes and the
// commit).
// The memory figure is the peak resident memory (VmHWM, reset through
// /proc/self/clear_refs once the body is there) over the resident memory
// before the body existed, so the body itself counts. The pull reads the
// body as a stream, so that figure must not grow with the rows beyond the
// body: past 64 MiB the benchmark fails. Its floor is the size of the reply's
// JSON text.

#include "benchfixture.h"

#include "api/vlapi.h"
#include "services/db/dbservice.h"
#include "services/syncdb/syncreplywriter.h"
#include "utils/dbconnectionmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include <zlib.h>

namespace {

constexpr int DefaultRows = 100000;
// The most the pull may hold at its peak, whatever the size of the reply.
constexpr double MemoryGoalMiB = 64;


// Rows per table of the reply (two newer-wins tables, two replaced by key),
// in key order: receipt items take 40 % of the rows, the others 20 % each.
struct TableShare
{
    const char* name;
    int rows;
};
QList<TableShare> shares(int total)
{
    const int fifth = total / 5;
    return {{"client", fifth}, {"menu", fifth}, {"order", fifth}, {"receipt_item", total - 3 * fifth}};
}

QString uuidFor(const char* prefix, int i)
{
    return QStringLiteral("%1-0000-4000-8000-%2").arg(QLatin1String(prefix)).arg(i, 12, 10, QLatin1Char('0'));
}

QJsonObject rowFor(const QString& table, int i)
{
    const qint64 at = 1700000000 + i;
    if (table == QLatin1String("receipt_item"))
        return QJsonObject{{"id", i},
                           {"uuid", uuidFor("ri", i)},
                           {"receipt_uuid", uuidFor("re", i / 4)},
                           {"menu_id", 100 + i % 50},
                           {"nomenclature_uuid", uuidFor("no", i % 200)},
                           {"menu_price", 35000},
                           {"price", 35000},
                           {"quantity", 1.5},
                           {"total", 52500},
                           {"discount_id", QJsonValue()},
                           {"in_work", true},
                           {"is_recipe_change", false},
                           {"recipe_id", 300 + i % 40},
                           {"status", "preparing"},
                           {"comment", QStringLiteral("no onions, table %1").arg(i % 30)},
                           {"created_by", 3},
                           {"created_at", at - 600},
                           {"updated_at", at},
                           {"deleted_at", QJsonValue()}};
    if (table == QLatin1String("order"))
        return QJsonObject{{"id", i},
                           {"uuid", uuidFor("or", i)},
                           {"shift_uuid", uuidFor("sh", 12)},
                           {"table_uuid", uuidFor("ta", i % 20)},
                           {"number", QString::number(i)},
                           {"status", "created"},
                           {"source", "local"},
                           {"source_type", "self"},
                           {"is_closed", 0},
                           {"is_paid", false},
                           {"comment", QJsonValue()},
                           {"number_guests", 2},
                           {"created_by", 3},
                           {"created_at", at - 900},
                           {"updated_at", at}};
    if (table == QLatin1String("menu"))
        return QJsonObject{{"id", i},
                           {"uuid", uuidFor("me", i)},
                           {"category_id", 1 + i % 10},
                           {"department_id", 1 + i % 2},
                           {"name", QStringLiteral("Dish number %1").arg(i)},
                           {"vat", "vat20"},
                           {"price", 35000 + i % 1000},
                           {"is_bulk", 0},
                           {"is_active", 1},
                           {"is_free_price", 0},
                           {"sort_position", i},
                           {"description", QStringLiteral("House recipe, served hot (%1)").arg(i % 97)},
                           {"nomenclature_id", 200 + i % 300},
                           {"created_at", at - 86400},
                           {"updated_at", at}};
    return QJsonObject{{"id", i},
                       {"uuid", uuidFor("cl", i)},
                       {"is_active", 1},
                       {"firstname", QStringLiteral("Name%1").arg(i % 500)},
                       {"lastname", QStringLiteral("Surname%1").arg(i % 700)},
                       {"phone_number", QStringLiteral("+7900%1").arg(i, 7, 10, QLatin1Char('0'))},
                       {"is_male", i % 2},
                       {"bonus_balance", i % 1000},
                       {"created_at", at - 86400},
                       {"updated_at", at}};
}

// The reply as the cloud sends it: its JSON text, written row by row, as one
// gzip stream, compressed as it is written so that the text is never held
// whole. `textSize` gets the size of the text.
QByteArray gzipReply(int total, qsizetype* textSize)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        bench::fail(std::string("deflateInit2 failed"));
    QByteArray out;
    QByteArray text;
    *textSize = 0;
    char piece[64 * 1024];
    const auto deflateText = [&](int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(text.data());
        stream.avail_in = uInt(text.size());
        int status = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(piece);
            stream.avail_out = sizeof piece;
            status = deflate(&stream, flush);
            if (status == Z_STREAM_ERROR)
                bench::fail(std::string("deflate failed"));
            out.append(piece, qsizetype(sizeof piece - stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        *textSize += text.size();
        text.clear();
    };
    text += "{\"timestamp\":1700100000,\"tables\":{";
    const QList<TableShare> tables = shares(total);
    for (qsizetype t = 0; t < tables.size(); ++t) {
        if (t)
            text += ',';
        text += '"';
        text += tables[t].name;
        text += "\":[";
        for (int i = 1; i <= tables[t].rows; ++i) {
            if (i > 1)
                text += ',';
            text += QJsonDocument(rowFor(QLatin1String(tables[t].name), i)).toJson(QJsonDocument::Compact);
            if (text.size() >= 1024 * 1024)
                deflateText(Z_NO_FLUSH);
        }
        text += ']';
    }
    text += "}}";
    deflateText(Z_FINISH);
    deflateEnd(&stream);
    out.squeeze();
    return out;
}

long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    }
    return 0;
}

// Starts a new peak-memory period (Linux: writing 5 to clear_refs resets VmHWM).
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

void useStore(const QString& path)
{
    {
        QSqlDatabase old = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        old.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setHostName(QStringLiteral("velmora"));
    db.setDatabaseName(path);
    DbConnectionManager::instance()->setDatabaseSettings(db);
    DbConnectionManager::openConfigured(db);
}

void closeStore()
{
    {
        QSqlDatabase old = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        old.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

QMap<QString, QString> pulledTables()
{
    QMap<QString, QString> tables;
    for (const TableShare& share : shares(DefaultRows))
        tables.insert(QLatin1String(share.name), QLatin1String(share.name));
    return tables;
}

// --- the floor: sqlite3 itself, loaded at run time -------------------------

using Value = std::variant<std::monostate, qint64, double, std::string>;

struct FloorTable
{
    std::string insert;
    int width = 0;
    std::vector<Value> values; // row after row
};

// The columns of each pulled table, read once from the schema.
QMap<QString, QStringList> floorColumns(const QString& schemaStore)
{
    useStore(schemaStore);
    QMap<QString, QStringList> columns;
    for (const QString& table : pulledTables().keys()) {
        QSqlQuery info(QSqlDatabase::database());
        info.exec(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
        while (info.next())
            columns[table] << info.value(0).toString();
    }
    closeStore();
    return columns;
}

// One table's rows as plain values in the local columns' order, made from
// the same rows as the reply. Only the columns the rows name are written
// (every row of a table names the same ones): a column a row lacks takes
// its default, as in the apply.
FloorTable floorTable(const TableShare& share, const QStringList& localColumns)
{
    FloorTable table;
    const QJsonObject first = rowFor(QLatin1String(share.name), 1);
    QStringList columns;
    for (const QString& column : localColumns) {
        if (first.contains(column))
            columns << column;
    }
    table.width = int(columns.size());
    QStringList quoted;
    for (const QString& column : columns)
        quoted << QLatin1Char('`') + column + QLatin1Char('`');
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    table.insert = QStringLiteral("INSERT INTO `%1` (%2) VALUES (%3)")
                       .arg(QLatin1String(share.name), quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                       .toStdString();
    table.values.reserve(size_t(share.rows) * size_t(table.width));
    for (int i = 1; i <= share.rows; ++i) {
        const QJsonObject row = rowFor(QLatin1String(share.name), i);
        for (const QString& column : columns) {
            const QJsonValue v = row.value(column);
            if (v.isString())
                table.values.emplace_back(v.toString().toStdString());
            else if (v.isBool())
                table.values.emplace_back(qint64(v.toBool() ? 1 : 0));
            else if (v.isDouble() && double(v.toInteger()) == v.toDouble())
                table.values.emplace_back(v.toInteger());
            else if (v.isDouble())
                table.values.emplace_back(v.toDouble());
            else
                table.values.emplace_back(std::monostate());
        }
    }
    return table;
}

// The floor's inserts in one transaction, each table's values made before its
// inserts are timed (so that only one table's values are held at a time).
double floorRun(const bench::Sqlite& lite, const QString& path, int total, const QMap<QString, QStringList>& columns)
{
    sqlite3* db = lite.openStore(path);
    QElapsedTimer timer;
    qint64 nsecs = 0;
    timer.start();
    lite.exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    nsecs += timer.nsecsElapsed();
    for (const TableShare& share : shares(total)) {
        const FloorTable table = floorTable(share, columns.value(QLatin1String(share.name)));
        timer.restart();
        sqlite3_stmt* statement = nullptr;
        lite.prepare_v2(db, table.insert.c_str(), -1, &statement, nullptr);
        const size_t rows = table.values.size() / size_t(table.width);
        for (size_t r = 0; r < rows; ++r) {
            for (int c = 0; c < table.width; ++c) {
                const Value& value = table.values[r * size_t(table.width) + size_t(c)];
                if (const qint64* i = std::get_if<qint64>(&value))
                    lite.bind_int64(statement, c + 1, *i);
                else if (const double* d = std::get_if<double>(&value))
                    lite.bind_double(statement, c + 1, *d);
                else if (const std::string* s = std::get_if<std::string>(&value))
                    lite.bind_text(statement, c + 1, s->data(), int(s->size()), SQLITE_STATIC);
                else
                    lite.bind_null(statement, c + 1);
            }
            if (lite.step(statement) != SQLITE_DONE)
                std::fprintf(stderr, "floor insert failed: %s\n", lite.errmsg(db));
            lite.reset(statement);
        }
        lite.finalize(statement);
        nsecs += timer.nsecsElapsed();
    }
    timer.restart();
    lite.exec(db, "COMMIT", nullptr, nullptr, nullptr);
    nsecs += timer.nsecsElapsed();
    lite.close(db);
    return double(nsecs) / 1e6;
}

double applyRun(const QString& path, const QByteArray& body, int* rows)
{
    useStore(path);
    QElapsedTimer timer;
    timer.start();
    const SyncReplyWriter::Result result =
        SyncReplyWriter::applyBody(body, QByteArrayLiteral("gzip"), pulledTables());
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    *rows = result.rows;
    closeStore();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    logMessageHook.store(&bench::quietLog); // the log lines would only blur the figures
    QTemporaryDir dir;
    const QString schemaStore = dir.filePath(QStringLiteral("schema.db"));
    {
        DBService service(schemaStore, {});
        service.run();
    }
    closeStore();
    auto freshStore = [&](const QString& name) {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        QFile::copy(schemaStore, path);
        return path;
    };

    const int total = bench::benchSize("sync-pull-apply", DefaultRows);
    const int runs = bench::runsAt(5, total, DefaultRows, 3);
    const std::string applyName = bench::benchLabel("sync-pull-apply", total);
    const std::string memoryName = bench::benchLabel("sync-pull-memory", total);

    // Memory first, while the process holds little else: the whole pull, from
    // the received body to the rows in the store.
    useStore(freshStore(QStringLiteral("memory.db")));
    const long baseKiB = statusKiB("VmRSS");
    qsizetype textSize = 0;
    QByteArray body = gzipReply(total, &textSize);
    const double replyMiB = double(textSize) / (1024.0 * 1024.0);
    const double bodyMiB = double(body.size()) / (1024.0 * 1024.0);
    const long receivedKiB = statusKiB("VmRSS");
    if (!resetPeak())
        bench::fail(std::string("cannot reset the peak memory (/proc/self/clear_refs)"));
    const SyncReplyWriter::Result memoryRun =
        SyncReplyWriter::applyBody(body, QByteArrayLiteral("gzip"), pulledTables());
    const long peakKiB = statusKiB("VmHWM");
    closeStore();
    const double heldMiB = double(peakKiB - baseKiB) / 1024.0;
    if (memoryRun.rows != total)
        bench::fail(QStringLiteral("applied %1 of %2 rows").arg(memoryRun.rows).arg(total));
    std::printf("reply: %d rows, %.1f MiB of JSON, %.1f MiB as gzip (%.1f MiB resident once received); "
                "pull: peak %.1f MiB over %.1f MiB resident before the body (at most %.0f MiB)\n",
                total, replyMiB, bodyMiB, double(receivedKiB - baseKiB) / 1024.0, heldMiB,
                double(baseKiB) / 1024.0, MemoryGoalMiB);

    // Time: our apply against the floor, each on a fresh copy of the same schema.
    const bench::Sqlite lite;
    const QMap<QString, QStringList> columns = floorColumns(schemaStore);
    std::vector<double> ours;
    std::vector<double> floor;
    for (int run = 0; run < runs; ++run) {
        int rows = 0;
        ours.push_back(applyRun(freshStore(QStringLiteral("apply-%1.db").arg(run)), body, &rows));
        QFile::remove(dir.filePath(QStringLiteral("apply-%1.db").arg(run)));
        if (rows != total)
            bench::fail(QStringLiteral("applied %1 of %2 rows").arg(rows).arg(total));
        floor.push_back(floorRun(lite, freshStore(QStringLiteral("floor-%1.db").arg(run)), total, columns));
        QFile::remove(dir.filePath(QStringLiteral("floor-%1.db").arg(run)));
    }
    // Each apply is paired with the floor run right after it.
    bench::pairedReport(applyName.c_str(), ours, floor, "ms", 2);
    bench::benchLine(memoryName.c_str(), heldMiB, replyMiB, "MiB", 3);
    if (heldMiB > MemoryGoalMiB)
        bench::fail(QStringLiteral("the pull held %1 MiB at its peak, more than %2 MiB")
                        .arg(heldMiB, 0, 'f', 1)
                        .arg(MemoryGoalMiB));
    return 0;
}
