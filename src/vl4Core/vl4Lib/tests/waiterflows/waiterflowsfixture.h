#pragma once

#include "entities/shift.h"
#include "flowstoretest.h"
#include "logcapture.h"
#include "services/businessaccessservice.h"
#include "waitercases.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

namespace waiterflows {

using flowtest::newUuid;
using flowtest::nowSecs;
using flowtest::waitUntil;

// Every right granted, for the 23 positions of the access text.
inline const QString AllRights = QString(23, QLatin1Char('a'));

} // namespace waiterflows

// A store with the whole schema, an environment (the terminal is the master,
// user 7 signed in, an open general shift) and the services the flows use;
// flows run through the factory as the dispatcher runs them, for this
// terminal's user or for a peer's.
class WaiterFlowsTest : public FlowStoreTest
{
protected:
    void SetUp() override
    {
        FlowStoreTest::SetUp();
        if (HasFatalFailure())
            return;
        addUser(UserId, waiterflows::AllRights, {{"lastname", "Иванов"}, {"firstname", "Иван"}, {"patronymic", "Иванович"},
                                                 {"inn", "771234567890"}});
        reloadUsers();
        env->currentUser.setValue(env->userModel.getById(UserId));
        general = openGeneralShift();
        watchTables();
    }

    static bool waitForFlow(const QFuture<QList<QJSValue>>& future)
    {
        return waiterflows::waitUntil([&] { return future.isFinished(); });
    }

    // --- seeding -----------------------------------------------------------------

    void seed(const waitercases::Statement& statement) { exec(statement.sql, statement.values); }

    void addUser(int id, const QString& rights, const QVariantMap& extra = {})
    {
        seed(waitercases::userRow(id, rights, extra));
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
        seed(waitercases::menuRow(id, price, with({{"uuid", waiterflows::newUuid()}}, extra)));
    }

    void addDiscount(int id, const QVariantMap& extra)
    {
        seed(waitercases::discountRow(id, extra));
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

    Shift general;
};
