#pragma once

#include "appcore/appenv.h"
#include "appcore/appservices.h"
#include "flows/flowfactory.h"
#include "flows/iflow.h"
#include "logcapture.h"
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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '{' << texts.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace waiterflows {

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

// Every right granted, for the 23 positions of the access text.
inline const QString AllRights = QString(23, QLatin1Char('a'));

} // namespace waiterflows

// A store with the whole schema, an environment (the terminal is the master,
// user 7 signed in, an open general shift) and the services the flows use;
// flows run through the factory as the dispatcher runs them, for this
// terminal's user or for a peer's.
class WaiterFlowsTest : public ::testing::Test
{
protected:
    static constexpr int UserId = 7;

    void SetUp() override
    {
        CumulativeMigration schema;
        ASSERT_TRUE(schema.up(store.db()));
        env = std::make_unique<AppEnv>();
        logic = std::make_unique<LogicService>(env.get());
        math = std::make_unique<MathCoreService>(env.get(), logic.get());
        access = std::make_unique<BusinessAccessService>(env.get(), logic.get());
        services.logicService = logic.get();
        services.mathCoreService = math.get();
        services.businessAccessService = access.get();

        addUser(UserId, waiterflows::AllRights, {{"lastname", "Иванов"}, {"firstname", "Иван"}, {"patronymic", "Иванович"},
                                                 {"inn", "771234567890"}});
        reloadUsers();
        env->currentUser.setValue(env->userModel.getById(UserId));
        general = openGeneralShift();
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

    // Runs a flow by key (for a peer's user when given) and waits for its
    // result; the queued table signals are delivered before it returns.
    QList<QJSValue> runFlow(const QString& key, const QJsonObject& args = {}, const User* peer = nullptr)
    {
        std::unique_ptr<IFlow> flow(FlowFactory::create(key, env.get(), services, args));
        if (peer)
            flow->setActingUser(*peer);
        QFuture<QList<QJSValue>> future = flow->run();
        if (!waitForFlow(future))
            return {QJSValue(QStringLiteral("timeout"))};
        const QList<QJSValue> result = future.result();
        QCoreApplication::processEvents();
        return result;
    }
    // The result as texts ("false" for the boolean false, "null" for null).
    QStringList run(const QString& key, const QJsonObject& args = {}, const User* peer = nullptr)
    {
        QStringList texts;
        for (const QJSValue& value : runFlow(key, args, peer))
            texts << value.toString();
        return texts;
    }
    static bool waitForFlow(const QFuture<QList<QJSValue>>& future)
    {
        return waiterflows::waitUntil([&] { return future.isFinished(); });
    }

    // --- seeding -----------------------------------------------------------------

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
    void insertRow(const QString& table, const QVariantMap& row)
    {
        QStringList columns;
        QStringList marks;
        QVariantList values;
        for (auto it = row.begin(); it != row.end(); ++it) {
            columns << QStringLiteral("`%1`").arg(it.key());
            marks << QStringLiteral("?");
            values << it.value();
        }
        exec(QStringLiteral("INSERT INTO `%1` (%2) VALUES (%3)")
                 .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
             values);
    }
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

    void addUser(int id, const QString& rights, const QVariantMap& extra = {})
    {
        insertRow(QStringLiteral("user_general"),
                  with({{"id", id}, {"firstname", QStringLiteral("user%1").arg(id)}, {"lastname", "L"},
                        {"pin", QStringLiteral("%1").arg(1000 + id)}, {"access", rights}, {"is_active", 1},
                        {"created_at", 1}, {"updated_at", 1}},
                       extra));
    }
    void reloadUsers()
    {
        const QFuture<void> load = env->userModel.update();
        ASSERT_TRUE(waiterflows::waitUntil([&] { return load.isFinished(); }));
        QCoreApplication::processEvents();
    }
    User user(int id) const { return env->userModel.getById(id); }

    Shift openGeneralShift(qint64 createdAt = waiterflows::nowSecs() - 3600)
    {
        Shift shift;
        shift.uuid = waiterflows::newUuid();
        shift.type = Shift::GENERAL_TYPE;
        shift.number = 1;
        shift.user_id = UserId;
        shift.created_at = createdAt;
        shift.updated_at = createdAt;
        insertRow(QStringLiteral("shift"), {{"uuid", shift.uuid}, {"type", shift.type}, {"number", shift.number},
                                            {"user_id", UserId}, {"created_at", createdAt}, {"updated_at", createdAt}});
        env->generalShift.setValue(shift);
        return shift;
    }

    void addMenu(int id, int price, const QVariantMap& extra = {})
    {
        insertRow(QStringLiteral("menu"), with({{"id", id},
                                                {"uuid", waiterflows::newUuid()},
                                                {"name", QStringLiteral("dish %1").arg(id)},
                                                {"price", price},
                                                {"is_bulk", 0},
                                                {"is_active", 1},
                                                {"is_free_price", 0},
                                                {"sort_position", id},
                                                {"max_discount_percent", 100.0},
                                                {"created_at", 1},
                                                {"updated_at", 1}},
                                               extra));
    }

    void addDiscount(int id, const QVariantMap& extra)
    {
        insertRow(QStringLiteral("discount"),
                  with({{"id", id}, {"type", "simple"}, {"name", QStringLiteral("discount %1").arg(id)}, {"percent", 0},
                        {"sum", 0}, {"entity", "non_entity"}, {"entity_io_type", "none"}, {"calc_type", "percent"},
                        {"for", "receipt_item"}, {"is_active", 1}, {"created_at", 1}, {"updated_at", 1}},
                       extra));
        const QFuture<void> load = env->discountModel.update();
        ASSERT_TRUE(waiterflows::waitUntil([&] { return load.isFinished(); }));
        QCoreApplication::processEvents();
    }

    // --- reading -----------------------------------------------------------------

    // The outbox rows of one record, oldest first.
    QList<QJsonObject> outbox(const QString& table, const QString& entityUuid, QList<int>* authors = nullptr)
    {
        QSqlQuery query(store.db());
        query.prepare(QStringLiteral("SELECT body, updated_by FROM sync WHERE name = ? AND entity_uuid = ? ORDER BY id"));
        query.addBindValue(table);
        query.addBindValue(entityUuid);
        query.exec();
        QList<QJsonObject> rows;
        while (query.next()) {
            rows << QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object();
            if (authors)
                *authors << query.value(1).toInt();
        }
        return rows;
    }
    // The keys of a body, sorted and joined with ",".
    static QString keysOf(const QJsonObject& body)
    {
        QStringList keys = body.keys();
        keys.sort();
        return keys.join(QLatin1Char(','));
    }
    // The fields a flow marked, with the three every outbox body carries.
    static QString keys(QStringList names)
    {
        names << QStringLiteral("uuid") << QStringLiteral("created_at") << QStringLiteral("updated_at");
        names.sort();
        return names.join(QLatin1Char(','));
    }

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
    Shift general;
    QList<TableSet> signalled;
};
