/*
 * Gives the order flow tests a common base: a temporary store with the full schema, an environment
 * with a signed-in user and an open shift, and helpers to seed rows, run flows and read back the
 * effects. A test seeds records straight into the store, runs a flow by key and compares the
 * result texts. It then checks the stored records, the rows of the `sync` table and the table
 * signals gathered in `signalled`. Seeding bypasses the flows, so the `sync` rows a test counts
 * come from the flow under test or from rows it inserted there itself.
 */
#pragma once

#include "appcore/appenv.h"
#include "appcore/appservices.h"
#include "entities/order.h"
#include "entities/receipt.h"
#include "entities/receiptitem.h"
#include "entities/shift.h"
#include "entities/user.h"
#include "flows/flowfactory.h"
#include "flows/iflow.h"
#include "logcapture.h"
#include "repos/entityrepo.h"
#include "repos/logicservice.h"
#include "repos/readerquery.h"
#include "services/db/migrations/cumulativemigration/cumulativemigration.h"
#include "services/mathcore/mathcoreservice.h"
#include "tempstore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <QtConcurrent>

#include <memory>
#include <ostream>

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of QString. With it a failed comparison prints readable quoted text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '{' << texts.join(QStringLiteral(", ")).toStdString() << '}';
}

// The values of a flow result as texts ("false" for the boolean false).
inline QStringList resultTexts(const QList<QJSValue>& values)
{
    QStringList texts;
    for (const QJSValue& value : values)
        texts << value.toString();
    return texts;
}

// A store with the whole schema, an environment (user 7, an open general
// shift) and the services the order flows use; flows run through the
// factory exactly as the dispatcher runs them.
class OrderFlowsTest : public ::testing::Test
{
protected:
    // SetUp signs this user in and addOrder() stores the same id as the creator, so tests can
    // expect it in created_by.
    static constexpr int UserId = 7;

    void SetUp() override
    {
        // The schema has to exist before openShift() below inserts its row. A fatal failure here
        // makes GoogleTest skip the test body, though TearDown still runs.
        CumulativeMigration schema;
        ASSERT_TRUE(schema.up(store.db()));
        env = std::make_unique<AppEnv>();
        logic = std::make_unique<LogicService>(env.get());
        math = std::make_unique<MathCoreService>(env.get(), logic.get());
        services.logicService = logic.get();
        services.mathCoreService = math.get();

        User user;
        user.id = UserId;
        user.updated_at = 1;
        env->currentUser.setValue(user);
        openShift();

        // Connected after the user and shift are set, so signals emitted directly during setup are
        // not recorded. With env as the context object, the connection ends when env is destroyed.
        QObject::connect(env.get(), &AppEnv::tablesChanged, env.get(),
                         [this](const TableSet& tables) { signalled << tables; });
    }

    void TearDown() override
    {
        // Events still queued are delivered while the environment and services exist. The services
        // then go in reverse order of creation, because math was given pointers to logic and env,
        // and logic one to env.
        QCoreApplication::processEvents();
        math.reset();
        logic.reset();
        env.reset();
    }

    // Runs a flow by key and waits for its result while the GUI thread spins.
    QList<QJSValue> runFlow(const QString& key, const QJsonObject& args = {})
    {
        // The factory hands over a raw pointer that is owned here, so each call builds a new flow
        // with its own arguments.
        std::unique_ptr<IFlow> flow(FlowFactory::create(key, env.get(), services, args));
        QFuture<QList<QJSValue>> future = flow->run();
        waitFor(future);
        // An unfinished future would block in result(). The single text "timeout" matches no
        // expected result, so the test fails with a readable reason instead of hanging.
        if (!future.isFinished())
            return {QJSValue(QStringLiteral("timeout"))};
        const QList<QJSValue> result = future.result();
        QCoreApplication::processEvents(); // queued table signals
        return result;
    }
    // Text form of runFlow() for direct comparison with a string list. An empty list is what the
    // tests expect of a flow that succeeded without returning values.
    QStringList run(const QString& key, const QJsonObject& args = {}) { return resultTexts(runFlow(key, args)); }

    template <class T>
    static void waitFor(const QFuture<T>& future, int timeoutMs = 20000)
    {
        // Blocking on the future would stop this thread from handling events, and work queued to
        // it by a flow would never run. Each pass therefore handles events for about 5 ms at most
        // before the future and the time limit are checked again.
        QElapsedTimer timer;
        timer.start();
        while (!future.isFinished() && timer.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // --- seeding -------------------------------------------------------------

    static qint64 nowSecs() { return QDateTime::currentSecsSinceEpoch(); }
    static QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    void exec(const QString& sql, const QVariantList& values = {}) { store.exec(sql, values); }
    QVariant scalar(const QString& sql, const QVariantList& values = {}) { return store.scalar(sql, values); }
    // The table name and condition are spliced into the SQL, while values go along as parameters.
    // For example, count("order", "uuid = ?", {id}) builds SELECT COUNT(*) FROM `order` WHERE uuid
    // = ?. The backticks are needed because names such as order and table are SQL keywords.
    qint64 count(const QString& table, const QString& where = QString(), const QVariantList& values = {})
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`%2")
                          .arg(table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                      values)
            .toLongLong();
    }

    template <class T>
    void insert(const T& record)
    {
        // Writes past the flows, on the store's own connection. Tests also call this with a record
        // whose uuid is already stored and rely on the new values replacing the old row.
        EntityRepo::insertRowsOn(store.db(), EntityRepo::rowsOf(QList<T>{record}));
    }

    // The shift starts an hour ago, before the orders that addOrder() dates. A second call makes a
    // new shift the general one and leaves the earlier row as it was; closedAt 0 means still open.
    Shift openShift(qint64 closedAt = 0)
    {
        Shift shift;
        shift.uuid = uuid();
        shift.type = Shift::GENERAL_TYPE;
        shift.number = 1;
        shift.created_at = nowSecs() - 3600;
        shift.updated_at = shift.created_at;
        shift.closed_at = closedAt;
        insert(shift);
        env->generalShift.setValue(shift);
        return shift;
    }

    void addMenu(int id, int price, const QVariantMap& extra = {})
    {
        QVariantMap row{{"id", id},
                        {"uuid", uuid()},
                        {"name", QStringLiteral("dish %1").arg(id)},
                        {"price", price},
                        {"is_bulk", 0},
                        {"is_active", 1},
                        {"is_free_price", 0},
                        {"is_stopped", 0},
                        {"sort_position", id},
                        {"created_at", 1},
                        {"updated_at", 1},
                        {"legal_entity_uuid", "le-1"},
                        {"taxation", "osn"},
                        {"max_discount_percent", 100.0}};
        // QVariantMap::insert replaces an existing key, so a value in extra wins over the default
        // above, and a key not listed there adds a column.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        insertRow(QStringLiteral("menu"), row);
    }

    // The uuid follows from the id, so id 5 gives "nom-5" and a test can refer to the row without
    // keeping a return value.
    void addNomenclature(int id, const QString& type, const QString& saleSpecification)
    {
        insertRow(QStringLiteral("nomenclature"), {{"id", id},
                                                   {"uuid", QStringLiteral("nom-%1").arg(id)},
                                                   {"type", type},
                                                   {"name", "n"},
                                                   {"sale_specification", saleSpecification},
                                                   {"created_at", 1},
                                                   {"updated_at", 1}});
    }

    void insertRow(const QString& table, const QVariantMap& row) { store.insertRow(table, row); }

    // The order joins whatever shift is general at the time of the call. Orders are dated 60
    // seconds back, receipts 50 and items 40, which keeps parents older than children and leaves
    // room for a flow to set a later updated_at. The returned copy does not follow later changes
    // in the store.
    Order addOrder(const QString& number = QStringLiteral("1"), bool makeCurrent = true)
    {
        Order order;
        order.uuid = uuid();
        order.number = number;
        order.shift_uuid = env->generalShift.value().uuid;
        order.status = QStringLiteral("new");
        order.number_guests = 1;
        order.created_at = nowSecs() - 60;
        order.updated_at = order.created_at;
        order.created_by = UserId;
        insert(order);
        if (makeCurrent)
            env->currentOrder.setValue(order);
        return order;
    }

    // The shift comes from the order, not the environment, so a receipt stays with its order after
    // a new shift opens. Entries in fields are applied last and override the defaults.
    Receipt addReceipt(const Order& order, const QVariantMap& fields = {})
    {
        Receipt receipt;
        receipt.uuid = uuid();
        receipt.order_uuid = order.uuid;
        receipt.shift_uuid = order.shift_uuid;
        receipt.type = Receipt::TYPE_FULL;
        receipt.legal_entity_uuid = QStringLiteral("le-1");
        receipt.taxation = QStringLiteral("osn");
        receipt.created_at = nowSecs() - 50;
        receipt.updated_at = receipt.created_at;
        apply(receipt, fields);
        insert(receipt);
        return receipt;
    }

    // The defaults agree with each other: one piece at 100 makes a total of 100. Nothing is
    // recalculated, so a test that overrides quantity or price must pass the matching total too.
    ReceiptItem addItem(const Receipt& receipt, int menuId, const QVariantMap& fields = {})
    {
        ReceiptItem item;
        item.uuid = uuid();
        item.receipt_uuid = receipt.uuid;
        item.menu_id = menuId;
        item.quantity = 1.0;
        item.menu_price = 100;
        item.price = 100;
        item.total = 100;
        item.status = QStringLiteral("pending");
        item.created_by = 3;
        item.created_at = nowSecs() - 40;
        item.updated_at = item.created_at;
        apply(item, fields);
        insert(item);
        return item;
    }

    template <class T>
    static void apply(T& record, const QVariantMap& fields)
    {
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            // Fields are found by their Qt property name at run time, so a misspelled key fails
            // with that key in the message. ASSERT_GE needs a function returning void, which is
            // why the record is changed by reference; it leaves only apply(), not the calling
            // helper.
            const int index = T::staticMetaObject.indexOfProperty(it.key().toLatin1().constData());
            ASSERT_GE(index, 0) << it.key().toStdString();
            T::staticMetaObject.property(index).writeOnGadget(&record, it.value());
        }
    }

    // --- reading -------------------------------------------------------------

    ReceiptItem item(const QString& uuid) { return logic->receiptItem(uuid).item().result(); }
    // As with item() above, result() blocks until the logic service has delivered the record.
    Order order(const QString& uuid) { return logic->order(uuid).order().result(); }
    Receipt receipt(const QString& uuid) { return logic->receipt(uuid).receipt().result(); }

    // The outbox rows of one record: their body keys, sorted and joined.
    QStringList outboxKeys(const QString& table, const QString& entityUuid)
    {
        // The list has one entry per row in the order written, so its length shows how many
        // changes were queued. A body with status, uuid, created_at and updated_at becomes
        // "created_at,status,updated_at,uuid".
        QSqlQuery query(store.db());
        query.prepare(QStringLiteral("SELECT body FROM sync WHERE name = ? AND entity_uuid = ? ORDER BY id"));
        query.addBindValue(table);
        query.addBindValue(entityUuid);
        query.exec();
        QStringList rows;
        while (query.next()) {
            QStringList keys = QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object().keys();
            keys.sort();
            rows << keys.join(QLatin1Char(','));
        }
        return rows;
    }
    QJsonObject outboxBody(const QString& table, const QString& entityUuid)
    {
        // Descending ids put the latest change first. Text that does not parse as a JSON object
        // gives an empty object.
        return QJsonDocument::fromJson(
                   scalar(QStringLiteral("SELECT body FROM sync WHERE name = ? AND entity_uuid = ? ORDER BY id DESC"),
                          {table, entityUuid})
                       .toString()
                       .toUtf8())
            .object();
    }
    // Builds the expected counterpart of an outboxKeys() entry: the three keys common to the
    // bodies are added and the names sorted, so callers may list only the changed fields in any
    // order.
    static QString keys(QStringList names)
    {
        names << QStringLiteral("uuid") << QStringLiteral("created_at") << QStringLiteral("updated_at");
        names.sort();
        return names.join(QLatin1Char(','));
    }

    // Every table set signalled so far, merged.
    QSet<QString> signalledTables() const
    {
        // Merging drops how often and in what order tables were signalled; a test that cares about
        // one step clears `signalled` before it.
        QSet<QString> all;
        for (const TableSet& tables : signalled)
            all.unite(tables);
        return all;
    }

    // Declared first and so destroyed last, after the objects that may still use the database.
    TempStore store;
    std::unique_ptr<AppEnv> env;
    std::unique_ptr<LogicService> logic;
    std::unique_ptr<MathCoreService> math;
    // Holds plain pointers to logic and math, valid from SetUp until TearDown resets their owners.
    AppServices services;
    // One entry per tablesChanged emission, in order of arrival.
    QList<TableSet> signalled;
};
