/*
 * Runs the warehouse save and remove flows against the fixture's store and checks the answer each
 * gives and the request rows it leaves in `http_sync`. A save or a remove changes only that queue;
 * the cloud sees the change when `push()` sends the rows, which the last test follows from create
 * to delete. The date tests set a closing date and the point's zone in the shared `env` first,
 * because the save flow compares a document's dates with them. Queue rows stay for the whole of a
 * test, so table-driven cases either compare counts or look at the last row.
 */
#include "cloudflowsfixture.h"

#include "entities/sync.h"
#include "scopedtimezone.h"

#include <QTimeZone>

using namespace waiterflows;

namespace {

class WarehouseFlowsTest : public CloudFlowsTest
{
protected:
    // The queued request rows, oldest first.
    QList<Sync> queued()
    {
        QList<Sync> rows;
        QSqlQuery query(store.db());
        // Rows already delivered have `is_sync` set or are gone, so after a successful `push()`
        // this list is empty. The order by `id` is what lets tests take `last()` as the row of the
        // latest flow.
        query.exec("SELECT * FROM http_sync WHERE is_sync = 0 ORDER BY id");
        while (query.next()) {
            Sync row;
            row.fromQuery(query);
            rows << row;
        }
        return rows;
    }
    void setClosing(const QDate& date, const QString& timezone)
    {
        CommonConfig common;
        // The seconds are midnight in the system's zone, yet they stand for a calendar date and
        // not a moment. With New York as the system and Kathmandu as the point, closing on
        // 2026-03-08 is stored as 05:00 UTC that day, while 02:30 in Kathmandu is 20:45 UTC the
        // day before; the flow must still accept it.
        common.date_closing_financial_transactions = QDateTime(date, QTime(0, 0)).toSecsSinceEpoch();
        // Both configs are replaced whole, so every field not set here goes back to its default.
        env->commonConfig.setValue(common);
        PointConfig point;
        point.timezone = timezone;
        env->pointConfig.setValue(point);
    }
};

TEST_F(WarehouseFlowsTest, SaveQueuesAPostOrAPatchThatCarriesTheUuid)
{
    struct Case
    {
        const char* name;
        QJsonObject document;
        QStringList result;
        const char* operation;
        // The `id` expected in the queued body. A post must carry an explicit null: a missing key
        // reads as undefined, which does not equal `QJsonValue::Null`. The refused case leaves the
        // loop before this is compared.
        QJsonValue id;
    };
    const Case cases[] = {
        {"known document", {{"id", 17}, {"uuid", "doc-17"}, {"comment", "c"}}, {}, "patch", 17},
        {"new document", {{"uuid", "doc-new"}, {"comment", "c"}}, {}, "post", QJsonValue::Null},
        {"id 0 is new", {{"id", 0}, {"comment", "c"}}, {}, "post", QJsonValue::Null},
        {"known document without its uuid", {{"id", 18}}, {"Не указан документ", ""}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows of earlier cases are still queued, so each case is judged by growth: one more row
        // for a success, none for a refusal.
        const qsizetype before = queued().size();
        EXPECT_EQ(run("save_warehouse_api_flow", {{"tableName", "warehouse_writeoff"}, {"args", c.document}}), c.result);
        const QList<Sync> rows = queued();
        if (!c.result.isEmpty()) {
            EXPECT_EQ(rows.size(), before);
            continue;
        }
        // Stops the test here on a wrong count, since `last()` would otherwise be the row of an
        // earlier case or fail on an empty list.
        ASSERT_EQ(rows.size(), before + 1);
        const Sync row = rows.last();
        EXPECT_EQ(row.name, "warehouse_writeoff");
        EXPECT_EQ(row.body.value("type_operation").toString(), c.operation);
        EXPECT_EQ(row.body.value("id"), c.id);
        EXPECT_EQ(row.body.value("comment").toString(), "c");
        EXPECT_EQ(row.updated_by, UserId);
        // A given uuid must be kept, as it ties the queued row to the document. Without one the
        // flow makes its own, 36 characters long: a UUID with hyphens and no braces.
        if (c.document.contains("uuid"))
            EXPECT_EQ(row.entity_uuid, c.document.value("uuid").toString());
        else
            EXPECT_EQ(row.entity_uuid.size(), 36);
    }
    // Two saves of a document without a uuid are two entities.
    run("save_warehouse_api_flow", {{"tableName", "warehouse_writeoff"}, {"args", QJsonObject{{"comment", "c"}}}});
    const QList<Sync> rows = queued();
    EXPECT_NE(rows.at(rows.size() - 1).entity_uuid, rows.at(rows.size() - 2).entity_uuid);
}

TEST_F(WarehouseFlowsTest, OnlyTheCloudsWarehouseResourcesAreNamed)
{
    // Names must match exactly: paths, the cloud's own spelling with a slash, an empty name and
    // upper case are all refused, by both flows. The refused name comes back as the description.
    for (const char* name : {"orders", "../orders", "warehouse_writeoff/../../orders", "warehouse/invoices", "", "WAREHOUSE_INVOICE"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run("save_warehouse_api_flow", {{"tableName", name}, {"args", QJsonObject{{"comment", "c"}}}}),
                  QStringList({"Неизвестный тип документа", name}));
        EXPECT_EQ(run("remove_warehouse_api_flow", {{"tableName", name}, {"id", 5}}),
                  QStringList({"Неизвестный тип документа", name}));
    }
    EXPECT_TRUE(queued().isEmpty());
    // The accepted names, so that a flow refusing everything would not pass this test.
    for (const char* name : {"warehouse_invoice", "warehouse_writeoff", "warehouse_inventory"})
        EXPECT_EQ(run("save_warehouse_api_flow", {{"tableName", name}, {"args", QJsonObject{{"comment", "c"}}}}),
                  QStringList())
            << name;
}

TEST_F(WarehouseFlowsTest, DatesBeforeTheClosingDateInThePointsZone)
{
    struct Case
    {
        const char* name;
        const char* zone;
        const char* table;
        QJsonObject document;
        QStringList result;
    };
    const QStringList processedEarly{"Дата проведения не может быть раньше разрешенной", ""};
    const QStringList docEarly{"Входящая дата не может быть раньше разрешенной", ""};
    // Closing is 2024-03-10 in each case. The comparison is strict, so midnight of that day passes
    // and one second less is refused; a date that cannot be read counts as too early. The last two
    // cases share their dates: processing on the 11th passes, and the `doc_date` of the 9th stops
    // only the invoice.
    const Case cases[] = {
        {"a second before midnight", "+05:00", "warehouse_writeoff", {{"processed_at", "2024-03-09 23:59:59"}}, processedEarly},
        {"midnight", "+05:00", "warehouse_writeoff", {{"processed_at", "2024-03-10 00:00:00"}}, {}},
        {"midnight in another zone", "Asia/Vladivostok", "warehouse_writeoff", {{"processed_at", "2024-03-10 00:00:00"}}, {}},
        {"unreadable date", "UTC", "warehouse_writeoff", {{"processed_at", "10.03.2024"}}, processedEarly},
        {"invoice dated early", "UTC+3", "warehouse_invoice",
         {{"processed_at", "2024-03-11 10:00:00"}, {"doc_date", "2024-03-09 12:00:00"}}, docEarly},
        {"other documents have no doc date test", "UTC+3", "warehouse_inventory",
         {{"processed_at", "2024-03-11 10:00:00"}, {"doc_date", "2024-03-09 12:00:00"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setClosing(QDate(2024, 3, 10), c.zone);
        EXPECT_EQ(run("save_warehouse_api_flow", {{"tableName", c.table}, {"args", c.document}}), c.result);
    }
    // Without a closing date nothing is compared.
    env->commonConfig.setValue(CommonConfig());
    // The same kind of unreadable date that was refused above is accepted here, because it is
    // parsed for the comparison alone.
    EXPECT_EQ(run("save_warehouse_api_flow", {{"tableName", "warehouse_writeoff"}, {"args", QJsonObject{{"processed_at", "x"}}}}),
              QStringList());
}

// The point's dates are read in the point's zone whatever the system's zone:
// an hour the system's clocks skip is still a time of the point, and an hour
// the point's own clocks skip is the moment after the change, never a date
// before the closing.
TEST_F(WarehouseFlowsTest, DatesOfThePointAroundChangesOfTheClocks)
{
    struct Case
    {
        const char* name;
        const char* system;
        const char* point;
        QDate closing;
        const char* processedAt;
        bool refused;
    };
    const Case cases[] = {
        {"the hour the system skips", "Europe/Berlin", "Europe/Moscow", QDate(2026, 3, 10), "2026-03-29 02:30:00", false},
        {"the hour New York skips", "America/New_York", "Asia/Kathmandu", QDate(2026, 3, 8), "2026-03-08 02:30:00", false},
        {"the hour the point skips", "Europe/Moscow", "Europe/Berlin", QDate(2026, 3, 29), "2026-03-29 02:30:00", false},
        {"the half hour Lord Howe skips", "UTC", "Australia/Lord_Howe", QDate(2026, 10, 4), "2026-10-04 02:15:00", false},
        {"the hour the point has twice", "Europe/Moscow", "Europe/Berlin", QDate(2026, 10, 25), "2026-10-25 02:30:00", false},
        {"midnight of a day of 25 hours", "Europe/Berlin", "Europe/Berlin", QDate(2026, 10, 25), "2026-10-25 00:00:00", false},
        {"a second before it", "Europe/Berlin", "Europe/Berlin", QDate(2026, 10, 25), "2026-10-24 23:59:59", true},
        {"a second before midnight, west of UTC", "America/New_York", "-05:00", QDate(2026, 1, 10), "2026-01-09 23:59:59", true},
    };
    const QStringList processedEarly{"Дата проведения не может быть раньше разрешенной", ""};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before `setClosing`, which turns the closing date into seconds by the system's
        // zone.
        const ScopedTimeZone system(c.system);
        setClosing(c.closing, c.point);
        EXPECT_EQ(run("save_warehouse_api_flow",
                      {{"tableName", "warehouse_writeoff"}, {"args", QJsonObject{{"processed_at", c.processedAt}}}}),
                  c.refused ? processedEarly : QStringList());
    }
}

TEST_F(WarehouseFlowsTest, RemoveDropsOrQueuesADelete)
{
    PointConfig point;
    point.timezone = "+05:00";
    env->pointConfig.setValue(point);
    // Neither document has an `id`, so both wait as posts the cloud has not seen. Removing the
    // first must take its row out of the queue and leave the other's alone.
    run("save_warehouse_api_flow", {{"tableName", "warehouse_invoice"}, {"args", QJsonObject{{"uuid", "never-sent"}}}});
    run("save_warehouse_api_flow", {{"tableName", "warehouse_invoice"}, {"args", QJsonObject{{"uuid", "kept"}}}});
    EXPECT_EQ(run("remove_warehouse_api_flow", {{"tableName", "warehouse_invoice"}, {"uuid", "never-sent"}}), QStringList());
    QList<Sync> rows = queued();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().entity_uuid, "kept");

    // With an `id` the cloud knows the document, so a delete is queued although no row for `doc-5`
    // was waiting.
    EXPECT_EQ(run("remove_warehouse_api_flow", {{"tableName", "warehouse_invoice"}, {"id", 5}, {"uuid", "doc-5"}}),
              QStringList());
    rows = queued();
    ASSERT_EQ(rows.size(), 2);
    const QJsonObject body = rows.last().body;
    EXPECT_EQ(body.value("type_operation").toString(), "delete");
    EXPECT_EQ(body.value("id").toInt(), 5);
    // The point's local time of the removal.
    const QDateTime local = QDateTime::fromString(body.value("deleted_at").toString(), "yyyy-MM-dd HH:mm:ss");
    ASSERT_TRUE(local.isValid());
    // Reads the text back at the fixed offset of 18000 seconds. A time written in UTC would miss
    // by those five hours, far beyond the 120 seconds allowed for a slow run.
    EXPECT_LE(qAbs(QDateTime(local.date(), local.time(), QTimeZone(5 * 3600)).toSecsSinceEpoch() - nowSecs()), 120);
    EXPECT_EQ(run("remove_warehouse_api_flow", {{"tableName", "warehouse_invoice"}}), QStringList({"Не указан документ", ""}));
}

TEST_F(WarehouseFlowsTest, QueuedDocumentsReachTheCloudsResources)
{
    EXPECT_EQ(run("save_warehouse_api_flow",
                  {{"tableName", "warehouse_invoice"}, {"args", QJsonObject{{"uuid", "inv-1"}, {"comment", "первая"}}}}),
              QStringList());
    push();
    QJsonArray items = cloudItems("warehouse/invoices");
    ASSERT_EQ(items.size(), 1);
    // The cloud assigns the id; the later save and remove need it to become a PATCH and a DELETE
    // of this same document.
    const int id = items.first()["id"].toInt();
    EXPECT_EQ(items.first()["uuid"].toString(), "inv-1");
    // `type_operation` serves the queue, choosing the HTTP method, and must not end up in the
    // stored document.
    EXPECT_FALSE(items.first().toObject().contains("type_operation"));

    EXPECT_EQ(run("save_warehouse_api_flow", {{"tableName", "warehouse_invoice"},
                                              {"args", QJsonObject{{"id", id}, {"uuid", "inv-1"}, {"comment", "вторая"}}}}),
              QStringList());
    push();
    EXPECT_EQ(cloudItems("warehouse/invoices").first()["comment"].toString(), "вторая");
    EXPECT_EQ(lastResourceBody().value("uuid").toString(), "inv-1");

    EXPECT_EQ(run("remove_warehouse_api_flow", {{"tableName", "warehouse_invoice"}, {"id", id}, {"uuid", "inv-1"}}),
              QStringList());
    push();
    EXPECT_TRUE(cloudItems("warehouse/invoices").isEmpty());
    // The whole list is compared, so an extra or repeated request fails too: three pushes, one
    // request each, in the order of the flows.
    EXPECT_EQ(resourceRequests(), QStringList({"POST /terminal/v1/warehouse/invoices",
                                               QStringLiteral("PATCH /terminal/v1/warehouse/invoices/%1").arg(id),
                                               QStringLiteral("DELETE /terminal/v1/warehouse/invoices/%1").arg(id)}));
    EXPECT_TRUE(queued().isEmpty());
}

} // namespace
