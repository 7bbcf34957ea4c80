#pragma once

// What the benchmarks share: the sqlite3 library itself (the floor every
// figure is printed beside), the floors of writes and of SELECTs done straight
// through it, a local store of orders with their receipt items in a temporary
// folder (with the environment and the flow dispatcher of the terminal), and
// the BENCH line that scripts read:
//
//   BENCH <name>: <value> <unit> floor <value> <unit> ratio <r> goal <= <g>

#include "benchreport.h"
#include "benchsize.h"

#include "appcore/appenv.h"
#include "appcore/appservices.h"
#include "appcore/flowdispatcher.h"
#include "entities/order.h"
#include "entities/receipt.h"
#include "entities/receiptitem.h"
#include "entities/shift.h"
#include "entities/sync.h"
#include "entities/user.h"
#include "exceptions/appexception.h"
#include "repos/logicservice.h"
#include "services/businessaccessservice.h"
#include "services/db/dbservice.h"
#include "services/db/migrations/cumulativemigration/cumulativemigration.h"
#include "services/mathcore/mathcoreservice.h"
#include "utils/dbconnectionmanager.h"
#include "utils/logmessage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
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

inline void quietLog(const QString&, const char*, const char*, int, int) {}

inline QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

[[noreturn]] inline void fail(const std::string& what)
{
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(1);
}

[[noreturn]] inline void fail(const QString& what)
{
    fail(what.toStdString());
}

// The sqlite3 library that Qt's driver uses, loaded at run time (the programs
// do not link it themselves, so both sides run the same SQLite).
class Sqlite
{
public:
    Sqlite()
    {
        m_lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!m_lib)
            fail(std::string("cannot load libsqlite3.so.0"));
        load(open_v2, "sqlite3_open_v2");
        load(close, "sqlite3_close");
        load(exec, "sqlite3_exec");
        load(prepare_v2, "sqlite3_prepare_v2");
        load(bind_text, "sqlite3_bind_text");
        load(bind_text16, "sqlite3_bind_text16");
        load(bind_int64, "sqlite3_bind_int64");
        load(bind_double, "sqlite3_bind_double");
        load(bind_null, "sqlite3_bind_null");
        load(step, "sqlite3_step");
        load(reset, "sqlite3_reset");
        load(finalize, "sqlite3_finalize");
        load(busy_timeout, "sqlite3_busy_timeout");
        load(errmsg, "sqlite3_errmsg");
        load(column_count, "sqlite3_column_count");
        load(column_type, "sqlite3_column_type");
        load(column_int64, "sqlite3_column_int64");
        load(column_double, "sqlite3_column_double");
        load(column_text, "sqlite3_column_text");
        load(column_bytes, "sqlite3_column_bytes");
    }

    decltype(&sqlite3_open_v2) open_v2 = nullptr;
    decltype(&sqlite3_close) close = nullptr;
    decltype(&sqlite3_exec) exec = nullptr;
    decltype(&sqlite3_prepare_v2) prepare_v2 = nullptr;
    decltype(&sqlite3_bind_text) bind_text = nullptr;
    decltype(&sqlite3_bind_text16) bind_text16 = nullptr;
    decltype(&sqlite3_bind_int64) bind_int64 = nullptr;
    decltype(&sqlite3_bind_double) bind_double = nullptr;
    decltype(&sqlite3_bind_null) bind_null = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_reset) reset = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_busy_timeout) busy_timeout = nullptr;
    decltype(&sqlite3_errmsg) errmsg = nullptr;
    decltype(&sqlite3_column_count) column_count = nullptr;
    decltype(&sqlite3_column_type) column_type = nullptr;
    decltype(&sqlite3_column_int64) column_int64 = nullptr;
    decltype(&sqlite3_column_double) column_double = nullptr;
    decltype(&sqlite3_column_text) column_text = nullptr;
    decltype(&sqlite3_column_bytes) column_bytes = nullptr;

    // A connection as the terminal opens its own, with its pragmas (WAL, the
    // busy timeout, the write-ahead log's size limit).
    sqlite3* openStore(const QString& path) const
    {
        sqlite3* db = nullptr;
        if (open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail("sqlite3: cannot open " + path.toStdString());
        for (const QString& pragma : DbConnectionManager::connectionPragmas())
            exec(db, pragma.toUtf8().constData(), nullptr, nullptr, nullptr);
        return db;
    }

    // How a floor binds its texts: as Qt's driver does (UTF-16), or as the
    // fiscal register service's writer does (the UTF-8 the store keeps).
    enum class Texts { Utf16, Utf8 };

    // Binds a value as Qt's driver does: texts as UTF-16 (or as `texts`
    // says), numbers as numbers.
    void bind(sqlite3_stmt* statement, int index, const QVariant& value, Texts texts = Texts::Utf16) const
    {
        if (texts == Texts::Utf8 && value.typeId() == QMetaType::QString
            && !static_cast<const QString*>(value.constData())->isNull()) {
            const QByteArray bytes = static_cast<const QString*>(value.constData())->toUtf8();
            bind_text(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            return;
        }
        if (!value.isValid() || value.isNull()) {
            bind_null(statement, index);
            return;
        }
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            bind_int64(statement, index, value.toLongLong());
            break;
        case QMetaType::Double:
            bind_double(statement, index, value.toDouble());
            break;
        case QMetaType::QString: {
            const QString& text = *static_cast<const QString*>(value.constData());
            if (text.isNull())
                bind_null(statement, index);
            else
                bind_text16(statement, index, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QString text = value.toString();
            bind_text16(statement, index, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
        }
        }
    }

private:
    template <class F>
    void load(F& function, const char* name)
    {
        function = reinterpret_cast<F>(dlsym(m_lib, name));
        if (!function)
            fail(std::string("libsqlite3 lacks ") + name);
    }

    void* m_lib = nullptr;
};

// One statement with its values, as the flows run it: a write, or a read
// whose rows the floor steps through.
struct Write
{
    QString sql;
    QVariantList values;
};

template <class T>
Write recordWrite(const T& record)
{
    QStringList columns;
    QStringList marks;
    for (const QString& column : record.columns()) {
        columns << QStringLiteral("`%1`").arg(column);
        marks << QStringLiteral("?");
    }
    return {QStringLiteral("INSERT INTO `%1` (%2) VALUES (%3)")
                .arg(record.tableName(), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            record.sqlValues()};
}

// The outbox row of a record's changes.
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
    Floor(const Sqlite& api, const QString& path) : m_api(api), m_db(api.openStore(path)) {}
    ~Floor()
    {
        for (auto& entry : m_statements)
            m_api.finalize(entry.second);
        m_api.close(m_db);
    }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    // Texts bound from now on as `texts` says (UTF-16 at first).
    void bindTexts(Sqlite::Texts texts) { m_texts = texts; }

    // The statements in one BEGIN IMMEDIATE transaction (prepared once and
    // kept; a read's rows stepped through as select() does); returns the
    // milliseconds.
    double run(const std::vector<Write>& writes)
    {
        QElapsedTimer timer;
        timer.start();
        execText("BEGIN IMMEDIATE");
        for (const Write& write : writes) {
            sqlite3_stmt* statement = prepared(write.sql);
            int index = 1;
            for (const QVariant& value : write.values)
                m_api.bind(statement, index++, value, m_texts);
            stepThrough(statement);
            m_api.reset(statement);
        }
        execText("COMMIT");
        return timer.nsecsElapsed() / 1e6;
    }

    // Runs a SELECT as a view model does (prepared, values bound, every row
    // stepped through and every column read as its own type); returns the
    // milliseconds and the number of rows.
    double select(const QString& sql, const QVariantList& values, qsizetype* rows)
    {
        QElapsedTimer timer;
        timer.start();
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* statement = nullptr;
        if (m_api.prepare_v2(m_db, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
            fail(std::string("floor: ") + m_api.errmsg(m_db));
        int index = 1;
        for (const QVariant& value : values)
            m_api.bind(statement, index++, value);
        const qsizetype count = stepThrough(statement);
        m_api.finalize(statement);
        const double ms = timer.nsecsElapsed() / 1e6;
        *rows = count;
        return ms;
    }

    sqlite3* handle() const { return m_db; }

private:
    // Steps a statement to its end, reading every column of every row as its
    // own type; returns the rows.
    qsizetype stepThrough(sqlite3_stmt* statement)
    {
        qsizetype count = 0;
        qint64 sink = 0;
        int step = SQLITE_ROW;
        while ((step = m_api.step(statement)) == SQLITE_ROW) {
            const int columns = m_api.column_count(statement);
            for (int c = 0; c < columns; ++c) {
                switch (m_api.column_type(statement, c)) {
                case SQLITE_INTEGER:
                    sink += m_api.column_int64(statement, c);
                    break;
                case SQLITE_FLOAT:
                    sink += qint64(m_api.column_double(statement, c));
                    break;
                case SQLITE_NULL:
                    break;
                default:
                    m_api.column_text(statement, c);
                    sink += m_api.column_bytes(statement, c);
                }
            }
            ++count;
        }
        if (step != SQLITE_DONE)
            fail(std::string("floor: ") + m_api.errmsg(m_db));
        m_sink += sink;
        return count;
    }

    void execText(const char* sql)
    {
        if (m_api.exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(std::string("floor: ") + m_api.errmsg(m_db));
    }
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

    const Sqlite& m_api;
    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_statements;
    qint64 m_sink = 0;
    Sqlite::Texts m_texts = Sqlite::Texts::Utf16;
};

// The menu of the store: Departments kitchen departments, MenuEntries dishes
// spread over them (entry 1 is the one the order flows add), and recipes
// 1..ItemsPerOrder-1 that the items of an order are made by (item i of an
// order by recipe i, so that every item is a kitchen row of its own).
struct StoreShape
{
    int orders = 5000;
    int itemsPerOrder = 10;
    bool paidOrders = false;
};

// The store, the environment and the dispatcher.
class Store
{
public:
    static constexpr int Departments = 4;
    static constexpr int MenuEntries = 40;
    static constexpr int Tables = 20;
    static constexpr int UserId = 7;

    explicit Store(StoreShape shape = {}) : m_shape(shape)
    {
        if (!m_dir.isValid())
            fail(std::string("no temporary folder"));
        logMessageHook.store(&quietLog);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(path());
        DbConnectionManager::instance()->setDatabaseSettings(db);
        if (!DbConnectionManager::openConfigured(db))
            fail(std::string("cannot open the store"));
        CumulativeMigration schema;
        if (!schema.up(db) || !DBService::ensureLookupIndexes(db))
            fail(std::string("cannot create the schema"));
        populate(db);

        env = std::make_unique<AppEnv>();
        logic = std::make_unique<LogicService>(env.get());
        math = std::make_unique<MathCoreService>(env.get(), logic.get());
        business = std::make_unique<BusinessAccessService>(env.get(), logic.get());
        services.logicService = logic.get();
        services.mathCoreService = math.get();
        services.businessAccessService = business.get();
        dispatcher = std::make_unique<FlowDispatcher>(env.get(), &services);
        User user;
        user.id = UserId;
        env->currentUser.setValue(user);
        env->generalShift.setValue(shift);
    }

    ~Store()
    {
        dispatcher.reset();
        business.reset();
        math.reset();
        logic.reset();
        env.reset();
        logMessageHook.store(nullptr);
    }

    int orders() const { return m_shape.orders; }
    int itemsPerOrder() const { return m_shape.itemsPerOrder; }
    QString path() const { return m_dir.filePath(QStringLiteral("point.db")); }

    // The menu entry of item `item` (0-based) of order `order`.
    static int menuIdOf(int order, int item, int itemsPerOrder)
    {
        return 1 + (order * itemsPerOrder + item) % MenuEntries;
    }
    // Items 0..59% of an order wait, the next 20% are being prepared, the rest are ready.
    static QString statusOf(int item, int itemsPerOrder)
    {
        if (item * 10 < itemsPerOrder * 6)
            return ReceiptItemStatus::PENDING_STATUS;
        if (item * 10 < itemsPerOrder * 8)
            return ReceiptItemStatus::PREPARING_STATUS;
        return ReceiptItemStatus::READY_STATUS;
    }

    // Runs a flow through the dispatcher; returns the milliseconds from the
    // dispatch to the result. A failed flow ends the program.
    double dispatch(const QString& name, const QJsonObject& args)
    {
        QElapsedTimer timer;
        timer.start();
        QFuture<FlowResult> result = dispatcher->dispatch(name, args);
        try {
            result.waitForFinished();
            const double ms = timer.nsecsElapsed() / 1e6;
            if (result.isCanceled() || result.resultCount() == 0)
                fail(("flow " + name + " gave no result").toStdString());
            return ms;
        } catch (const AppException& error) {
            fail(("flow " + name + " failed: " + error.message() + " " + error.description()).toStdString());
        }
    }

    // Rows of a table (through the store's own connection).
    qint64 count(const QString& table)
    {
        QSqlQuery query(QSqlDatabase::database());
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table)) || !query.next())
            fail(query.lastError().text());
        return query.value(0).toLongLong();
    }

    Order orderAt(int index) { return logic->order(orderUuids.at(index)).order().result(); }

    Shift shift;
    QStringList orderUuids;
    QStringList receiptUuids;
    QStringList itemUuids; // itemsPerOrder() per order, in order
    std::unique_ptr<AppEnv> env;
    std::unique_ptr<LogicService> logic;
    std::unique_ptr<MathCoreService> math;
    std::unique_ptr<BusinessAccessService> business;
    AppServices services;
    std::unique_ptr<FlowDispatcher> dispatcher;

private:
    void populate(QSqlDatabase& db)
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        shift.uuid = newUuid();
        shift.type = Shift::GENERAL_TYPE;
        shift.number = 1;
        shift.created_at = now - 7200;
        shift.updated_at = shift.created_at;

        QSqlQuery query(db);
        auto run = [&](const QString& sql, const QVariantList& values) {
            if (!query.prepare(sql))
                fail(query.lastError().text() + QStringLiteral(": ") + sql);
            for (const QVariant& value : values)
                query.addBindValue(value);
            if (!query.exec())
                fail(query.lastError().text() + QStringLiteral(": ") + sql);
        };
        run(QStringLiteral("BEGIN IMMEDIATE"), {});
        const Write shiftRow = recordWrite(shift);
        run(shiftRow.sql, shiftRow.values);
        run(QStringLiteral("INSERT INTO nomenclature (id, uuid, type, name, measurement, sale_specification,"
                           " created_at, updated_at) VALUES (10, 'nom-10', 'product', 'n', 'pcs', 'simple', 1, 1)"),
            {});
        run(QStringLiteral("INSERT INTO user_general (id, firstname, lastname, is_active, created_at, updated_at)"
                           " VALUES (?, 'Anna', 'Petrova', 1, 1, 1)"),
            {UserId});
        run(QStringLiteral("INSERT INTO hall (id, uuid, name, created_at, updated_at) VALUES (1, 'hall-1', 'Main', 1, 1)"),
            {});
        for (int t = 1; t <= Tables; ++t) {
            run(QStringLiteral("INSERT INTO `table` (id, uuid, hall_uuid, name, x, y, width, height, shape, max_guests,"
                               " created_at, updated_at) VALUES (?, ?, 'hall-1', ?, 0, 0, 1, 1, 'square', 4, 1, 1)"),
                {t, QStringLiteral("table-%1").arg(t), QStringLiteral("Table %1").arg(t)});
        }
        for (int d = 1; d <= Departments; ++d) {
            run(QStringLiteral("INSERT INTO department (id, name, color, created_at, updated_at) VALUES (?, ?, ?, ?, ?)"),
                {d, QStringLiteral("Department %1").arg(d), QStringLiteral("#%1").arg(d * 111111), d, d});
        }
        for (int m = 1; m <= MenuEntries; ++m) {
            run(QStringLiteral("INSERT INTO menu (id, uuid, category_id, department_id, name, price, is_bulk, is_active,"
                               " is_free_price, sort_position, image, icon, measurement, nomenclature_id,"
                               " legal_entity_uuid, taxation, created_at, updated_at)"
                               " VALUES (?, ?, 1, ?, ?, 250, 0, 1, 0, ?, ?, 'dish', 'pcs', 10, 'le-1', 'osn', 1, 1)"),
                {m, QStringLiteral("menu-%1").arg(m), 1 + (m - 1) % Departments, QStringLiteral("Dish %1").arg(m), m,
                 QStringLiteral("images/dish-%1.png").arg(m)});
        }
        for (int r = 1; r < m_shape.itemsPerOrder; ++r) {
            run(QStringLiteral("INSERT INTO recipe (id, uuid, nomenclature_id, name, price, is_active, created_at,"
                               " updated_at) VALUES (?, ?, 10, ?, 0, 1, 1, 1)"),
                {r, QStringLiteral("recipe-%1").arg(r), QStringLiteral("Recipe %1").arg(r)});
        }
        for (int o = 0; o < m_shape.orders; ++o) {
            Order order;
            order.uuid = newUuid();
            order.number = QString::number(o + 1);
            order.shift_uuid = shift.uuid;
            order.table_uuid = QStringLiteral("table-%1").arg(1 + o % Tables);
            order.status = QStringLiteral("new");
            order.number_guests = 1;
            order.created_by = UserId;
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

            for (int i = 0; i < m_shape.itemsPerOrder; ++i) {
                ReceiptItem item;
                item.uuid = newUuid();
                item.receipt_uuid = receipt.uuid;
                item.menu_id = menuIdOf(o, i, m_shape.itemsPerOrder);
                item.nomenclature_uuid = QStringLiteral("nom-10");
                item.recipe_id = i; // one kitchen row per item
                item.quantity = 1.0;
                item.menu_price = 250;
                item.price = 250;
                item.total = 250;
                item.status = statusOf(i, m_shape.itemsPerOrder);
                item.comment = i % 3 ? QString() : QStringLiteral("no onions");
                item.in_work = true;
                item.created_by = UserId;
                item.created_at = order.created_at;
                item.updated_at = order.created_at;
                const Write itemRow = recordWrite(item);
                run(itemRow.sql, itemRow.values);
                itemUuids << item.uuid;
            }
        }
        // The record does not write the paid mark (the cloud sets it).
        if (m_shape.paidOrders)
            run(QStringLiteral("UPDATE `order` SET is_paid = 1"), {});
        run(QStringLiteral("COMMIT"), {});
    }

    StoreShape m_shape;
    QTemporaryDir m_dir;
};

// Reloads a view model of the pages (update() on the GUI thread, the query on
// the pool, the rows brought in on the GUI thread) and returns the
// milliseconds until it reports the reload finished. A failed reload ends the
// program.
template <class Model>
double reloadMs(Model& model)
{
    QEventLoop loop;
    bool finished = false;
    bool ok = false;
    const QMetaObject::Connection connection =
        QObject::connect(&model, &Model::reloadFinished, &loop, [&](bool succeeded) {
            finished = true;
            ok = succeeded;
            loop.quit();
        });
    QElapsedTimer timer;
    timer.start();
    model.update();
    if (!finished)
        loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    QObject::disconnect(connection);
    if (!ok)
        fail(std::string("the reload failed"));
    return ms;
}

// How many timed runs a benchmark makes at `size` when it makes `runs` at its
// default size: fewer as the work of one run grows (at ten times the size a
// tenth, at least `least`), so that the three sizes of `make bench` take a
// time of the same order.
inline int runsAt(int runs, int size, int defaultSize, int least)
{
    const long scaled = long(runs) * defaultSize / std::max(size, 1);
    return int(std::clamp<long>(scaled, least, runs));
}

} // namespace bench
