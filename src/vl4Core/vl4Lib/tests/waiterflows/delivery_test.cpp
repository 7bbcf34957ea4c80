/*
 * Runs change_delivery_order_status_flow on orders written straight into the store, then reads
 * back the order and its outbox rows. Without cancel_order a call moves the status one step along
 * a fixed chain; with it the order ends as closed. The flow acts on the order named in its
 * arguments and does not fall back to the current one.
 */
#include "waiterflowsfixture.h"

#include "entities/order.h"

using namespace waiterflows;

namespace {

class DeliveryStatusTest : public WaiterFlowsTest
{
protected:
    QString addOrder(const QString& status)
    {
        const QString uuid = newUuid();
        insertRow("order", {{"uuid", uuid}, {"number", "5"}, {"status", status}, {"is_delivery", 1},
                            {"created_at", 10}, {"updated_at", 10}});
        return uuid;
    }
    QString status(const QString& uuid) { return logic->order(uuid).order().result().status; }
};

TEST_F(DeliveryStatusTest, OneStepAlongTheChainOrClosed)
{
    struct Case
    {
        const char* from;
        bool cancel;
        const char* to;
    };
    // Statuses match exactly, so "Created" and the empty string stay as they are; given and closed
    // have no next step.
    const Case cases[] = {
        {"created", false, "production"}, {"production", false, "preparation"}, {"preparation", false, "produced"},
        {"produced", false, "to_client"}, {"to_client", false, "given"},        {"given", false, "given"},
        {"closed", false, "closed"},      {"Created", false, "Created"},        {"", false, ""},
        {"production", true, "closed"},   {"given", true, "closed"},            {"closed", true, "closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.cancel ? " cancelled" : ""));
        const QString uuid = addOrder(c.from);
        EXPECT_EQ(run("change_delivery_order_status_flow", {{"order_uuid", uuid}, {"cancel_order", c.cancel}}),
                  QStringList());
        EXPECT_EQ(status(uuid), c.to);
        const QList<QJsonObject> rows = outbox("order", uuid);
        ASSERT_EQ(rows.size(), 1);
        // Cancelling a closed order still sends status, while a call that leads nowhere queues a
        // row without it. updated_at moves on from 10 either way.
        const bool assigned = c.cancel || QString(c.from) != QString(c.to);
        EXPECT_EQ(keysOf(rows.first()), assigned ? keys({"status"}) : keys({}));
        EXPECT_GT(logic->order(uuid).order().result().updated_at, 10);
    }
}

TEST_F(DeliveryStatusTest, TheOrderMustBeNamed)
{
    const QString current = addOrder("created");
    env->currentOrder.setValue(logic->order(current).order().result());
    EXPECT_EQ(run("change_delivery_order_status_flow", {}), QStringList({"Заказ не выбран", ""}));
    EXPECT_EQ(run("change_delivery_order_status_flow", {{"order_uuid", "nope"}}), QStringList({"Заказ не найден", ""}));
    EXPECT_EQ(status(current), "created");
    EXPECT_EQ(count("sync"), 0);
}

} // namespace
