#pragma once

#include "appcore/appenv.h"
#include "appcore/appservices.h"
#include "entities/order.h"
#include "entities/receipt.h"
#include "entities/receiptitem.h"
#include "entities/receiptitemrecipechange.h"
#include "entities/user.h"
#include "flows/flowfactory.h"
#include "flows/iflow.h"
#include "repos/entityrepo.h"
#include "repos/logicservice.h"
#include "services/businessaccessservice.h"
#include "services/db/migrations/cumulativemigration/cumulativemigration.h"
#include "services/mathcore/mathcoreservice.h"
#include "tempstore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QJSValue>
#include <QJsonObject>
#include <QMetaProperty>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

#include <memory>
#include <utility>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '{' << texts.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace flowtest {

// Turns the GUI thread's event loop until the condition holds (a safety net
// of `ms`, never a measure).
template <class Condition>
bool waitUntil(Condition condition, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

inline QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

inline qint64 nowSecs()
{
    return QDateTime::currentSecsSinceEpoch();
}

// The values of a flow result as texts ("false" for the boolean false,
// "null" for null).
inline QStringList resultTexts(const QList<QJSValue>& values)
{
    QStringList texts;
    for (const QJSValue& value : values)
        texts << value.toString();
    return texts;
}

} // namespace flowtest

// A store with the whole schema, an environment, and the logic and
// mathematics services the flows use; flows run through the factory as the
// dispatcher runs them, for the signed-in user or for another device's user.
// The flow test areas build their environments (users, shifts) on it.
class FlowStoreTest : public ::testing::Test
{
protected:
    // The user the fixtures sign in.
    static constexpr int UserId = 7;

    void SetUp() override
    {
        CumulativeMigration schema;
        ASSERT_TRUE(schema.up(store.db()));
        env = std::make_unique<AppEnv>();
        logic = std::make_unique<LogicService>(env.get());
        math = std::make_unique<MathCoreService>(env.get(), logic.get());
        services.logicService = logic.get();
        services.mathCoreService = math.get();
        // The business rules are the program's own checker.
        access = std::make_unique<BusinessAccessService>(env.get(), logic.get());
        services.businessAccessService = access.get();
    }

    // Collects the table sets the environment signals from now on (after
    // the seeding of SetUp, which signals its own).
    void watchTables()
    {
        QObject::connect(env.get(), &AppEnv::tablesChanged, env.get(),
                         [this](const TableSet& tables) { signalled << tables; });
    }

    void TearDown() override
    {
        QCoreApplication::processEvents();
        access.reset();
        math.reset();
        logic.reset();
        env.reset();
    }

    // --- running flows ---------------------------------------------------------

    // Runs a flow by key (acting for `actingUser` when given) and waits for its
    // result; the queued table signals are delivered before it returns.
    QList<QJSValue> runFlow(const QString& key, const QJsonObject& args = {}, const User* actingUser = nullptr)
    {
        std::unique_ptr<IFlow> flow(FlowFactory::create(key, env.get(), services, args));
        if (actingUser)
            flow->setActingUser(*actingUser);
        QFuture<QList<QJSValue>> future = flow->run();
        if (!flowtest::waitUntil([&] { return future.isFinished(); }))
            return {QJSValue(QStringLiteral("timeout"))};
        const QList<QJSValue> result = future.result();
        QCoreApplication::processEvents();
        return result;
    }
    // The result as texts ("false" for the boolean false, "null" for null).
    QStringList run(const QString& key, const QJsonObject& args = {}, const User* actingUser = nullptr)
    {
        return flowtest::resultTexts(runFlow(key, args, actingUser));
    }

    // --- seeding -----------------------------------------------------------------

    static qint64 nowSecs() { return flowtest::nowSecs(); }

    void exec(const QString& sql, const QVariantList& values = {}) { store.exec(sql, values); }
    QVariant scalar(const QString& sql, const QVariantList& values = {}) { return store.scalar(sql, values); }
    qint64 count(const QString& table, const QString& where = QString(), const QVariantList& values = {})
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`%2")
                          .arg(table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                      values)
            .toLongLong();
    }

    // One row of a table from column -> value (values bound).
    void insertRow(const QString& table, const QVariantMap& row) { store.insertRow(table, row); }
    // The defaults of a row overridden by `extra`.
    static QVariantMap with(QVariantMap row, const QVariantMap& extra)
    {
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        return row;
    }

    // A record as it is (an upsert by its key), on the GUI thread's connection.
    template <class T>
    void insert(const T& record)
    {
        EntityRepo::insertRowsOn(store.db(), EntityRepo::rowsOf(QList<T>{record}));
    }
    // Sets fields of a record by property name.
    template <class T>
    static void apply(T& record, const QVariantMap& fields)
    {
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const int index = T::staticMetaObject.indexOfProperty(it.key().toLatin1().constData());
            ASSERT_GE(index, 0) << it.key().toStdString();
            T::staticMetaObject.property(index).writeOnGadget(&record, it.value());
        }
    }

    // A full receipt of the order, stored with `fields` set.
    Receipt addReceipt(const Order& order, const QVariantMap& fields = {})
    {
        Receipt receipt;
        receipt.uuid = flowtest::newUuid();
        receipt.order_uuid = order.uuid;
        receipt.shift_uuid = order.shift_uuid;
        receipt.type = Receipt::TYPE_FULL;
        receipt.created_at = nowSecs() - 50;
        receipt.updated_at = receipt.created_at;
        apply(receipt, fields);
        insert(receipt);
        return receipt;
    }
    // One pending item of the menu position at `price`, stored with `fields` set.
    ReceiptItem addItemAt(const Receipt& receipt, int menuId, int price, const QVariantMap& fields = {})
    {
        ReceiptItem item;
        item.uuid = flowtest::newUuid();
        item.receipt_uuid = receipt.uuid;
        item.menu_id = menuId;
        item.quantity = 1.0;
        item.menu_price = price;
        item.price = price;
        item.total = price;
        item.status = QStringLiteral("pending");
        item.created_at = nowSecs() - 40;
        item.updated_at = item.created_at;
        apply(item, fields);
        insert(item);
        return item;
    }
    // A recipe change (modifier) of the item, stored with `fields` set.
    ReceiptItemRecipeChange addChange(const ReceiptItem& owner, const QVariantMap& fields)
    {
        ReceiptItemRecipeChange change;
        change.uuid = flowtest::newUuid();
        change.receipt_item_uuid = owner.uuid;
        change.created_at = nowSecs() - 30;
        change.updated_at = change.created_at;
        apply(change, fields);
        insert(change);
        return change;
    }

    // --- reading -----------------------------------------------------------------

    ReceiptItem item(const QString& uuid) { return logic->receiptItem(uuid).item().result(); }
    Order order(const QString& uuid) { return logic->order(uuid).order().result(); }
    Receipt receipt(const QString& uuid) { return logic->receipt(uuid).receipt().result(); }

    // The fields a flow marked, with the three every outbox body carries,
    // sorted and joined with ",".
    static QString keys(QStringList names)
    {
        names << QStringLiteral("uuid") << QStringLiteral("created_at") << QStringLiteral("updated_at");
        names.sort();
        return names.join(QLatin1Char(','));
    }

    // Every table set signalled so far, merged.
    QSet<QString> signalledTables() const
    {
        QSet<QString> all;
        for (const TableSet& tables : signalled)
            all.unite(tables);
        return all;
    }

    TempStore store;
    std::unique_ptr<AppEnv> env;
    std::unique_ptr<LogicService> logic;
    std::unique_ptr<MathCoreService> math;
    std::unique_ptr<BusinessAccessService> access;
    AppServices services;
    QList<TableSet> signalled;
};
