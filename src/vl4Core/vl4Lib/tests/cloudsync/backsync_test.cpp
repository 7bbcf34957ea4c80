#include "api/asynchttprequest.h"
#include "api/vlapi.h"
#include "appcore/appenv.h"
#include "appcore/quitsequence.h"
#include "cloudsynctestutil.h"
#include "logcapture.h"
#include "services/syncdb/backsyncdbservice.h"
#include "services/syncdb/shared/cloudhandover.h"
#include "services/syncdb/syncdatareceiver.h"
#include "tempstore.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

#include <memory>

using namespace cloudsynctest;

namespace {

// Local orders are planted under these uuids to meet the cloud's rows with the same key.
const QString Order17 = QStringLiteral("0d000000-0000-4000-8000-000000000017");
const QString Order18 = QStringLiteral("0d000000-0000-4000-8000-000000000018");

// What the service emitted, from whichever thread it emitted it.
struct Recorder
{
    // Guards all the fields below, as signals can come from pool threads while the test reads. It
    // is not recursive, so a test must release it before it starts another round.
    mutable QMutex mutex;
    QStringList tablesSynced;
    QStringList notices;
    QStringList errors;
    int firstSyncFinished = 0;
    int syncFinished = 0;
    int httpSyncFinished = 0;

    // Connects directly, so each signal is noted in the thread that emits it, before that code
    // goes on and without waiting for this thread's event loop. Call it before the first round, or
    // the early signals are missed.
    void attach(BackSyncDBService& service)
    {
        QObject::connect(&service, &ISyncDBService::tableSynced, &service, [this](const QString& table) {
            QMutexLocker lock(&mutex);
            tablesSynced << table;
        }, Qt::DirectConnection);
        QObject::connect(&service, &ISyncDBService::firstSyncFinished, &service, [this] {
            QMutexLocker lock(&mutex);
            ++firstSyncFinished;
        }, Qt::DirectConnection);
        QObject::connect(&service, &ISyncDBService::syncFinished, &service, [this] {
            QMutexLocker lock(&mutex);
            ++syncFinished;
        }, Qt::DirectConnection);
        QObject::connect(&service, &BackSyncDBService::httpSyncFinished, &service, [this] {
            QMutexLocker lock(&mutex);
            ++httpSyncFinished;
        }, Qt::DirectConnection);
        // Keeps the text of a notice and drops its type and flag; for errors below, the title
        // alone is kept.
        QObject::connect(&service, &IService::push, &service, [this](PushType, const QString& text, bool) {
            QMutexLocker lock(&mutex);
            notices << text;
        }, Qt::DirectConnection);
        QObject::connect(&service, &IService::error, &service, [this](const QString& title, const QString&) {
            QMutexLocker lock(&mutex);
            errors << title;
        }, Qt::DirectConnection);
    }
};

// The service gets pointers to api and env, which are declared before it and so outlive it.
class BackSyncTest : public ::testing::Test
{
protected:
    // Starting the server process once is enough for the suite; SetUp checks startError() for each
    // test, so a failed start shows up with its reason.
    static void SetUpTestSuite() { standin = new Standin(); }
    static void TearDownTestSuite()
    {
        delete standin;
        standin = nullptr;
    }

    BackSyncTest()
    {
        installSchema(store);
        standin->control("POST", "/reset");
        api.setUseHttps(false);
        api.setDomain(standin->host());
        SyncConfig config;
        config.http_sync_ms = 30000;
        env.syncConfig.setValue(config);
        recorder.attach(service);
    }

    void SetUp() override
    {
        ASSERT_TRUE(standin->startError().isEmpty()) << standin->startError().toStdString();
        const QFuture<QJsonObject> token = api.requestToken("127", TerminalUuid);
        ASSERT_TRUE(waitForFuture(token));
        // The token's text is kept so that a test can search the log for it.
        accessToken = token.result().value("access_token").toString();
        ASSERT_FALSE(accessToken.isEmpty());
    }

    // The recorder is declared after the service and is destroyed before it, so a task that still
    // emitted signals then would write into a dead object.
    void TearDown() override
    {
        // No task of the service may outlive the test's objects.
        service.stop();
    }

    // Runs one round of the table exchange, which also carries the `sync` outbox. The future
    // finishes after a failed exchange as well, so this proves only that the round ended; the
    // caller must check its result in the store, the log or the recorder.
    void pull()
    {
        const QFuture<void> done = service.terminalSync(true);
        ASSERT_TRUE(waitForFuture(done, 20000));
    }
    // The same for the `http_sync` outbox: a round cut short by a server error also counts as
    // finished here.
    void push()
    {
        const QFuture<void> done = service.httpSync(true);
        ASSERT_TRUE(waitForFuture(done, 20000));
    }

    int count(const QString& sql, const QVariantList& values = {}) const { return store.scalar(sql, values).toInt(); }

    // Adds an unsent row to the outbox `table`; `name` is the entity or resource it is for. The
    // entity's uuid is taken from the body and is an empty string when the body has none. All rows
    // get updated_by 3, which a test below looks for in the sent record.
    void queue(const QString& table, const QString& uuid, const QString& name, const QJsonObject& body)
    {
        store.exec(QStringLiteral("INSERT INTO `%1` (uuid, entity_uuid, name, body, is_sync, updated_by, updated_at) "
                                  "VALUES (?, ?, ?, ?, 0, 3, 100)")
                       .arg(table),
                   {uuid, body.value("uuid").toString(QStringLiteral("")), name,
                    QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))});
    }
    // True for is_sync 1 alone: a waiting row (0), a row kept as failed (2) and a missing row all
    // give false.
    bool isSent(const QString& table, const QString& uuid) const
    {
        return store.scalar(QStringLiteral("SELECT is_sync FROM `%1` WHERE uuid = ?").arg(table), {uuid}).toInt() == 1;
    }

    // The recorded requests come oldest first, so last() is the latest round and an index follows
    // the order of sending.
    QJsonArray syncRequests() const { return standin->requests("sync-db"); }
    QJsonArray resourceRequests() const { return standin->requests("resource"); }

    static Standin* standin;
    TempStore store;
    AppEnv env;
    VLAPI api;
    BackSyncDBService service{&api, &env};
    Recorder recorder;
    QString accessToken;
};

Standin* BackSyncTest::standin = nullptr;

} // namespace

TEST_F(BackSyncTest, FirstPullAsksForEverySyncedTableAndFillsTheStore)
{
    pull();

    const QJsonArray requests = syncRequests();
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject first = requests.at(0).toObject();
    EXPECT_EQ(first.value("violations").toArray().size(), 0) << QJsonDocument(first).toJson().toStdString();
    const QJsonObject query = first.value("query").toObject();
    QStringList asked;
    for (const QJsonValue& table : query.value("return_only[]").toArray())
        asked << table.toString();
    // Compares the order of the names as well as the names themselves. The fixed count below
    // notices a table that drops out of the map, which this comparison alone would not.
    EXPECT_EQ(asked, service.syncTableMap().keys());
    EXPECT_EQ(asked.size(), 55);
    // The pull asks from 30 seconds before the last update, and that is 0 on a new store: 0 - 30 =
    // -30.
    EXPECT_EQ(query.value("updated_after").toArray(), QJsonArray{"-30"});
    EXPECT_TRUE(first.value("raw_query").toString().endsWith("updated_after=-30"));

    EXPECT_EQ(count("SELECT COUNT(*) FROM `order`"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM menu"), 6);
    EXPECT_EQ(count("SELECT COUNT(*) FROM config WHERE key = 'terminal'"), 1);
    const qint64 lastUpdate = env.lastUpdate.value();
    EXPECT_GT(lastUpdate, 0);
    // The time of the last update is kept both in env and in the store's config table, and the two
    // must agree.
    EXPECT_EQ(store.scalar("SELECT value FROM config WHERE key = 'last_update'").toLongLong(), lastUpdate);
    {
        // The lock is held in a block of its own, because the recorder's slots take the same mutex
        // during the next pull and would block on it.
        QMutexLocker lock(&recorder.mutex);
        EXPECT_TRUE(recorder.tablesSynced.contains("order"));
        EXPECT_TRUE(recorder.tablesSynced.contains("menu"));
        EXPECT_TRUE(recorder.tablesSynced.contains("config"));
        EXPECT_EQ(recorder.firstSyncFinished, 1);
        EXPECT_EQ(recorder.syncFinished, 1);
    }

    pull();
    const QJsonObject second = syncRequests().last().toObject();
    // The second pull overlaps the first by the same 30 seconds: a last update of 1700000000 would
    // ask from 1699999970.
    EXPECT_EQ(second.value("query").toObject().value("updated_after").toArray(),
              QJsonArray{QString::number(lastUpdate - 30)});
    QMutexLocker lock(&recorder.mutex);
    // The first sync is announced once per service, while syncFinished comes with each of the two
    // pulls.
    EXPECT_EQ(recorder.firstSyncFinished, 1);
    EXPECT_EQ(recorder.syncFinished, 2);
}

TEST_F(BackSyncTest, PullKeepsNewerOrdersAndReplacesOtherTablesByKey)
{
    // More than a day ahead, so the local rows stamped with it are newer than the cloud's.
    const qint64 future = QDateTime::currentSecsSinceEpoch() + 100000;
    store.exec("INSERT INTO `order` (uuid, comment, updated_at) VALUES (?, 'local newer', ?)", {Order17, future});
    store.exec("INSERT INTO `order` (uuid, comment, updated_at) VALUES (?, 'local older', 1)", {Order18});
    // The local menu row is newer too, yet it must lose: the times are compared for orders but not
    // for this table, where the cloud's row replaces the one with the same key.
    store.exec("INSERT INTO menu (id, uuid, name, price, is_bulk, is_active, is_free_price, sort_position, "
               "created_at, updated_at) VALUES (101, 'x', 'local menu', 1, 0, 1, 0, 1, 1, ?)",
               {future});

    pull();

    EXPECT_EQ(store.scalar("SELECT comment FROM `order` WHERE uuid = ?", {Order17}).toString(), "local newer");
    EXPECT_EQ(store.scalar("SELECT updated_at FROM `order` WHERE uuid = ?", {Order17}).toLongLong(), future);
    EXPECT_NE(store.scalar("SELECT comment FROM `order` WHERE uuid = ?", {Order18}).toString(), "local older");
    // The number comes from the cloud's row, so the older local order was really replaced and not
    // just stripped of its comment.
    EXPECT_EQ(store.scalar("SELECT number FROM `order` WHERE uuid = ?", {Order18}).toString(), "18");
    EXPECT_EQ(store.scalar("SELECT name FROM menu WHERE id = 101").toString(), QStringLiteral("Борщ"));
}

TEST_F(BackSyncTest, CompressedAndPlainRepliesAreBothApplied)
{
    struct Case {
        const char* fault;
        const char* encoding;
    };
    for (const Case& c : {Case{nullptr, "gzip"}, Case{"plain", nullptr}}) {
        SCOPED_TRACE(c.encoding ? c.encoding : "none");
        // The orders and the last update are cleared so that the second case cannot pass on what
        // the first one stored.
        store.exec("DELETE FROM `order`");
        env.lastUpdate.setValue(0);
        standin->control("DELETE", "/faults");
        if (c.fault)
            standin->addFault({{"kind", c.fault}, {"path", "/v2/sync-db"}});
        pull();
        const QJsonObject response = syncRequests().last().toObject().value("response").toObject();
        EXPECT_EQ(response.value("status").toInt(), 200);
        EXPECT_EQ(response.value("encoding"), c.encoding ? QJsonValue(c.encoding) : QJsonValue(QJsonValue::Null));
        EXPECT_EQ(count("SELECT COUNT(*) FROM `order`"), 3);
    }
}

TEST_F(BackSyncTest, UnknownContentEncodingFailsThePullAndChangesNothing)
{
    LogCapture log;
    // The reply names an encoding that the terminal does not accept, so the body must not be
    // applied.
    standin->addFault({{"kind", "encoding"}, {"value", "deflate"}, {"path", "/v2/sync-db"}});

    pull();

    EXPECT_EQ(count("SELECT COUNT(*) FROM `order`"), 0);
    // As the last update stays at 0, the next pull asks for the same span again and nothing is
    // lost.
    EXPECT_EQ(env.lastUpdate.value(), 0);
    EXPECT_EQ(log.matching("[SYNC] op=sent status=error msg=\"Неизвестный тип данных от сервера\"").size(), 1)
        << log.messages().join('\n').toStdString();
    QMutexLocker lock(&recorder.mutex);
    ASSERT_EQ(recorder.notices.size(), 1); // before the first sync every failure is told at once
    EXPECT_TRUE(recorder.notices.first().contains("Неизвестный тип данных от сервера"));
    EXPECT_EQ(recorder.firstSyncFinished, 0);
}

TEST_F(BackSyncTest, OutboxRowsTravelWithThePullOnceEvenAcrossAnOutage)
{
    const QJsonObject order{{"uuid", "0d000000-0000-4000-8000-0000000000aa"}, {"number", "99"},
                            {"created_at", 100}, {"updated_at", QDateTime::currentSecsSinceEpoch()}};
    queue("sync", "s-1", "order", order);

    ASSERT_TRUE(standin->refuse());
    pull();
    EXPECT_FALSE(isSent("sync", "s-1"));
    ASSERT_TRUE(standin->resume());

    // The first of these pulls carries the row and the second must not carry it again.
    pull();
    pull();
    EXPECT_TRUE(isSent("sync", "s-1"));
    int carried = 0;
    // Searches the bodies of all recorded pulls for the order, so a repeat in any later round
    // would raise the count above 1.
    for (const QJsonValue& request : syncRequests()) {
        for (const QJsonValue& item : request.toObject().value("body").toArray()) {
            const QJsonObject entity = item.toObject();
            if (entity.value("fields").toObject().value("uuid") == order.value("uuid")) {
                ++carried;
                EXPECT_EQ(entity.value("table"), "order");
                // The body has no updated_by; the value 3 comes from the outbox row's own column.
                EXPECT_EQ(entity.value("fields").toObject().value("updated_by"), 3);
            }
        }
    }
    EXPECT_EQ(carried, 1);
    EXPECT_EQ(standin->controlObject("GET", "/tables/order").value("rows").toArray().size(), 4); // the venue's three and the pushed one
    // The echo of the pushed order came back with the same pull.
    EXPECT_EQ(count("SELECT COUNT(*) FROM `order` WHERE number = '99'"), 1);
}

// The queue never blocks: rows ahead of a valid one that no request can
// send are marked sent once (one log line each, not one per round); a row
// the cloud refuses for good is tried RefusedAttempts times, then kept as
// failed with the cloud's answer and sent no more; the valid row goes out.
TEST_F(BackSyncTest, PushNeverBlocksOnRowsItCannotSendOrTheCloudRefuses)
{
    SyncConfig config = env.syncConfig.value();
    config.rows_to_sent = 3; // the three bad rows fill the first round
    env.syncConfig.setValue(config);
    LogCapture log;
    queue("http_sync", "h-unknown", "unknown_resource", {{"type_operation", "post"}});
    queue("http_sync", "h-put", "warehouse_writeoff", {{"type_operation", "put"}, {"id", 1}});
    queue("http_sync", "h-refused", "warehouse_writeoff", {{"type_operation", "patch"}, {"id", 999999}});
    queue("http_sync", "h-valid", "warehouse_writeoff", {{"type_operation", "post"}, {"reason", "broken"}});

    // Gives "is_sync/attempts": "0/1" waits after one refusal, "1/0" is marked as sent without
    // one, and "2/3" is kept as failed after three.
    const auto state = [&](const QString& uuid) {
        return store.scalar(QStringLiteral("SELECT is_sync || '/' || attempts FROM http_sync WHERE uuid = ?"), {uuid})
            .toString();
    };
    // With room for three rows, this round takes the two that cannot be sent and the refused one.
    // h-valid is fourth and is not reached.
    push();
    EXPECT_EQ(state("h-unknown"), "1/0");
    EXPECT_EQ(state("h-put"), "1/0");
    EXPECT_EQ(state("h-refused"), "0/1");
    EXPECT_EQ(state("h-valid"), "0/0");
    // The two unsendable rows are out of the queue now, so the round takes h-refused again and
    // then h-valid.
    push();
    EXPECT_EQ(state("h-refused"), "0/2");
    EXPECT_EQ(state("h-valid"), "1/0") << "rows ahead never hold a valid row back";
    push();
    EXPECT_EQ(state("h-refused"), "2/3") << "kept as failed after its last attempt";
    // Nothing is left to send in the fourth round: the failed row is not picked up again.
    push();
    EXPECT_EQ(state("h-refused"), "2/3");

    QStringList methods;
    for (const QJsonValue& request : resourceRequests())
        methods << request.toObject().value("method").toString();
    // The first round sent one PATCH, the second a PATCH and the POST, and the third the last
    // PATCH. The unsendable rows and the fourth round made no request.
    EXPECT_EQ(methods, (QStringList{"PATCH", "PATCH", "POST", "PATCH"}));
    EXPECT_EQ(standin->controlObject("GET", "/resources/warehouse_writeoffs").value("items").toArray().size(), 1);

    const QJsonObject answer =
        QJsonDocument::fromJson(
            store.scalar(QStringLiteral("SELECT answer FROM http_sync WHERE uuid = 'h-refused'")).toString().toUtf8())
            .object();
    // The cloud's refusal is stored with the row as JSON, with the HTTP status next to the
    // answer's body.
    EXPECT_EQ(answer.value("status").toInt(), 404);
    EXPECT_EQ(answer.value("body").toObject().value("code").toInt(), 404);
    EXPECT_EQ(log.matching("no request for this resource and operation, marked as sent").size(), 2);
    // One line for each of the three attempts; the last of them also says that the row is kept as
    // failed.
    EXPECT_EQ(log.matching("row=\"h-refused\"").size(), 3);
    EXPECT_EQ(log.matching("kept=failed").size(), 1);
    // Neither sent nor failed rows count as unsent.
    ASSERT_TRUE(waitForFuture(env.syncModel.update()));
    EXPECT_EQ(env.syncModel.rowCount(), 0);
}

// Requests the cloud keeps failing for a while (408, 429, 5xx, 401) are not
// refusals: the round ends and the row waits, however many rounds it takes.
TEST_F(BackSyncTest, PushKeepsRowsTheCloudCannotTakeNowWithoutCountingAttempts)
{
    queue("http_sync", "h-1", "warehouse_writeoff", {{"type_operation", "post"}, {"reason", "r1"}});
    for (const int status : {408, 429, 500, 503, 401}) {
        SCOPED_TRACE(status);
        // With a count of 1 the fault is used up by one request, so each status meets exactly one
        // push.
        standin->addFault({{"path", "/terminal/v1/warehouse/writeoffs"}, {"kind", "status"}, {"status", status},
                           {"count", 1}});
        push();
        // The row still shows no attempt after all five failures, which is more than the three
        // that would make a refused row fail for good.
        EXPECT_EQ(store.scalar("SELECT is_sync || '/' || attempts FROM http_sync WHERE uuid = 'h-1'").toString(),
                  "0/0");
    }
    push();
    EXPECT_TRUE(isSent("http_sync", "h-1"));
}

// A create whose answer was lost (the terminal gave up waiting, or stopped)
// is sent again unchanged, named by the terminal's uuid for the document, so
// the cloud makes the document once.
TEST_F(BackSyncTest, ACreateWhoseAnswerWasLostIsNotMadeTwice)
{
    // Inserted directly because queue() takes the entity's uuid from the body, and this body has
    // none. Here 'w-doc-1' stands in the entity_uuid column alone, and it must reach the cloud as
    // the document's uuid.
    store.exec(QStringLiteral("INSERT INTO http_sync (uuid, entity_uuid, name, body, is_sync, updated_by, updated_at) "
                              "VALUES ('h-doc', 'w-doc-1', 'warehouse_writeoff', ?, 0, 3, 100)"),
               {QStringLiteral(R"({"type_operation":"post","id":null,"reason":"spilt"})")});
    standin->addFault({{"path", "/terminal/v1/warehouse/writeoffs"}, {"method", "POST"}, {"kind", "delay"},
                       {"ms", 600000}, {"count", 1}});
    api.setTimeouts(300, 10000);
    push();
    EXPECT_FALSE(isSent("http_sync", "h-doc"));
    // The cloud makes the document after all, once the held answer goes.
    standin->control("DELETE", "/faults");
    // The push below may start only when the first request has made its document; otherwise the
    // test would not show that a repeat is recognised.
    ASSERT_TRUE(waitFor([&] {
        return standin->controlObject("GET", "/resources/warehouse_writeoffs").value("items").toArray().size() == 1;
    }));
    api.setTimeouts(VLAPI::DefaultTimeoutMs, VLAPI::TokenTimeoutMs);

    push();
    EXPECT_TRUE(isSent("http_sync", "h-doc"));
    const QJsonArray items = standin->controlObject("GET", "/resources/warehouse_writeoffs").value("items").toArray();
    // Two requests but one document: the cloud knew the second by the uuid the terminal had given
    // it.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().toObject().value("uuid").toString(), "w-doc-1");
    const QJsonArray requests = resourceRequests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(0).toObject().value("body"), requests.at(1).toObject().value("body"))
        << "sent again unchanged";
}

// At quit the cloud gets a short grace: a request it has not answered by then
// (a stalled link) ends as a timed-out one does, so that the quit does not
// wait for the requests' own time-outs; the row it carried stays queued and
// goes at the next start, and the cloud makes its document once.
TEST_F(BackSyncTest, AQuitWaitsForAStalledCloudOnlyItsGraceAndSendsTheRowAtTheNextStart)
{
    store.exec(QStringLiteral("INSERT INTO http_sync (uuid, entity_uuid, name, body, is_sync, updated_by, updated_at) "
                              "VALUES ('h-quit', 'w-doc-quit', 'warehouse_writeoff', ?, 0, 3, 100)"),
               {QStringLiteral(R"({"type_operation":"post","id":null,"reason":"spilt"})")});
    // Both the pull and the push stall far beyond any bound of the test; the
    // requests' own time-outs are longer still.
    standin->addFault({{"path", "/v2/sync-db"}, {"kind", "delay"}, {"ms", 600000}});
    // No count is given here, so the stall does not end after one request but lasts until the
    // faults are deleted.
    standin->addFault({{"path", "/terminal/v1/warehouse/writeoffs"}, {"method", "POST"}, {"kind", "delay"},
                       {"ms", 600000}});
    SyncConfig config = env.syncConfig.value();
    // The service's own limit is raised to ten minutes like those of the api, so that none of them
    // can end the stalled requests before the quit does.
    config.http_sync_timeout_ms = 600000;
    env.syncConfig.setValue(config);
    api.setTimeouts(600000, 600000);
    // A flush made offline ends at once without sending anything, and the test would then prove
    // nothing.
    env.isOnline.setValue(true);

    // The safety valve: should the quit wait for the stalled cloud, the held
    // answers are let go after a minute, so that the test ends (and fails).
    bool valveOpened = false;
    QTimer valve;
    valve.setSingleShot(true);
    QObject::connect(&valve, &QTimer::timeout, [&] {
        valveOpened = true;
        standin->control("DELETE", "/faults");
    });
    // A minute is far above what the quit should need and far below the ten minutes of the stall,
    // so the valve opens only when the quit hangs on the cloud.
    valve.start(60000);
    // The quit calls flush(), whose pull and push both run into the delays above.
    QuitSequence::run(nullptr, 1, [this] { service.flush(); }, {&service}, 200);
    valve.stop();
    // The deadline is shared by all requests, not owned by this api. It is lifted here, as the
    // push below and the tests that follow must not be bound by the one from the quit.
    AsyncHttpRequest::endAllBy(QDeadlineTimer(QDeadlineTimer::Forever));
    EXPECT_FALSE(valveOpened) << "the quit waited for the stalled cloud";
    EXPECT_FALSE(isSent("http_sync", "h-quit"));

    // The next start: the cloud answers again.
    standin->control("DELETE", "/faults");
    api.setTimeouts(VLAPI::DefaultTimeoutMs, VLAPI::TokenTimeoutMs);
    push();
    EXPECT_TRUE(isSent("http_sync", "h-quit"));
    // The document is waited for, and the check after it makes sure that there is still exactly
    // one.
    ASSERT_TRUE(waitFor([&] {
        return standin->controlObject("GET", "/resources/warehouse_writeoffs").value("items").toArray().size() == 1;
    }));
    EXPECT_EQ(standin->controlObject("GET", "/resources/warehouse_writeoffs").value("items").toArray().size(), 1);
}

// A refused row does not hold back the rows queued after it; a failure that
// ends the round (a server error) leaves the rows accepted before it marked,
// so they never go out twice, and nothing unaccepted is marked.
TEST_F(BackSyncTest, PushMarksRowsOneByOneAroundRefusalsAndFailures)
{
    LogCapture log;
    // The order of the rows matters: a refusal first, then a row that passes, one that meets the
    // server error, and one that the ended round must not reach.
    queue("http_sync", "h-refused", "warehouse_writeoff", {{"type_operation", "patch"}, {"id", 999999}});
    queue("http_sync", "h-after", "warehouse_writeoff", {{"type_operation", "post"}, {"reason", "after"}});
    queue("http_sync", "h-failing", "warehouse_writeoff", {{"type_operation", "post"}, {"reason", "failing"}});
    queue("http_sync", "h-last", "warehouse_writeoff", {{"type_operation", "post"}, {"reason", "last"}});
    // The first POST passes (a delay of nothing), the second meets a server
    // error once: the round ends there.
    standin->addFault({{"path", "/terminal/v1/warehouse/writeoffs"}, {"method", "POST"}, {"kind", "delay"},
                       {"ms", 0}, {"count", 1}});
    // This fault takes effect on the second POST, because the first one uses up the delay fault
    // set before it.
    standin->addFault({{"path", "/terminal/v1/warehouse/writeoffs"}, {"method", "POST"}, {"kind", "status"},
                       {"status", 500}, {"count", 1}});

    push();
    const QJsonArray first = resourceRequests();
    // PATCH for h-refused, POST for h-after and POST for h-failing; h-last was not tried.
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first.at(0).toObject().value("method"), "PATCH");
    EXPECT_EQ(first.at(1).toObject().value("method"), "POST");
    EXPECT_EQ(first.at(2).toObject().value("method"), "POST");
    EXPECT_FALSE(isSent("http_sync", "h-refused"));
    EXPECT_TRUE(isSent("http_sync", "h-after")) << "a refused row never blocks the rows after it";
    EXPECT_FALSE(isSent("http_sync", "h-failing"));
    EXPECT_FALSE(isSent("http_sync", "h-last"));
    EXPECT_EQ(log.matching("row=\"h-refused\"").size(), 1);
    // The refusal has its own line with the row's name, while this one reports the server error
    // that ended the round.
    EXPECT_EQ(log.matching("[SYNC][HTTP] op=sent status=error msg=").size(), 1);

    // Next round: the refused row is tried again, the accepted one is not sent again.
    push();
    const QJsonArray second = resourceRequests();
    // Three more requests: the PATCH again, then h-failing and h-last. A repeat of h-after would
    // make it seven.
    ASSERT_EQ(second.size(), 6);
    EXPECT_EQ(second.at(3).toObject().value("method"), "PATCH");
    EXPECT_TRUE(isSent("http_sync", "h-failing"));
    EXPECT_TRUE(isSent("http_sync", "h-last"));
    EXPECT_FALSE(isSent("http_sync", "h-refused"));
    QStringList reasons;
    for (const QJsonValue& item :
         standin->controlObject("GET", "/resources/warehouse_writeoffs").value("items").toArray())
        reasons << item.toObject().value("reason").toString();
    // Sorted because the order of the documents is not at issue; what counts is that each reason
    // appears exactly once.
    reasons.sort();
    EXPECT_EQ(reasons, (QStringList{"after", "failing", "last"}));
}

TEST_F(BackSyncTest, PushKeepsRowsWhileTheCloudIsUnreachableAndSendsThemOnceAfter)
{
    LogCapture log;
    queue("http_sync", "h-1", "warehouse_writeoff", {{"type_operation", "post"}, {"reason", "r1"}});
    queue("http_sync", "h-2", "warehouse_invoice", {{"type_operation", "post"}, {"supplier", "s1"}});

    ASSERT_TRUE(standin->refuse());
    push();
    EXPECT_FALSE(isSent("http_sync", "h-1"));
    EXPECT_FALSE(isSent("http_sync", "h-2"));
    // One line for two waiting rows: the round ends at the first failed connection and does not
    // try the second row.
    EXPECT_EQ(log.matching("[SYNC][HTTP] op=sent status=error msg=").size(), 1);
    ASSERT_TRUE(standin->resume());

    push();
    // A second round after the recovery shows that the rows sent by the first do not go again.
    push();
    EXPECT_TRUE(isSent("http_sync", "h-1"));
    EXPECT_TRUE(isSent("http_sync", "h-2"));
    EXPECT_EQ(standin->controlObject("GET", "/resources/warehouse_writeoffs").value("items").toArray().size(), 1);
    EXPECT_EQ(standin->controlObject("GET", "/resources/warehouse_invoices").value("items").toArray().size(), 1);
    // One request for each row; the pushes made during the outage reached nobody.
    EXPECT_EQ(resourceRequests().size(), 2);
}

TEST_F(BackSyncTest, OneBadRowIsSkippedAndTheRestOfTheReplyApplies)
{
    LogCapture log;
    const qint64 cloudTime = 1700000000;
    // The device's clock is set to the cloud's time, so the reply's fixed timestamp does not raise
    // the wrong-clock error and `errors` can be checked for being empty.
    service.setClock([cloudTime] { return cloudTime; });
    // Makes a complete menu row apart from the name. Dish 2 gets a null name, which the store does
    // not take.
    auto dish = [](int id, const QJsonValue& name) {
        return QJsonObject{{"id", id},           {"uuid", QStringLiteral("m-%1").arg(id)},
                           {"name", name},       {"price", 100},
                           {"is_bulk", 0},       {"is_active", 1},
                           {"is_free_price", 0}, {"sort_position", 1},
                           {"created_at", 1},    {"updated_at", 1}};
    };
    const QJsonObject reply{{"timestamp", cloudTime},
                            {"tables", QJsonObject{{"menu", QJsonArray{dish(1, "soup"), dish(2, QJsonValue()),
                                                                       dish(3, "tea")}},
                                                   {"not_synced_here", QJsonArray{QJsonObject{{"id", 1}}}}}}};
    standin->addFault({{"kind", "reply"}, {"path", "/v2/sync-db"}, {"json", reply}});

    pull();

    // Soup and tea are stored; the row between them is skipped without undoing the first or
    // stopping the third.
    EXPECT_EQ(count("SELECT COUNT(*) FROM menu"), 2);
    // One bad row does not hold the last update back, so the next pull goes on from this reply's
    // time.
    EXPECT_EQ(env.lastUpdate.value(), cloudTime);
    EXPECT_EQ(log.matching("[SYNC] op=updateTable status=error table=\"menu\" row=\"m-2\"").size(), 1);
    QMutexLocker lock(&recorder.mutex);
    // The table that the terminal does not sync is passed over: it is not announced and causes no
    // error.
    EXPECT_EQ(recorder.tablesSynced, QStringList{"menu"});
    EXPECT_EQ(recorder.firstSyncFinished, 1);
    EXPECT_TRUE(recorder.errors.isEmpty());
}

TEST_F(BackSyncTest, DeviceClockMoreThanFiveMinutesOffIsReported)
{
    // Exactly 300 seconds off is still accepted in both directions, and 301 is not.
    for (const qint64 offset : {300, -300, 301, -301}) {
        SCOPED_TRACE(offset);
        {
            // The errors of the previous offset are removed, and the block gives the lock back
            // before pull(), whose signals need it.
            QMutexLocker lock(&recorder.mutex);
            recorder.errors.clear();
        }
        // The cloud's time is pinned so that the boundary does not depend on
        // a second ticking between the reply and the comparison.
        const qint64 cloudTime = 1765000000;
        standin->addFault({{"kind", "reply"},
                           {"path", "/v2/sync-db"},
                           {"json", QJsonObject{{"timestamp", cloudTime}, {"tables", QJsonObject{}}}}});
        // The offset is added to the very time that the reply carries, so the difference is exact:
        // 1765000000 + 301 is 301 seconds ahead.
        service.setClock([offset, cloudTime] { return cloudTime + offset; });
        pull();
        QMutexLocker lock(&recorder.mutex);
        EXPECT_EQ(recorder.errors.size(), std::abs(offset) > 300 ? 1 : 0);
        if (!recorder.errors.isEmpty()) {
            EXPECT_EQ(recorder.errors.first(), "Неправильно установлено время!");
        }
    }
}

TEST_F(BackSyncTest, SyncSwitchedOffReleasesStartUpWithoutAnyRequest)
{
    // A waiting row is queued as well, to show that switched-off sync neither pulls nor carries
    // the outbox.
    SyncConfig off;
    off.enabled = false;
    env.syncConfig.setValue(off);
    queue("sync", "s-1", "order", {{"uuid", "x"}});

    service.run();
    // The first sync is announced even though nothing was synced, so whoever waits for it at
    // start-up is let go.
    ASSERT_TRUE(waitFor([&] {
        QMutexLocker lock(&recorder.mutex);
        return recorder.firstSyncFinished == 1;
    }));
    ASSERT_TRUE(waitFor([&] { return service.isTimerActive(); }));
    EXPECT_EQ(syncRequests().size(), 0);
    EXPECT_FALSE(isSent("sync", "s-1"));
}

TEST_F(BackSyncTest, RunWhileOfflineEndsTheFirstSyncWaitOnce)
{
    env.isOnline.setValue(false);
    service.run();
    // The second run must not announce the first sync again, though it reports a finished sync
    // like the first, hence at least two of those.
    service.run();
    QMutexLocker lock(&recorder.mutex);
    EXPECT_EQ(recorder.firstSyncFinished, 1);
    EXPECT_GE(recorder.syncFinished, 2);
    // Offline, run() does not start the timer, unlike the run with sync switched off in the test
    // above.
    EXPECT_FALSE(service.isTimerActive());
    EXPECT_EQ(syncRequests().size(), 0);
}

TEST_F(BackSyncTest, FlushRunsOnThePoolWhileTheEventLoopKeepsTurning)
{
    queue("sync", "s-1", "order", {{"uuid", "0d000000-0000-4000-8000-0000000000bb"}, {"updated_at", 5}});
    queue("http_sync", "h-1", "warehouse_writeoff", {{"type_operation", "post"}});

    const QFuture<void> flushed = service.flush();
    // The exchanges of the flush need this thread's event loop: waiting with it turning must end.
    ASSERT_TRUE(waitForFuture(flushed, 20000));
    // One flush empties both outboxes: the order goes with a pull and the writeoff with a push.
    EXPECT_TRUE(isSent("sync", "s-1"));
    EXPECT_TRUE(isSent("http_sync", "h-1"));
    // The flush also leaves the timer running, although run() was not called in this test.
    EXPECT_TRUE(service.isTimerActive());

    // Offline there is nothing to wait for, so the future is already finished when it is returned.
    env.isOnline.setValue(false);
    EXPECT_TRUE(service.flush().isFinished());
}

TEST_F(BackSyncTest, AFlushRightBeforeTheServiceGoesSendsItsRowsAndEndsWell)
{
    queue("sync", "s-1", "order", {{"uuid", "0d000000-0000-4000-8000-0000000000bc"}, {"updated_at", 5}});
    queue("http_sync", "h-1", "warehouse_writeoff", {{"type_operation", "post"}});

    // The quit: the last flush, and the service goes at once.
    auto quitting = std::make_unique<BackSyncDBService>(&api, &env);
    const QFuture<void> flushed = quitting->flush();
    // The destructor returns only after the flush has done its exchanges, so both rows can be
    // checked right away.
    quitting.reset();
    EXPECT_TRUE(isSent("sync", "s-1")) << "the service waits for its flush before it goes";
    EXPECT_TRUE(isSent("http_sync", "h-1"));

    // The flush's continuation comes when the service is gone: it re-arms
    // nothing, and the flush ends as done, not as cancelled.
    ASSERT_TRUE(waitForFuture(flushed, 20000));
    EXPECT_FALSE(flushed.isCanceled());
}

TEST(CloudHandOverTest, RowsAreMadeOnlyForRecordsOfTheTablesTheCloudTakesBack)
{
    // Two of these entries become rows. The bare number 3 is no record, "unknown" is no table of
    // the cloud, the shift is an object where an array is expected, and config is not among the
    // tables taken back.
    const QList<Sync> rows = CloudHandOver::rows(QJsonObject{
        {"order", QJsonArray{QJsonObject{{"uuid", "o-1"}, {"updated_by", 4}, {"updated_at", 77}},
                             QJsonObject{{"uuid", "o-2"}, {"updated_by", 1.5}}, QJsonValue(3)}},
        {"unknown", QJsonArray{QJsonObject{{"uuid", "u-1"}}}},
        {"shift", QJsonObject{{"uuid", "s-1"}}},
        {"config", QJsonArray{QJsonObject{{"key", "sync-config"}}}},
    });
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).name, QStringLiteral("order"));
    EXPECT_EQ(rows.at(0).entity_uuid, QStringLiteral("o-1"));
    EXPECT_EQ(rows.at(0).updated_by, 4);
    EXPECT_EQ(rows.at(0).updated_at, 77);
    // The new rows are unsent, so the next exchange picks them up.
    EXPECT_FALSE(rows.at(0).is_sync);
    EXPECT_EQ(rows.at(1).entity_uuid, QStringLiteral("o-2"));
    EXPECT_EQ(rows.at(1).updated_by, 0) << "a number that is not whole reads as none";
    // Each outbox row gets a uuid of its own, separate from that of the record it carries.
    EXPECT_NE(rows.at(0).uuid, rows.at(1).uuid);
}

TEST_F(BackSyncTest, ImmediateRequestMapsTheOperationToItsPath)
{
    // The key names the resource and type_operation the method: "orders" with "delete" becomes
    // DELETE on /terminal/v1/orders/ followed by the uuid from the body.
    const QFuture<QJsonObject> deleted =
        service.httpRequestFuture({{"orders", QJsonObject{{"type_operation", "delete"}, {"uuid", Order18}}}});
    ASSERT_TRUE(waitForFuture(deleted));
    const QJsonArray requests = resourceRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).toObject().value("method"), "DELETE");
    EXPECT_EQ(requests.at(0).toObject().value("path"), "/terminal/v1/orders/" + Order18);

    // An empty object, a resource without an operation and an empty array ask for nothing: the
    // future finishes with an empty result and no request goes out.
    for (const QJsonObject& nothing : {QJsonObject{}, QJsonObject{{"tables", QJsonObject{}}},
                                       QJsonObject{{"orders", QJsonArray{}}}}) {
        const QFuture<QJsonObject> none = service.httpRequestFuture(nothing);
        ASSERT_TRUE(waitForFuture(none));
        EXPECT_TRUE(none.result().isEmpty());
    }
    EXPECT_EQ(resourceRequests().size(), 1);
}

TEST_F(BackSyncTest, TokensNeverReachTheLog)
{
    LogCapture log;
    // The rounds below are set to fail in two ways, a PATCH of an unknown document and a server
    // error on the first pull, so that error lines are among those searched.
    queue("http_sync", "h-1", "warehouse_writeoff", {{"type_operation", "patch"}, {"id", 424242}});
    standin->addFault({{"kind", "status"}, {"status", 500}, {"path", "/v2/sync-db"}, {"count", 1}});
    pull();
    pull();
    push();
    // With an empty log the loop below would pass without having checked anything.
    ASSERT_FALSE(log.messages().isEmpty());
    for (const QString& line : log.messages())
        EXPECT_FALSE(line.contains(accessToken)) << line.toStdString();
}

// A reply that breaks off (the gzip body cut short behind a dropped connection)
// or whose JSON breaks after its first rows fails the pull with the unreadable
// answer's error: nothing of it reaches the store, the pull stays where it
// was (lastUpdate, "last_update") and the outbox rows it carried stay unsent,
// so the next pull sends them again and brings the whole venue.
TEST_F(BackSyncTest, ACutOrBrokenReplyFailsThePullAndLeavesTheStoreAsItWas)
{
    store.exec("INSERT INTO hall (id, uuid, name, created_at, updated_at) VALUES (9, 'h-9', 'Kept', 1, 1)");
    // Both the hall row and this value are there to be compared afterwards, so a partly applied
    // reply would show in either of them.
    store.exec("INSERT INTO config (key, value) VALUES ('last_update', '0')");
    const QJsonObject order{{"uuid", "0d000000-0000-4000-8000-0000000000ab"}, {"number", "98"},
                            {"created_at", 100}, {"updated_at", QDateTime::currentSecsSinceEpoch()}};
    queue("sync", "s-cut", "order", order);
    // Two complete hall rows come before the break. A reader that stored rows as it went would
    // leave "Main" and "Terrace" behind.
    const QString brokenText = R"({"timestamp":1700000000,"tables":{"hall":[)"
                               R"({"id":1,"uuid":"h-1","name":"Main","created_at":1,"updated_at":1},)"
                               R"({"id":2,"uuid":"h-2","name":"Terrace","created_at":1,"updated_at":1},{"id":3,"uu)";
    // The gzip body is cut in the middle and close to its end, where nearly all of the reply can
    // already be unpacked.
    const QJsonObject faults[] = {
        {{"kind", "cutgzip"}, {"percent", 50}, {"path", "/v2/sync-db"}},
        {{"kind", "cutgzip"}, {"percent", 97}, {"path", "/v2/sync-db"}},
        {{"kind", "notjson"}, {"status", 200}, {"text", brokenText}, {"path", "/v2/sync-db"}},
    };
    int errorRequests = 0;
    QObject::connect(&api, &VLAPI::errorRequest, &api, [&] { ++errorRequests; }, Qt::DirectConnection);
    for (const QJsonObject& fault : faults) {
        SCOPED_TRACE(QJsonDocument(fault).toJson(QJsonDocument::Compact).toStdString());
        LogCapture log;
        // Removes the previous fault, so that the reply is broken in just the way this case names.
        standin->control("DELETE", "/faults");
        standin->addFault(fault);
        const int before = errorRequests;

        pull();

        EXPECT_EQ(syncRequests().last().toObject().value("response").toObject().value("status").toInt(), 200);
        EXPECT_EQ(log.matching("[SYNC] op=sent status=error msg=\"Неудалось разобрать ответ от сервера\"").size(), 1)
            << log.messages().join('\n').toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM hall"), 1);
        EXPECT_EQ(store.scalar("SELECT name FROM hall").toString(), "Kept");
        EXPECT_EQ(count("SELECT COUNT(*) FROM `order`"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM menu"), 0);
        EXPECT_EQ(env.lastUpdate.value(), 0);
        EXPECT_EQ(store.scalar("SELECT value FROM config WHERE key = 'last_update'").toString(), "0");
        EXPECT_FALSE(isSent("sync", "s-cut"));
        EXPECT_EQ(errorRequests, before + 1) << "an unreadable reply counts as a failed request";
    }
    {
        // None of the three failed pulls announced a table or ended the wait for the first sync.
        QMutexLocker lock(&recorder.mutex);
        EXPECT_EQ(recorder.firstSyncFinished, 0);
        EXPECT_TRUE(recorder.tablesSynced.isEmpty());
    }

    standin->control("DELETE", "/faults");
    pull();
    // The same row that the broken pulls left unsent is now carried and marked.
    EXPECT_TRUE(isSent("sync", "s-cut"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM `order`"), 4); // the venue's three and the pushed one
    EXPECT_GT(env.lastUpdate.value(), 0);
    const QJsonArray carried = syncRequests().last().toObject().value("body").toArray();
    // The outbox row went as one entry; the failed rounds did not leave a second copy of it.
    EXPECT_EQ(carried.size(), 1);
}

// This terminal set an order's status while another terminal changed its
// comment a little later; the cloud took the other's change first and, being
// row-level, left this one's out as older. Its pull brings the row without
// the status: the status is written back here and goes to the cloud again,
// once, as the change of now; the next pull shows the cloud with both.
TEST_F(BackSyncTest, AnOwnChangeTheCloudPassedOverGoesToItAgainAsNewerOnce)
{
    const QString order = QStringLiteral("0d000000-0000-4000-8000-0000000000c5");
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The times in order: the row as both sides knew it at now - 150, the own status at now - 100,
    // and the other terminal's comment at now - 90. The cloud's row is thus 10 seconds newer than
    // the own change.
    const qint64 statusAt = now - 100;
    store.exec("INSERT INTO `order` (uuid, number, status, comment, updated_at) VALUES (?, '55', 0, NULL, ?)",
               {order, statusAt - 50});
    standin->control("POST", "/tables/order",
                     QJsonDocument(QJsonObject{{"uuid", order}, {"number", "55"}, {"status", 0},
                                               {"comment", "extra hot"}, {"updated_at", statusAt + 10}}));

    // The own change, as a flow writes it with its outbox row.
    store.exec("UPDATE `order` SET status = 2, updated_at = ? WHERE uuid = ?", {statusAt, order});
    const QJsonObject change{{"uuid", order}, {"status", 2}, {"updated_at", statusAt}};
    queue("sync", "s-own", "order", change);
    // The same change as the queued row, in the form in which it is passed to the sync model.
    Sync row;
    row.uuid = QStringLiteral("s-own");
    row.name = QStringLiteral("order");
    row.entity_uuid = order;
    row.body = change;
    // Noted by the local sync's receiver, as the outbox tells it right before the flow's commit.
    SyncDataReceiver receiver(&env, nullptr);
    // The receiver has to exist before this call, or it would not hear of the change and could not
    // tell later that the status was its own.
    env.syncModel.committing({row});

    // This pull sends the status, which the cloud leaves out as older, and brings back the row
    // with the comment. The store must end up with both.
    pull();
    EXPECT_EQ(store.scalar("SELECT status || '|' || IFNULL(comment, '') FROM `order` WHERE uuid = ?", {order}).toString(),
              QStringLiteral("2|extra hot"));
    // The rewritten row gets the time of now, which is later than the cloud's now - 90, so the
    // cloud accepts it when it is sent again.
    EXPECT_GE(store.scalar("SELECT updated_at FROM `order` WHERE uuid = ?", {order}).toLongLong(), now);
    // The first of these pulls sends the status again, and the second shows that it does not go a
    // third time.
    pull();
    pull();
    const QJsonArray rows = standin->controlObject("GET", "/tables/order").value("rows").toArray();
    QJsonObject cloud;
    for (const QJsonValue& value : rows) {
        if (value.toObject().value("uuid") == order)
            cloud = value.toObject();
    }
    // Read through a variant so that the status may come as a number or as text.
    EXPECT_EQ(cloud.value("status").toVariant().toInt(), 2);
    EXPECT_EQ(cloud.value("comment").toString(), QStringLiteral("extra hot"));
    EXPECT_EQ(store.scalar("SELECT status || '|' || IFNULL(comment, '') FROM `order` WHERE uuid = ?", {order}).toString(),
              QStringLiteral("2|extra hot"));
    // The own change went twice in all: as made, and once again.
    int carried = 0;
    for (const QJsonValue& request : syncRequests()) {
        for (const QJsonValue& item : request.toObject().value("body").toArray()) {
            const QJsonObject fields = item.toObject().value("fields").toObject();
            // Counts the sent entries that are for this order and contain a status; entries for
            // other records or without that field add 0.
            carried += fields.value("uuid") == order && fields.contains("status") ? 1 : 0;
        }
    }
    EXPECT_EQ(carried, 2);
}
