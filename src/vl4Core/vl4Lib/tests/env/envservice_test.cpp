/*
 * Runs ENVService against a temporary SQL store and a new AppEnv, and checks which values reach
 * the environment from command-line switches, config rows, reloads of the held shift and order,
 * and the service menu. The fixture creates the tables the service queries and collects the
 * failure boxes in a list instead of showing them. Reloads query on the global thread pool and
 * hand their record over on the test's thread. So a test either waits for an expected change or
 * drains the pool and then the event queue before it checks that nothing changed.
 */
#include "appcore/appenv.h"
#include "config/deploymentdefaults.h"
#include "entities/order.h"
#include "entities/shift.h"
#include "eventwait.h"
#include "flows/secretmenuflow.h"
#include "appcore/appservices.h"
#include "logcapture.h"
#include "services/env/envservice.h"
#include "tempstore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QSemaphore>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace {

// Counts the changed() signals of one environment variable.
class ChangeCounter
{
public:
    // Counts from its construction on, so a test that first prepares the variable with setValue()
    // creates the counter afterwards and starts at zero.
    explicit ChangeCounter(PrivateEnvVariable& variable)
    {
        // m_context is the connection's context object: when the counter is destroyed the
        // connection goes with it, and the lambda cannot run on a dead this.
        QObject::connect(&variable, &PrivateEnvVariable::changed, &m_context, [this] { ++m_count; });
    }
    int count() const { return m_count; }

private:
    QObject m_context;
    int m_count = 0;
};

using testwait::waitUntil;

// Keeps every thread of the global pool busy until released, so that work
// handed to the pool meanwhile waits in its queue.
class PoolHold
{
public:
    // Starts one blocking task per pool thread and returns once they all run. With a maximum of 4
    // threads, 4 tasks each give m_started a permit, taking 4 permits succeeds and m_held becomes
    // 4. A test has to check holding() before it relies on the pool being blocked.
    PoolHold()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        for (int i = 0; i < threads; ++i) {
            pool->start([this] {
                // Reports that this task occupies a thread, then blocks that thread until
                // release() hands out a permit.
                m_started.release();
                m_release.acquire();
            });
        }
        // Waits up to 30 seconds, since other work may still occupy threads and keep some of these
        // tasks in the queue.
        m_held = m_started.tryAcquire(threads, 30000) ? threads : 0;
        // The hold did not come about in time, so the tasks get their permits at once, including
        // those that start only later. With m_held at 0, the destructor's release() then adds
        // none.
        if (!m_held)
            m_release.release(threads);
    }
    // Frees the pool also when a failed ASSERT leaves the test early; otherwise TearDown() would
    // wait its full 30 seconds for blocked tasks.
    ~PoolHold() { release(); }
    // The queued tasks hold this, so the object must stay where it was built.
    PoolHold(const PoolHold&) = delete;
    PoolHold& operator=(const PoolHold&) = delete;

    bool holding() const { return m_held > 0; }
    // May be called repeatedly: the first call gives one permit per held thread and clears m_held,
    // so a later one, such as the destructor's, releases 0 permits.
    void release()
    {
        m_release.release(m_held);
        m_held = 0;
    }

private:
    QSemaphore m_started;
    QSemaphore m_release;
    // Number of threads blocked by this object, which is also the number of permits still owed to
    // them; 0 when the hold failed or has ended.
    int m_held = 0;
};

// Gives each test its own store, environment and service. The service works on the environment
// through a raw pointer, and reloads running in the pool use the store, which fixes the order of
// setup and teardown.
class EnvServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The box is set for the class, not for one service, so services that a test creates
        // itself report here too. The lambda captures the fixture, so TearDown() has to replace
        // it.
        ENVService::setFailureBox([this](const QString& title, const QString& text) {
            boxes.append(title + QLatin1Char('|') + text);
        });
        // The store and its tables come before the service, so that a test can call run() right
        // away.
        store = std::make_unique<TempStore>();
        store->exec(QStringLiteral("CREATE TABLE config (key TEXT PRIMARY KEY, value TEXT, updated_at INTEGER)"));
        store->exec(QStringLiteral("CREATE TABLE sync (uuid TEXT, is_sync INTEGER)"));
        store->exec(QStringLiteral("CREATE TABLE http_sync (uuid TEXT, is_sync INTEGER)"));
        // The columns are taken from the entities themselves, so these tables follow a change of
        // their fields.
        createTableOf(Shift().columns(), QStringLiteral("shift"));
        createTableOf(Order().columns(), QStringLiteral("order"));
        env = std::make_unique<AppEnv>();
        service = std::make_unique<ENVService>(env.get());
        // The first argument takes the place of the program path and is not examined as a switch.
        service->setArguments({QStringLiteral("vl4App")});
        // A fixed id makes the expected uuid the same on each machine.
        service->setVendorIdProvider([] { return QStringLiteral("VENDOR-ID"); });
    }

    void TearDown() override
    {
        // The service goes first, then the pool is drained while the environment and the store
        // still exist, because a query still queued may need them.
        service.reset();
        // An EXPECT, not an ASSERT: after a timeout the remaining cleanup must still run, above
        // all the reset of the failure box.
        EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(30000)) << "the pool's work did not end";
        env.reset();
        store.reset();
        ENVService::setFailureBox({});
    }

    // Creates a table of untyped columns. The tests look rows up by uuid, so that column is put in
    // front when the list lacks it: type and updated_at would give ("uuid","type","updated_at").
    void createTableOf(QStringList columns, const QString& table)
    {
        if (!columns.contains(QStringLiteral("uuid")))
            columns.prepend(QStringLiteral("uuid"));
        // Names are quoted because "order" is an SQL keyword and would not parse as a bare table
        // name.
        QStringList quoted;
        for (const QString& column : columns)
            quoted << QLatin1Char('"') + column + QLatin1Char('"');
        store->exec(QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(table, quoted.join(QLatin1Char(','))));
    }

    // The environment holds general shift s-1 as of time 100; the store has it as of 200.
    void holdGeneralShiftBehindTheStore()
    {
        // The two times tell the outcomes apart: 200 in the environment means that the reload took
        // the stored row, 100 that the held record was left alone.
        Shift shift;
        shift.uuid = QStringLiteral("s-1");
        shift.updated_at = 100;
        shift.type = Shift::GENERAL_TYPE;
        env->generalShift.setValue(shift);
        store->exec(
            QStringLiteral("INSERT INTO shift (uuid, type, updated_at, created_at) VALUES ('s-1', 'general', 200, 50)"));
    }

    // Replaces an existing row of the same key, so a test can change a setting between two runs.
    // An invalid QVariant is stored as NULL.
    void setRow(const QString& key, const QVariant& value)
    {
        store->exec(QStringLiteral("INSERT OR REPLACE INTO config (key, value, updated_at) VALUES (?, ?, 0)"),
                    {key, value});
    }

    // Declared in order of dependence: members are destroyed in reverse, so the service goes
    // before the environment, and that before the store.
    std::unique_ptr<TempStore> store;
    std::unique_ptr<AppEnv> env;
    std::unique_ptr<ENVService> service;
    QStringList boxes;
};

} // namespace

// Each case runs once with its own environment and service, since switches are applied only until
// a run has succeeded.
TEST_F(EnvServiceTest, SwitchesOfTheFirstRun)
{
    struct Case {
        const char* what;
        QStringList arguments;
        std::function<void(AppEnv&)> check;
    };
    const QList<Case> cases = {
        {"host and http", {"--host", "127.0.0.1:8080", "--use-http"},
         [](AppEnv& e) {
             EXPECT_EQ(e.host.value(), QStringLiteral("127.0.0.1:8080"));
             EXPECT_FALSE(e.useHttps.value());
         }},
        {"short host", {"-h", "srv"}, [](AppEnv& e) { EXPECT_EQ(e.host.value(), QStringLiteral("srv")); }},
        {"host last", {"--use-fullscreen", "--host"},
         [](AppEnv& e) {
             // With no word left after --host there is no value to take; the host stays empty and
             // the switch before it still counts.
             EXPECT_TRUE(e.host.value().isEmpty());
             EXPECT_TRUE(e.isFullscreen.value());
         }},
        {"host consumes a switch-like value", {"--host", "--use-http"},
         [](AppEnv& e) {
             // The word after --host is taken as it stands. It is thereby used up, so --use-http
             // has no effect as a switch and HTTPS stays on.
             EXPECT_EQ(e.host.value(), QStringLiteral("--use-http"));
             EXPECT_TRUE(e.useHttps.value());
         }},
        {"flags", {"--use-virtual-keyboard", "--ignore-ssl-error", "--USE-HTTP", "unknown"},
         [](AppEnv& e) {
             EXPECT_TRUE(e.useVirtualKeyboard.value());
             EXPECT_TRUE(e.ignoreSslError.value());
             EXPECT_TRUE(e.useHttps.value()) << "names are case-sensitive";
             EXPECT_FALSE(e.isFullscreen.value());
             EXPECT_FALSE(e.useMockMode.value());
         }},
        {"mock registers", {"--use-mock-kkt"}, [](AppEnv& e) { EXPECT_TRUE(e.useMockMode.value()); }},
        {"mqtt with three values", {"--mqtt", "127.0.0.1", "1883", "--use-http"},
         [](AppEnv& e) {
             // A switch stands where the login would be, so the section keeps its defaults. The
             // case with a port below shows that host, port and login are enough.
             EXPECT_EQ(e.mqttConfig.value().toJson(), MqttConfig().toJson());
             EXPECT_FALSE(e.useHttps.value()) << "the values after it are examined as switches";
         }},
        {"mqtt with letters as port", {"--mqtt", "127.0.0.1", "abc", "user", "secret", "--use-fullscreen"},
         [](AppEnv& e) {
             const MqttConfig mqtt = e.mqttConfig.value();
             EXPECT_TRUE(mqtt.enabled);
             EXPECT_EQ(mqtt.host, QStringLiteral("127.0.0.1"));
             // A port that is not a number becomes 0 and does not reject the section, which is
             // still enabled with its host and login.
             EXPECT_EQ(mqtt.port, 0);
             EXPECT_EQ(mqtt.login, QStringLiteral("user"));
             EXPECT_NE(mqtt.password, QStringLiteral("secret")) << "a password on the command line is not taken";
             EXPECT_EQ(mqtt.password, DeploymentDefaults::mqttPassword()) << "the password is the setting";
             EXPECT_EQ(mqtt.offline_check_timeout, 30000) << "other members unchanged";
             EXPECT_TRUE(e.isFullscreen.value()) << "the word after the login is passed over, not the switch";
         }},
        {"mqtt with a port", {"--mqtt", "127.0.0.1", "1884", "u"},
         [](AppEnv& e) {
             EXPECT_EQ(e.mqttConfig.value().port, 1884);
             EXPECT_EQ(e.mqttConfig.value().login, QStringLiteral("u"));
         }},
        {"uuid given", {"--uuid", "TERMINAL-1"},
         [](AppEnv& e) { EXPECT_EQ(e.uuid.value(), QStringLiteral("TERMINAL-1")); }},
        {"uuid last: the vendor id", {"--uuid"},
         [](AppEnv& e) { EXPECT_EQ(e.uuid.value(), QStringLiteral("VENDOR-ID")); }},
        {"program path is never examined", {},
         [](AppEnv& e) {
             // No switch follows the first word, so HTTPS keeps its default and the uuid comes
             // from the vendor id provider.
             EXPECT_TRUE(e.useHttps.value());
             EXPECT_EQ(e.uuid.value(), QStringLiteral("VENDOR-ID"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Created before the service, so that it also catches what run() logs while it examines
        // the words.
        LogCapture log;
        AppEnv fresh;
        ENVService envService(&fresh);
        envService.setVendorIdProvider([] { return QStringLiteral("VENDOR-ID"); });
        // A real switch is put in the program path's place. If the first word were examined,
        // useHttps would turn false in the cases that expect it to be true.
        envService.setArguments(QStringList{QStringLiteral("--use-http")} + c.arguments);
        envService.run();
        EXPECT_FALSE(envService.isFirstRun());
        c.check(fresh);
        EXPECT_FALSE(log.contains(QStringLiteral("secret"))) << "no word of the command line's password is logged";
        // Let the outbox recount that run() started finish before its model goes.
        EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(30000)) << "the pool's work did not end";
        // Delivers what the pool's work posted to this thread while fresh and envService still
        // exist; both are destroyed at the end of this pass.
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(boxes.isEmpty());
}

// The first run succeeds without switches and settles the uuid. The second then has switches to
// find, and a host, a uuid or HTTP taken from them would show.
TEST_F(EnvServiceTest, SecondRunAppliesNoSwitch)
{
    service->run();
    EXPECT_TRUE(env->useHttps.value());
    service->setArguments({"vl4App", "--use-http", "--host", "127.0.0.1", "--uuid", "OTHER"});
    setRow(QStringLiteral("domain"), QStringLiteral("cafe"));
    service->run();
    EXPECT_TRUE(env->useHttps.value());
    EXPECT_TRUE(env->host.value().isEmpty());
    EXPECT_EQ(env->uuid.value(), QStringLiteral("VENDOR-ID"));
    EXPECT_EQ(env->domain.value(), QStringLiteral("cafe")) << "the table is read again";
}

// A locked text refuses the value of the switch, but the switch is still parsed in full: --uuid
// uses up FROM-SWITCH and the scan goes on to --use-http.
TEST_F(EnvServiceTest, LockedUuidKeepsItsText)
{
    env->uuid.setValue(QStringLiteral("SIGNED-IN"));
    env->uuid.lock();
    service->setArguments({"vl4App", "--uuid", "FROM-SWITCH", "--use-http"});
    service->run();
    EXPECT_EQ(env->uuid.value(), QStringLiteral("SIGNED-IN"));
    EXPECT_FALSE(env->useHttps.value()) << "the value after --uuid was consumed";
}

// Most rows name only part of their section, which also shows that members missing from the JSON
// keep their defaults, such as check_markcode_mode with "basic".
TEST_F(EnvServiceTest, ConfigRowsFillTheEnvironment)
{
    setRow("domain", "cafe");
    setRow("last_update", "1700000000");
    setRow("markirovka-cdns", R"([{"host":"cdn"}])");
    setRow("point", R"({"id":12,"name":"Point","type_numbering_orders":"point_with_deleted"})");
    setRow("terminal", R"({"name":"Kitchen","departmentsId":[3]})");
    setRow("log-config", R"({"push_lvl":1})");
    setRow("sync-config", R"({"rows_to_sent":5})");
    // The password is a text that occurs nowhere else, so the search through the log at the end
    // cannot hit it by chance.
    setRow("mqtt-config", R"({"enabled":true,"host":"127.0.0.1","password":"stored-secret"})");
    setRow("remote-control-config", R"({"token":"tok","udp_port":5005})");
    setRow("tips-config", R"({"is_active":true,"type":"sber"})");
    setRow("delivery-config", R"([{"source":"own","is_active":true}])");
    setRow("point-terminal-config", R"([{"terminal_user_id":4,"type":"kt","name":"K"}])");
    setRow("waiter-config", R"({"host_ip":"localhost","port":3010,"user_id":2})");
    setRow("print-config", R"({"is_print_wifi":true})");
    setRow("local-sync-config", R"({"type":"mqtt"})");
    // A key that the service does not know must neither stop the run nor show a box.
    setRow("unknown-key", R"({"x":1})");
    LogCapture log;
    service->run();

    EXPECT_EQ(env->domain.value(), QStringLiteral("cafe"));
    EXPECT_EQ(env->lastUpdate.value(), 1700000000LL);
    EXPECT_EQ(env->markingCdns.value(), QStringLiteral(R"([{"host":"cdn"}])"));
    EXPECT_EQ(env->pointConfig.value().id, 12);
    EXPECT_EQ(env->pointConfig.value().type_numbering_orders, QStringLiteral("point_with_deleted"));
    EXPECT_EQ(env->pointConfig.value().check_markcode_mode, QStringLiteral("basic"));
    // Names in the JSON differ from the members here: "name" fills terminalName and
    // "departmentsId" fills departments.
    EXPECT_EQ(env->terminalConfig.value().terminalName, QStringLiteral("Kitchen"));
    EXPECT_EQ(env->terminalConfig.value().departments, QJsonArray{3});
    EXPECT_EQ(env->logConfig.value().push_lvl, 1);
    EXPECT_EQ(env->syncConfig.value().rows_to_sent, 5);
    EXPECT_EQ(env->mqttConfig.value().password, QStringLiteral("stored-secret"));
    EXPECT_EQ(env->remoteControlConfig.value().apiToken, QStringLiteral("tok"));
    EXPECT_EQ(env->remoteControlConfig.value().udp_port, 5005);
    EXPECT_TRUE(env->tipsConfig.value().is_active);
    // The row has no is_any_active; the section derives it from its sources, of which one is
    // active.
    EXPECT_TRUE(env->deliveryConfig.value().is_any_active);
    // Stops here on failure.
    ASSERT_EQ(env->pointTerminalConfig.value().terminals.size(), 1);
    EXPECT_EQ(env->waiterConfig.value().host_ip, QStringLiteral("localhost"));
    EXPECT_EQ(env->waiterConfig.value().port, 3010);
    EXPECT_TRUE(env->printConfig.value().is_print_wifi) << "print-config is read";
    EXPECT_FALSE(env->printConfig.value().is_print_point_address);
    EXPECT_EQ(env->localSyncConfig.value().type, QStringLiteral("websocket")) << "local-sync-config is not read";
    for (const QString& line : log.messages())
        EXPECT_FALSE(line.contains(QLatin1String("stored-secret"))) << line.toStdString();
    EXPECT_TRUE(boxes.isEmpty());
}

// A row that cannot be read resets its section to the defaults instead of keeping the held one,
// and the run still counts as successful.
TEST_F(EnvServiceTest, MalformedSectionRowsAreLoggedAndGiveTheDefaults)
{
    // Values unlike the defaults make the reset visible: the id goes from 99 to -1 and the payment
    // schema from "prepay" to "standard".
    PointConfig custom;
    custom.id = 99;
    custom.payment_schema = QStringLiteral("prepay");
    env->pointConfig.setValue(custom);
    // The four section rows fail in different ways: no JSON at all, an object where a list
    // belongs, a list where an object belongs, and NULL.
    setRow("point", "not json {");
    setRow("delivery-config", R"({"an":"object"})");
    setRow("tips-config", R"([1,2])");
    setRow("sync-config", QVariant()); // NULL
    // A text that is no number gives 0.
    setRow("last_update", "soon");
    // Created after the custom section was set, so that the preparation is not counted as a
    // change.
    ChangeCounter pointChanges(env->pointConfig);
    ChangeCounter tipsChanges(env->tipsConfig);
    LogCapture log;
    service->run();

    const PointConfig point = env->pointConfig.value();
    EXPECT_EQ(point.check_markcode_mode, QStringLiteral("basic"));
    EXPECT_EQ(point.type_numbering_orders, QStringLiteral("shift_without_deleted"));
    EXPECT_EQ(point.payment_schema, QStringLiteral("standard"));
    EXPECT_EQ(point.markcode_online_timeout, 1500);
    EXPECT_EQ(point.id, -1);
    EXPECT_EQ(pointChanges.count(), 1);
    EXPECT_EQ(tipsChanges.count(), 0) << "defaults equal to the held section change nothing";
    EXPECT_TRUE(env->deliveryConfig.value().sources.isEmpty());
    EXPECT_EQ(env->lastUpdate.value(), 0);
    // The key is searched with its quotes, so "point" does not also match a line about
    // "point-terminal-config". One line per bad row is expected.
    for (const char* key : {"\"point\"", "\"delivery-config\"", "\"tips-config\"", "\"sync-config\""}) {
        const QStringList lines = log.matching(QStringLiteral("[ENV]")).filter(QString::fromLatin1(key));
        EXPECT_EQ(lines.size(), 1) << key;
    }
    for (const LogCapture::Line& line : log.lines()) {
        if (line.message.contains(QLatin1String("[ENV]"))) {
            EXPECT_EQ(line.level, 2);
        }
    }
    EXPECT_FALSE(service->isFirstRun());
    EXPECT_TRUE(boxes.isEmpty());
}

// Storing "cafe" twice gives two signals although the text stays the same. After the lock, the row
// "other" changes neither the text nor the count.
TEST_F(EnvServiceTest, DomainRowIsStoredOnEveryRunUntilLocked)
{
    setRow("domain", "cafe");
    ChangeCounter domainChanges(env->domain);
    service->run();
    service->run();
    EXPECT_EQ(domainChanges.count(), 2) << "an unlocked text announces every store";
    env->domain.lock();
    setRow("domain", "other");
    service->run();
    EXPECT_EQ(env->domain.value(), QStringLiteral("cafe"));
    EXPECT_EQ(domainChanges.count(), 2);
}

TEST_F(EnvServiceTest, FailingConfigQueryShowsTheBoxAndKeepsTheFirstRun)
{
    // Without the table the query itself fails, unlike a malformed row, which spoils just its own
    // section.
    store->exec(QStringLiteral("DROP TABLE config"));
    service->setArguments({"vl4App", "--use-http"});
    LogCapture log;
    service->run();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first(), QStringLiteral("Ошибка|Неудалось обратиться к базе данных. Возможно нужно запустить "
                                            "программу от имени Администратора"));
    // Since the read failed, the first run is still pending and the switches are kept for the next
    // attempt.
    EXPECT_TRUE(service->isFirstRun());
    EXPECT_TRUE(env->useHttps.value()) << "no switch before a successful read";
    EXPECT_TRUE(env->uuid.value().isEmpty());
    const QStringList errors = log.matching(QStringLiteral("[ENV] op=run status=error msg=\""));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QLatin1String(" desc=\"")));

    service->run();
    EXPECT_EQ(boxes.size(), 2) << "once per failing run";

    // Once the table is back, the same service applies the switch it has held since the start, and
    // the vendor id fills the uuid.
    store->exec(QStringLiteral("CREATE TABLE config (key TEXT PRIMARY KEY, value TEXT, updated_at INTEGER)"));
    service->run();
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_FALSE(service->isFirstRun());
    EXPECT_FALSE(env->useHttps.value());
    EXPECT_EQ(env->uuid.value(), QStringLiteral("VENDOR-ID"));
}

TEST_F(EnvServiceTest, UpdateEnvEntitiesReloadsTheGeneralShiftAndTheOrder)
{
    holdGeneralShiftBehindTheStore();

    Order order;
    // The apostrophe checks that the reload finds its row for a uuid that would end an SQL text
    // literal early if pasted in unescaped.
    order.uuid = QStringLiteral("o'1");
    order.updated_at = 1;
    env->currentOrder.setValue(order);
    store->exec(QStringLiteral("INSERT INTO \"order\" (uuid, updated_at, created_at) VALUES (?, 7, 1)"), {order.uuid});

    ChangeCounter shiftChanges(env->generalShift);
    ChangeCounter orderChanges(env->currentOrder);
    service->updateEnvEntities(QStringLiteral("shift"));
    service->updateEnvEntities(QStringLiteral("order"));
    // Each reload should announce exactly one change; the wait is needed because the records
    // arrive after updateEnvEntities() has returned.
    ASSERT_TRUE(waitUntil([&] { return shiftChanges.count() == 1 && orderChanges.count() == 1; }));
    EXPECT_EQ(env->generalShift.value().updated_at, 200);
    EXPECT_EQ(env->currentOrder.value().updated_at, 7);

    // A deleted row, an empty record and an unknown table change nothing.
    store->exec(QStringLiteral("DELETE FROM shift"));
    service->updateEnvEntities(QStringLiteral("shift"));
    service->updateEnvEntities(QStringLiteral("receipt"));
    // Empties the held order, so the reload that follows has no uuid to look for.
    env->currentOrder.setValue(Order());
    service->updateEnvEntities(QStringLiteral("order"));
    // No change is expected, so there is no condition to wait for. The pool is drained first, then
    // the events, twice, because a step run in the first pass may post another.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(30000)) << "the pool's work did not end";
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(shiftChanges.count(), 1);
    EXPECT_EQ(env->generalShift.value().updated_at, 200);
}

// A reload of the current order that ends after another order was chosen
// leaves the chosen one; a reload of that one then takes its stored row.
TEST_F(EnvServiceTest, AReloadOfAnOrderNoLongerChosenIsDropped)
{
    // The two stored rows carry different times, 7 and 9, and the orders set here carry 0, so the
    // value found at the end names its origin.
    Order first;
    first.uuid = QStringLiteral("o-1");
    Order second;
    second.uuid = QStringLiteral("o-2");
    store->exec(QStringLiteral("INSERT INTO \"order\" (uuid, updated_at, created_at) VALUES ('o-1', 7, 1), ('o-2', 9, 1)"));
    env->currentOrder.setValue(first);
    service->updateEnvEntities(QStringLiteral("order"));
    env->currentOrder.setValue(second); // chosen before the reload's record is taken on this thread
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(30000)) << "the pool's work did not end";
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(env->currentOrder.value().uuid, QStringLiteral("o-2"));
    // Still 0: the late record of o-1 would have brought 7, and 9 comes only with a reload of o-2
    // itself.
    EXPECT_EQ(env->currentOrder.value().updated_at, 0);

    service->updateEnvEntities(QStringLiteral("order"));
    ASSERT_TRUE(waitUntil([&] { return env->currentOrder.value().updated_at == 9; }));
    EXPECT_EQ(env->currentOrder.value().uuid, QStringLiteral("o-2"));
}

TEST_F(EnvServiceTest, AReloadEndingAfterTheServiceIsGoneIsDropped)
{
    holdGeneralShiftBehindTheStore();
    ChangeCounter shiftChanges(env->generalShift);

    PoolHold hold; // the reload's query waits in the pool's queue
    // Without the hold the query could finish before the service is destroyed, and the test would
    // pass without reaching the case it is about.
    ASSERT_TRUE(hold.holding());
    service->updateEnvEntities(QStringLiteral("shift"));
    // Must come between the request and the release: the reload is already queued, but its query
    // has not begun.
    service.reset(); // the program quits: the service goes first
    hold.release();

    // The query ends and its steps run, with no service to take the record.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(30000)) << "the pool's work did not end";
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(shiftChanges.count(), 0);
    EXPECT_EQ(env->generalShift.value().updated_at, 100);
    // The newer row is still stored, so the missing change comes from the dropped record and not
    // from a lack of data.
    EXPECT_EQ(store->scalar(QStringLiteral("SELECT updated_at FROM shift WHERE uuid = 's-1'")).toInt(), 200);
}

TEST_F(EnvServiceTest, UpdateEnvEntitiesLogsAFailedReload)
{
    Shift shift;
    shift.uuid = QStringLiteral("s-1");
    env->generalShift.setValue(shift);
    // Dropping the table after the shift was set makes the reload's query fail, while there is a
    // record to look for.
    store->exec(QStringLiteral("DROP TABLE shift"));
    LogCapture log;
    service->updateEnvEntities(QStringLiteral("shift"));
    // The log line is the sign to wait for, since a failed reload changes no value and shows no
    // box.
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("[ENV] op=updateEnvEntities status=error msg=")); }));
    EXPECT_EQ(env->generalShift.value().uuid, QStringLiteral("s-1"));
    EXPECT_TRUE(boxes.isEmpty()) << "no box for a reload";
}

// Applies the settings directly, with neither run() nor the store involved. Keys absent from the
// object leave their variables at the defaults.
TEST_F(EnvServiceTest, SecretMenuSettings)
{
    struct Case {
        const char* values;
        std::function<void(AppEnv&)> check;
    };
    // Wrong types are tolerated on this path: the text "3" gives level 0, and the text "false"
    // leaves HTTPS off. The flow tested next refuses a text for a switch.
    const QList<Case> cases = {
        {R"({"useHttps":false})",
         [](AppEnv& e) {
             EXPECT_FALSE(e.useHttps.value());
             EXPECT_FALSE(e.ignoreSslError.value());
             EXPECT_EQ(e.logConfig.value().toJson(), LogConfig().toJson());
         }},
        {R"({"lvlPushLog":3})",
         [](AppEnv& e) {
             LogConfig expected;
             expected.push_lvl = 3;
             EXPECT_EQ(e.logConfig.value().toJson(), expected.toJson());
             EXPECT_TRUE(e.useHttps.value());
         }},
        {R"({"lvlPushLog":"3"})", [](AppEnv& e) { EXPECT_EQ(e.logConfig.value().push_lvl, 0); }},
        {R"({"useHttps":"false"})", [](AppEnv& e) { EXPECT_FALSE(e.useHttps.value()); }},
        {R"({"ignoreSslError":true,"isFullscreen":true,"useVirtualKeyboard":true,"useMockMode":true,"other":1})",
         [](AppEnv& e) {
             EXPECT_TRUE(e.ignoreSslError.value());
             EXPECT_TRUE(e.isFullscreen.value());
             EXPECT_TRUE(e.useVirtualKeyboard.value());
             EXPECT_TRUE(e.useMockMode.value());
             EXPECT_TRUE(e.useHttps.value());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        AppEnv fresh;
        ENVService envService(&fresh);
        envService.applySecretMenuSettings(QJsonDocument::fromJson(QByteArray(c.values)).object());
        c.check(fresh);
    }
}

// The service menu's "secret_menu" flow: exactly its three settings are
// stored where this service reads them and put in force; anything else is
// left alone, and a request that cannot be stored fails and changes nothing.
TEST_F(EnvServiceTest, ServiceMenuFlowStoresItsSettingsOrFails)
{
    struct Case {
        const char* name;
        const char* values;
        bool dropTable;     // the store cannot take the row
        bool ok;
        const char* stored; // the stored row, "" for none
    };
    // A request is taken or refused as a whole: in the case with a text for a switch, the valid
    // level 1 beside it is not stored either. An empty request succeeds and stores an empty
    // object.
    const QList<Case> cases = {
        {"all three", R"({"useHttps":false,"ignoreSslError":true,"lvlPushLog":2})", false, true,
         R"({"ignoreSslError":true,"lvlPushLog":2,"useHttps":false})"},
        {"only the menu's keys", R"({"ignoreSslError":true,"useMockMode":true,"isFullscreen":true})", false, true,
         R"({"ignoreSslError":true})"},
        {"nothing touched", R"({})", false, true, R"({})"},
        {"a text for a switch", R"({"useHttps":"false","lvlPushLog":1})", false, false, ""},
        {"a level out of range", R"({"lvlPushLog":7})", false, false, ""},
        {"a fractional level", R"({"lvlPushLog":1.5})", false, false, ""},
        {"no table to store in", R"({"ignoreSslError":true})", true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case, so that a row stored by the case before cannot be taken for this
        // one's.
        store->exec(QStringLiteral("DROP TABLE IF EXISTS config"));
        if (!c.dropTable)
            store->exec(QStringLiteral("CREATE TABLE config (key TEXT PRIMARY KEY, value TEXT, updated_at INTEGER, "
                                       "UNIQUE (key) ON CONFLICT REPLACE)"));
        AppEnv fresh;
        ENVService envService(&fresh);
        AppServices services;
        // The flow reaches the service through this struct, so envService has to live until the
        // future has finished.
        services.envService = &envService;
        const QJsonObject params = QJsonDocument::fromJson(QByteArray(c.values)).object();
        SecretMenuFlow flow(&fresh, services, params);
        QFuture<QList<QJSValue>> future = flow.run();
        ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }));
        const QList<QJSValue> result = future.result();
        // An empty list means success; on failure its first entry is the message for the user,
        // printed here when the outcome is not the expected one.
        EXPECT_EQ(result.isEmpty(), c.ok) << (result.isEmpty() ? std::string() : result.first().toString().toStdString());
        if (!c.ok) {
            EXPECT_EQ(result.value(0).toString(), QStringLiteral("Не удалось сохранить настройки"));
            EXPECT_TRUE(fresh.useHttps.value());
            EXPECT_FALSE(fresh.ignoreSslError.value());
            EXPECT_EQ(fresh.logConfig.value().push_lvl, LogConfig().push_lvl);
        } else {
            // A setting missing from the request is expected at its default: with only
            // ignoreSslError given, useHttps must still be true.
            EXPECT_EQ(fresh.useHttps.value(), params.value(QStringLiteral("useHttps")).toBool(true));
            EXPECT_EQ(fresh.ignoreSslError.value(), params.value(QStringLiteral("ignoreSslError")).toBool(false));
            // Both stay off even in the case that asks for them, since they are not among the
            // menu's settings.
            EXPECT_FALSE(fresh.useMockMode.value());
            EXPECT_FALSE(fresh.isFullscreen.value());
        }
        // Where the table was dropped there is nothing to query.
        if (!c.dropTable) {
            const QVariant row = store->scalar(QStringLiteral("SELECT value FROM config WHERE key = 'service-menu'"));
            // No row at all is expected here, which scalar() reports as an invalid value.
            // Otherwise the texts are compared as parsed objects, so spacing and key order do not
            // matter.
            if (*c.stored == '\0')
                EXPECT_FALSE(row.isValid()) << row.toString().toStdString();
            else
                EXPECT_EQ(QJsonDocument::fromJson(row.toString().toUtf8()).object(),
                          QJsonDocument::fromJson(QByteArray(c.stored)).object());
        }
    }
}

// What the menu stored is read at the next start, over the pushed level of
// the log section whatever the order of the rows; later saves merge.
TEST_F(EnvServiceTest, StoredServiceMenuSettingsHoldAtTheNextStart)
{
    // Rebuilt with a unique key that replaces on conflict, so that the second save can take the
    // place of the first one's row.
    store->exec(QStringLiteral("DROP TABLE config"));
    store->exec(QStringLiteral("CREATE TABLE config (key TEXT PRIMARY KEY, value TEXT, updated_at INTEGER, "
                               "UNIQUE (key) ON CONFLICT REPLACE)"));
    {
        // The first environment ends with this block, so what the later run finds can come only
        // from the table.
        AppEnv first;
        ENVService envService(&first);
        AppServices services;
        services.envService = &envService;
        // The second save names only ignoreSslError. If it replaced the stored settings instead of
        // merging with them, useHttps and level 4 would be lost.
        for (const char* values : {R"({"useHttps":false,"lvlPushLog":4})", R"({"ignoreSslError":true})"}) {
            SecretMenuFlow flow(&first, services, QJsonDocument::fromJson(QByteArray(values)).object());
            QFuture<QList<QJSValue>> future = flow.run();
            ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }));
            ASSERT_TRUE(future.result().isEmpty());
        }
    }
    // Added after the menu's row and with another level: were the last row read to win, the level
    // would end as 1 and not 4.
    store->exec(QStringLiteral("INSERT INTO config (key, value) VALUES ('log-config', ?)"),
                {QStringLiteral("{\"push_lvl\": 1}")});
    service->run();
    EXPECT_FALSE(env->useHttps.value());
    EXPECT_TRUE(env->ignoreSslError.value());
    EXPECT_EQ(env->logConfig.value().push_lvl, 4);
}

// Resetting a value that is already 0 announces nothing. Setting 5 gives the first signal and
// resetting it to 0 the second.
TEST_F(EnvServiceTest, ResetLastUpdate)
{
    ChangeCounter changes(env->lastUpdate);
    service->resetLastUpdate();
    EXPECT_EQ(changes.count(), 0);
    env->lastUpdate.setValue(5);
    service->resetLastUpdate();
    EXPECT_EQ(env->lastUpdate.value(), 0);
    EXPECT_EQ(changes.count(), 2);
}
