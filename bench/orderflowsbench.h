/*
 * Measures flows against plain SQL on one database file. Store fills the file through Qt's SQL
 * driver, then builds the services and the dispatcher over it, and times a flow from its dispatch
 * until its future finishes. recordWrite and syncWrite turn data into statement text with values,
 * which Store runs through QSqlQuery and Floor runs on a second connection through the functions
 * Sqlite has looked up. Store has to come first, as Floor does not create the file. Both give
 * milliseconds, which report reduces to medians and a ratio; a failed check ends the process
 * through fail.
 */
#pragma once

// Shared set-up of the order-flow benchmarks: a local store of 5,000 orders
// with 50,000 receipt items in a temporary folder, the environment and the
// flow dispatcher of the terminal, and a floor: the same SQL writes done
// straight through the sqlite3 library in one transaction.

#include "appcore/appenv.h"
#include "appcore/appservices.h"
#include "appcore/flowdispatcher.h"
#include "exceptions/appexception.h"
#include "entities/order.h"
#include "entities/receipt.h"
#include "entities/receiptitem.h"
#include "entities/shift.h"
#include "entities/sync.h"
#include "entities/user.h"
#include "repos/logicservice.h"
#include "services/db/migrations/cumulativemigration/cumulativemigration.h"
#include "services/mathcore/mathcoreservice.h"
#include "utils/dbconnectionmanager.h"
#include "utils/logmessage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// Drops its arguments. Store installs it as the log hook, so that handling messages adds nothing
// to the measured times.
inline void quietLog(const QString&, const char*, const char*, int, int) {}

inline QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Being noreturn, it lets callers such as Store::dispatch end a branch here without returning a
// value.
[[noreturn]] inline void fail(const std::string& what)
{
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(1);
}

// The sqlite3 library, loaded at run time (the program does not link it).
class Sqlite
{
public:
    // RTLD_LOCAL keeps these symbols from resolving references in libraries loaded later. The
    // handle stays open, so the pointers remain valid until the process ends.
    Sqlite()
    {
        m_lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!m_lib)
            fail("cannot load libsqlite3.so.0");
        load(open_v2, "sqlite3_open_v2");
        load(close, "sqlite3_close");
        load(exec, "sqlite3_exec");
        load(prepare_v2, "sqlite3_prepare_v2");
        load(bind_text, "sqlite3_bind_text");
        load(bind_int64, "sqlite3_bind_int64");
        load(bind_double, "sqlite3_bind_double");
        load(bind_null, "sqlite3_bind_null");
        load(step, "sqlite3_step");
        load(reset, "sqlite3_reset");
        load(finalize, "sqlite3_finalize");
        load(busy_timeout, "sqlite3_busy_timeout");
        load(errmsg, "sqlite3_errmsg");
    }

    // decltype takes the signature from sqlite3.h without evaluating the name, so no reference to
    // the function is left for the linker.
    decltype(&sqlite3_open_v2) open_v2 = nullptr;
    decltype(&sqlite3_close) close = nullptr;
    decltype(&sqlite3_exec) exec = nullptr;
    decltype(&sqlite3_prepare_v2) prepare_v2 = nullptr;
    decltype(&sqlite3_bind_text) bind_text = nullptr;
    decltype(&sqlite3_bind_int64) bind_int64 = nullptr;
    decltype(&sqlite3_bind_double) bind_double = nullptr;
    decltype(&sqlite3_bind_null) bind_null = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_reset) reset = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_busy_timeout) busy_timeout = nullptr;
    decltype(&sqlite3_errmsg) errmsg = nullptr;

private:
    // F is deduced from the member, so the cast follows the declared signature. dlsym itself knows
    // no types: the name passed must be that of the function whose type the member has.
    template <class F>
    void load(F& function, const char* name)
    {
        function = reinterpret_cast<F>(dlsym(m_lib, name));
        if (!function)
            fail(std::string("missing ") + name);
    }

    void* m_lib = nullptr;
};

// One statement with its values, as the flows write it.
struct Write
{
    // Values stay out of the text as ? marks, so rows with the same table and columns share one
    // text. Floor relies on this to reuse prepared statements.
    QString sql;
    QVariantList values;
};

// Needs columns() and sqlValues() to agree in order and length, since values are matched to marks
// by position alone. Columns a and b of table t give INSERT INTO `t` (`a`, `b`) VALUES (?, ?).
template <class T>
Write recordWrite(const T& record)
{
    QStringList columns;
    QStringList marks;
    for (const QString& column : record.columns()) {
        columns << QStringLiteral("`%1`").arg(column);
        marks << QStringLiteral("?");
    }
    // arg() with three strings fills the places in one pass, so a percent sequence inside a name
    // is not replaced in turn.
    return {QStringLiteral("INSERT INTO `%1` (%2) VALUES (%3)")
                .arg(record.tableName(), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            record.sqlValues()};
}

// Queues an entity's JSON body as a row with is_sync 0. The 7 in updated_by is the id of the user
// that Store makes current, and each call draws a new uuid for the row.
inline Write syncWrite(const QString& table, const QString& entityUuid, const QJsonObject& body)
{
    return {QStringLiteral("INSERT INTO sync (uuid, entity_uuid, name, body, is_sync, updated_by, updated_at)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {newUuid(), entityUuid, table, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)), 0, 7,
             QDateTime::currentSecsSinceEpoch()}};
}

// A connection of its own through the sqlite3 library: the floor.
class Floor
{
public:
    // Keeps a reference to api, which must outlive this object because the destructor still calls
    // through it. Without the create flag, a missing file is an error instead of a new empty
    // database.
    Floor(Sqlite& api, const QString& path) : m_api(api)
    {
        if (m_api.open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail("floor: cannot open the store");
        // Store has the same file open, so a lock may be held for a moment; SQLite then retries
        // for up to 5 seconds before it reports busy.
        m_api.busy_timeout(m_db, 5000);
        m_api.exec(m_db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    }
    ~Floor()
    {
        // Statements go before the connection: sqlite3_close refuses to close one that still has
        // unfinalized statements.
        for (auto& entry : m_statements)
            m_api.finalize(entry.second);
        m_api.close(m_db);
    }

    // The writes in one BEGIN IMMEDIATE transaction; returns the milliseconds.
    double run(const std::vector<Write>& writes)
    {
        QElapsedTimer timer;
        timer.start();
        // IMMEDIATE takes the write lock at once, so any wait for another writer falls here and
        // not between the inserts. The timer is already running and includes it.
        execText("BEGIN IMMEDIATE");
        for (const Write& write : writes) {
            // The first use of a text also pays for its preparation within the measured time;
            // later runs find it in the cache.
            sqlite3_stmt* statement = prepared(write.sql);
            // SQLite numbers parameters from 1.
            int index = 1;
            for (const QVariant& value : write.values)
                bind(statement, index++, value);
            // These writes return no rows, so anything but SQLITE_DONE is a failure.
            if (m_api.step(statement) != SQLITE_DONE)
                fail(std::string("floor: ") + m_api.errmsg(m_db));
            // A stepped statement must be reset before new values can be bound to it. The old
            // bindings survive the reset, so each write has to supply all of its values.
            m_api.reset(statement);
        }
        execText("COMMIT");
        // Nanoseconds to milliseconds: 2,500,000 gives 2.5.
        return timer.nsecsElapsed() / 1e6;
    }

private:
    void execText(const char* sql)
    {
        if (m_api.exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(std::string("floor: ") + m_api.errmsg(m_db));
    }
    // Prepares a text once and keeps it for the life of the connection. The map owns the
    // statement; callers reset it but must not finalize it.
    sqlite3_stmt* prepared(const QString& sql)
    {
        const std::string text = sql.toStdString();
        auto found = m_statements.find(text);
        if (found != m_statements.end())
            return found->second;
        sqlite3_stmt* statement = nullptr;
        if (m_api.prepare_v2(m_db, text.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            fail(std::string("floor: ") + m_api.errmsg(m_db));
        m_statements.emplace(text, statement);
        return statement;
    }
    void bind(sqlite3_stmt* statement, int index, const QVariant& value)
    {
        // Tested before the type, because a null variant may still carry one: a null Int would
        // otherwise be stored as 0.
        if (value.isNull()) {
            m_api.bind_null(statement, index);
            return;
        }
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            m_api.bind_int64(statement, index, value.toLongLong());
            break;
        case QMetaType::Double:
            m_api.bind_double(statement, index, value.toDouble());
            break;
        // Other types go in as their string form. The length is counted in UTF-8 bytes, not
        // characters.
        default: {
            const QByteArray text = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because text is
            // destroyed before the statement is stepped.
            m_api.bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
    }

    Sqlite& m_api;
    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_statements;
};

// The store, the environment and the dispatcher.
class Store
{
public:
    static constexpr int Orders = 5000;
    static constexpr int ItemsPerOrder = 10;

    Store()
    {
        if (!m_dir.isValid())
            fail("no temporary folder");
        // Set before the database is opened, so the set-up runs with the quiet hook too.
        logMessageHook.store(&quietLog);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(path());
        DbConnectionManager::instance()->setDatabaseSettings(db);
        if (!DbConnectionManager::openConfigured(db))
            fail("cannot open the store");
        // The tables must exist before populate inserts into them.
        CumulativeMigration schema;
        if (!schema.up(db))
            fail("cannot create the schema");
        populate(db);

        // Built from the bottom up: logic takes env, math takes both, and the dispatcher gets the
        // services struct once its pointers are filled.
        env = std::make_unique<AppEnv>();
        logic = std::make_unique<LogicService>(env.get());
        math = std::make_unique<MathCoreService>(env.get(), logic.get());
        services.logicService = logic.get();
        services.mathCoreService = math.get();
        dispatcher = std::make_unique<FlowDispatcher>(env.get(), &services);
        User user;
        // The same id that populate writes as created_by of the items.
        user.id = 7;
        env->currentUser.setValue(user);
        // populate has filled shift by now, so the environment's current shift is the one the
        // stored orders refer to.
        env->generalShift.setValue(shift);
    }

    ~Store()
    {
        // Users go before what they use. Doing it here also ends them while the database folder
        // exists, since m_dir is declared last and would be destroyed first, and while the log
        // hook is still quiet.
        dispatcher.reset();
        math.reset();
        logic.reset();
        env.reset();
        logMessageHook.store(nullptr);
    }

    QString path() const { return m_dir.filePath(QStringLiteral("point.db")); }

    // Runs a flow through the dispatcher; returns the milliseconds from the
    // dispatch to the result.
    double dispatch(const QString& name, const QJsonObject& args)
    {
        QElapsedTimer timer;
        timer.start();
        QFuture<FlowResult> result = dispatcher->dispatch(name, args);
        try {
            // Blocks the calling thread and rethrows an exception stored in the future, which is
            // how a failed flow reaches the catch below.
            result.waitForFinished();
            // Read before the checks, so they do not count in the figure.
            const double ms = timer.nsecsElapsed() / 1e6;
            if (result.isCanceled() || result.resultCount() == 0)
                fail(("flow " + name + " gave no result").toStdString());
            return ms;
        } catch (const AppException& error) {
            fail(("flow " + name + " failed: " + error.message() + " " + error.description()).toStdString());
        }
    }

    // Reads the order through the logic service on each call. The index must lie between 0 and
    // 4999, in order of creation.
    Order orderAt(int index) { return logic->order(orderUuids.at(index)).order().result(); }

    Shift shift;
    // The three lists run in step: order 3 has receipt 3 and items 30 to 39.
    QStringList orderUuids;
    QStringList receiptUuids;
    QStringList itemUuids; // ItemsPerOrder per order, in order
    std::unique_ptr<AppEnv> env;
    std::unique_ptr<LogicService> logic;
    std::unique_ptr<MathCoreService> math;
    // Holds plain pointers; the unique_ptr members above own the services.
    AppServices services;
    std::unique_ptr<FlowDispatcher> dispatcher;

private:
    void populate(QSqlDatabase& db)
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        shift.uuid = newUuid();
        shift.type = Shift::GENERAL_TYPE;
        shift.number = 1;
        // The shift starts 7200 seconds ago and order o at 7000 - o seconds ago, so the first
        // order comes 200 seconds after the shift and the last one 2001 seconds before now.
        shift.created_at = now - 7200;
        shift.updated_at = shift.created_at;

        QSqlQuery query(db);
        // One query object is prepared anew for each statement; values are bound by position, in
        // list order.
        auto run = [&](const QString& sql, const QVariantList& values) {
            if (!query.prepare(sql))
                fail(query.lastError().text().toStdString());
            for (const QVariant& value : values)
                query.addBindValue(value);
            if (!query.exec())
                fail(query.lastError().text().toStdString());
        };
        // A single transaction spares a commit for each of the many rows.
        run(QStringLiteral("BEGIN IMMEDIATE"), {});
        const Write shiftRow = recordWrite(shift);
        run(shiftRow.sql, shiftRow.values);
        run(QStringLiteral("INSERT INTO nomenclature (id, uuid, type, name, sale_specification, created_at, updated_at)"
                           " VALUES (10, 'nom-10', 'product', 'n', 'simple', 1, 1)"),
            {});
        // Refers to nomenclature row 10 above. Its id, price, legal entity and taxation are
        // repeated in the receipts and items below and should change together with them.
        run(QStringLiteral("INSERT INTO menu (id, uuid, name, price, is_bulk, is_active, is_free_price, sort_position,"
                           " nomenclature_id, legal_entity_uuid, taxation, created_at, updated_at)"
                           " VALUES (1, 'menu-1', 'dish', 250, 0, 1, 0, 1, 10, 'le-1', 'osn', 1, 1)"),
            {});
        for (int o = 0; o < Orders; ++o) {
            Order order;
            order.uuid = newUuid();
            order.number = QString::number(o + 1);
            order.shift_uuid = shift.uuid;
            order.status = QStringLiteral("new");
            order.number_guests = 1;
            order.created_at = now - 7000 + o;
            order.updated_at = order.created_at;
            const Write orderRow = recordWrite(order);
            run(orderRow.sql, orderRow.values);
            orderUuids << order.uuid;

            Receipt receipt;
            receipt.uuid = newUuid();
            receipt.order_uuid = order.uuid;
            receipt.shift_uuid = shift.uuid;
            receipt.type = Receipt::TYPE_FULL;
            receipt.legal_entity_uuid = QStringLiteral("le-1");
            receipt.taxation = QStringLiteral("osn");
            receipt.created_at = order.created_at;
            receipt.updated_at = order.created_at;
            const Write receiptRow = recordWrite(receipt);
            run(receiptRow.sql, receiptRow.values);
            receiptUuids << receipt.uuid;

            for (int i = 0; i < ItemsPerOrder; ++i) {
                ReceiptItem item;
                item.uuid = newUuid();
                item.receipt_uuid = receipt.uuid;
                item.menu_id = 1;
                item.recipe_id = i; // one kitchen row per item
                item.quantity = 1.0;
                // Kept consistent by hand: quantity 1 at price 250 makes total 250.
                item.menu_price = 250;
                item.price = 250;
                item.total = 250;
                item.status = QStringLiteral("pending");
                item.in_work = true;
                item.created_by = 7;
                item.created_at = order.created_at;
                item.updated_at = order.created_at;
                const Write itemRow = recordWrite(item);
                run(itemRow.sql, itemRow.values);
                itemUuids << item.uuid;
            }
        }
        // Only now do other connections see the rows.
        run(QStringLiteral("COMMIT"), {});
    }

    // Removes the folder and the database in it on destruction.
    QTemporaryDir m_dir;
};

// Sorts its own copy, so the caller's order of runs is kept. Needs at least one value: 3, 1, 2
// gives 2, and 1, 2, 3, 10 gives 2.5.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The ratio is that of the two medians, not a median of ratios: 12 ms over 3 ms prints 4.00. A
// floor of zero prints 0.00 instead of dividing. The goal is printed, not enforced.
inline void report(const char* name, const std::vector<double>& flow, const std::vector<double>& floor)
{
    const double value = median(flow);
    const double base = median(floor);
    std::printf("%s: %zu runs, flow median %.3f ms, floor median %.3f ms\n", name, flow.size(), value, base);
    std::printf("BENCH %s: %.3f ms floor %.3f ms ratio %.2f goal <= 10\n", name, value, base,
                base > 0 ? value / base : 0.0);
    std::fflush(stdout);
}

} // namespace bench
