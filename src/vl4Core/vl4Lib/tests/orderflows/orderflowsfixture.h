#pragma once

#include "entities/order.h"
#include "entities/receipt.h"
#include "entities/receiptitem.h"
#include "entities/shift.h"
#include "entities/user.h"
#include "flowstoretest.h"
#include "logcapture.h"
#include "repos/readerquery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QtConcurrent>

using flowtest::resultTexts;

// A store with the whole schema, an environment (user 7, an open general
// shift) and the services the order flows use; flows run through the
// factory exactly as the dispatcher runs them.
class OrderFlowsTest : public FlowStoreTest
{
protected:
    void SetUp() override
    {
        FlowStoreTest::SetUp();
        if (HasFatalFailure())
            return;
        User user;
        user.id = UserId;
        user.updated_at = 1;
        env->currentUser.setValue(user);
        openShift();
        watchTables();
    }

    template <class T>
    static void waitFor(const QFuture<T>& future, int timeoutMs = 20000)
    {
        flowtest::waitUntil([&] { return future.isFinished(); }, timeoutMs);
    }

    // --- seeding -------------------------------------------------------------

    static QString uuid() { return flowtest::newUuid(); }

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
        insertRow(QStringLiteral("menu"), with(row, extra));
    }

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

    Receipt addReceipt(const Order& order, const QVariantMap& fields = {})
    {
        return FlowStoreTest::addReceipt(
            order, with({{"legal_entity_uuid", QStringLiteral("le-1")}, {"taxation", QStringLiteral("osn")}}, fields));
    }

    ReceiptItem addItem(const Receipt& receipt, int menuId, const QVariantMap& fields = {})
    {
        return addItemAt(receipt, menuId, 100, with({{"created_by", 3}}, fields));
    }

    // --- reading -------------------------------------------------------------

    // The outbox rows of one record: their body keys, sorted and joined.
    QStringList outboxKeys(const QString& table, const QString& entityUuid)
    {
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
        return QJsonDocument::fromJson(
                   scalar(QStringLiteral("SELECT body FROM sync WHERE name = ? AND entity_uuid = ? ORDER BY id DESC"),
                          {table, entityUuid})
                       .toString()
                       .toUtf8())
            .object();
    }
};
