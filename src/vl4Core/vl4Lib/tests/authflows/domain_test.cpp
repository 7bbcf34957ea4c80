// Domain sign-in and database removal end to end, against the cloud stand-in
// on 127.0.0.1 (domain "127" + host "0.0.1:<port>" = http://127.0.0.1:<port>).
#include "authtestsupport.h"
#include "logcapture.h"
#include "cloudstandin.h"

#include "api/vlapi.h"
#include "api/vlapiservice.h"
#include "services/db/dbservice.h"
#include "services/env/envservice.h"
#include "services/logs/logservice.h"
#include "services/syncdb/backsyncdbservice.h"
#include "services/useraccess/useraccessservice.h"
#include "utils/dbconnectionmanager.h"

#include <QNetworkProxy>
#include <QSqlDatabase>
#include <QTemporaryDir>

using namespace authtest;

namespace {

const QString Domain = QStringLiteral("127");
const QString ActiveTerminal = QStringLiteral("7e5a0c1d-0000-4000-8000-00000000c001");
const QString PendingTerminal = QStringLiteral("7e5a0c1d-0000-4000-8000-00000000c002");
const QString NewTerminal = QStringLiteral("7e5a0c1d-0000-4000-8000-0000000000aa");
const QStringList NoConnection{QStringLiteral("Не удалось подключиться к серверу."),
                               QStringLiteral("Работа в режиме онлайн невозможна.")};

class DomainSignIn : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { standin = std::make_unique<CloudStandin>(); }
    static void TearDownTestSuite() { standin.reset(); }

    void SetUp() override
    {
        if (!standin->startError().isEmpty())
            GTEST_SKIP() << standin->startError().toStdString();
        standin->control("POST", QStringLiteral("/reset"));
        sharedNetworkAccessManager()->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        sharedNetworkAccessManager()->clearConnectionCache();

        db = std::make_unique<DBService>(dir.filePath(QStringLiteral("point.db")),
                                         std::vector<std::unique_ptr<IMigration>>());
        db->run();
        envService.setArguments({QStringLiteral("vl4App")});
        envService.setVendorIdProvider([] { return QStringLiteral("vendor-id"); });

        api.setVersion(QStringLiteral("4.0.0"), QStringLiteral("400"));
        api.setApp(QStringLiteral("kt"), QStringLiteral("kitchen"));
        api.setScreenInfo(1280, 800, 160, 1);
        api.setUseHttps(false);
        api.setDomain(QStringLiteral("0.0.1:%1").arg(standin->port()));
        api.setTimeouts(5000, 5000);

        services.dbService = db.get();
        services.envService = &envService;
        services.logService = &logService;
        services.apiService = &apiService;
        services.businessAccessService = &business;
        services.userAccessService = &userAccess;
        services.logicService = &logic;
    }

    void TearDown() override
    {
        db.reset();
        {
            QSqlDatabase connection = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
            connection.close();
        }
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }

    QStringList signIn(const QString& domain)
    {
        return runFlow(QStringLiteral("auth_domain"), &env, services, {{QStringLiteral("domain"), domain}});
    }

    QVariant scalar(const QString& sql)
    {
        QSqlQuery query(QSqlDatabase::database());
        if (!query.exec(sql) || !query.next())
            return {};
        return query.value(0);
    }
    QVariant storedDomain() { return scalar(QStringLiteral("SELECT value FROM config WHERE key = 'domain'")); }
    bool anyLocked() const { return env.domain.isLocked() || env.host.isLocked() || env.uuid.isLocked(); }
    // A terminal that knows its domain, whose sign-in asks again every 20 ms
    // while the cloud cannot be reached.
    void knownTerminalRetryingQuickly()
    {
        env.domain.setValue(Domain);
        env.uuid.setValue(ActiveTerminal);
        TermianlConfig terminal = env.terminalConfig.value();
        terminal.check_online_timeout = 20;
        env.terminalConfig.setValue(terminal);
        apiService.setMinimumCheckInterval(10);
    }

    static std::unique_ptr<CloudStandin> standin;

    QTemporaryDir dir;
    std::unique_ptr<DBService> db;
    AppEnv env;
    VLAPI api;
    VLApiService apiService{&env, &api};
    ENVService envService{&env};
    LogService logService{&api, &env};
    LogicService logic{&env};
    BusinessAccessService business{&env, &logic};
    UserAccessService userAccess{&env};
    AppServices services;
};

std::unique_ptr<CloudStandin> DomainSignIn::standin;

} // namespace

TEST_F(DomainSignIn, NewTerminalSendsTheRegistrationRequest)
{
    env.uuid.setValue(NewTerminal);
    EXPECT_EQ(signIn(Domain), QStringList{QStringLiteral("Запрос на регистрацию отправлен")});
    EXPECT_TRUE(env.domain.value().isEmpty());
    EXPECT_FALSE(storedDomain().isValid());
    EXPECT_FALSE(anyLocked());
    EXPECT_EQ(standin->recordedEndpoints(), QStringList{QStringLiteral("registration")});

    // Until the venue accepts it, the next attempt is told the request is pending.
    LogCapture log;
    EXPECT_EQ(signIn(Domain), QStringList{QStringLiteral("Запрос на регистрацию уже отправлен")});
    EXPECT_TRUE(log.contains(
        QStringLiteral("[FLOW][AUTHDOMAIN] status=error msg=\"Запрос на регистрацию уже отправлен\"")));
}

TEST_F(DomainSignIn, RegisteredTerminalGoesOnToTheTokenAndStoresTheDomain)
{
    env.uuid.setValue(ActiveTerminal);
    SignalCounter domainChanged(&env.domain, &PrivateEnvVariable::changed);
    SignalCounter logged(&apiService, &IPointService::logged);

    EXPECT_EQ(signIn(Domain), QStringList{QStringLiteral("false")});
    EXPECT_EQ(standin->recordedEndpoints(), (QStringList{QStringLiteral("registration"), QStringLiteral("token")}));
    EXPECT_EQ(env.domain.value(), Domain);
    EXPECT_EQ(domainChanged.count(), 1);
    EXPECT_EQ(logged.count(), 1);
    EXPECT_EQ(storedDomain().toString(), Domain);
    EXPECT_TRUE(env.domain.isLocked());
    EXPECT_TRUE(env.host.isLocked());
    EXPECT_TRUE(env.uuid.isLocked());

    // Locked: a later reset keeps the domain.
    env.reset();
    EXPECT_EQ(env.domain.value(), Domain);
}

TEST_F(DomainSignIn, SupportSignInStoresTheDomainOnly)
{
    // "domain/terminal-uuid" signs in as that terminal; the stored domain
    // never carries the uuid.
    env.domain.setValue(Domain);
    EXPECT_EQ(signIn(Domain + QLatin1Char('/') + ActiveTerminal), QStringList{QStringLiteral("false")});
    EXPECT_EQ(storedDomain().toString(), Domain);
    EXPECT_EQ(env.uuid.value(), ActiveTerminal);
}

TEST_F(DomainSignIn, OutdatedProgramIsToldSo)
{
    standin->controlObject("POST", QStringLiteral("/settings"), {{QStringLiteral("min_version_code"), 100000}});
    env.uuid.setValue(ActiveTerminal);
    LogCapture log;
    EXPECT_EQ(signIn(Domain), QStringList{QStringLiteral("Версия программы устарела, обновите программу")});
    EXPECT_TRUE(log.contains(
        QStringLiteral("[FLOW][AUTHDOMAIN] status=error msg=\"Версия программы устарела, обновите программу\"")));
    EXPECT_FALSE(storedDomain().isValid());
    EXPECT_FALSE(anyLocked());
}

TEST_F(DomainSignIn, RefusedTokenRequestStoresAndLocksNothing)
{
    // A known domain asks for the token at once; the cloud does not know the
    // terminal (no token for it): a refusal, answered at once.
    env.domain.setValue(Domain);
    env.uuid.setValue(NewTerminal);
    LogCapture log;
    EXPECT_EQ(signIn(Domain), NoConnection);
    EXPECT_EQ(standin->recordedEndpoints(), QStringList{QStringLiteral("token")});
    EXPECT_FALSE(storedDomain().isValid());
    EXPECT_FALSE(anyLocked());
    EXPECT_TRUE(log.matching(QStringLiteral("[FLOW][AUTHDOMAIN]")).isEmpty());

    // A later attempt starts over and succeeds.
    env.uuid.setValue(ActiveTerminal);
    EXPECT_EQ(signIn(Domain), QStringList{QStringLiteral("false")});
    EXPECT_EQ(storedDomain().toString(), Domain);
}

// The cloud down when the terminal starts with its domain known: the sign-in
// asks again by itself at the online-check interval and goes on once the
// cloud answers, with no second tap.
TEST_F(DomainSignIn, CloudDownAtStartSignsInByItselfOnceItIsBack)
{
    knownTerminalRetryingQuickly();
    LogCapture log;

    // A server failing its first answers.
    standin->controlObject("POST", QStringLiteral("/faults"),
                           {{"endpoint", "token"}, {"kind", "status"}, {"status", 503}, {"count", 2}});
    EXPECT_EQ(signIn(Domain), QStringList{QStringLiteral("false")});
    EXPECT_EQ(standin->recordedEndpoints(), (QStringList{"token", "token", "token"}));
    EXPECT_EQ(log.matching(QStringLiteral("[FLOW][AUTHDOMAIN] op=retry")).size(), 2);
    EXPECT_EQ(storedDomain().toString(), Domain);
    EXPECT_TRUE(apiService.isLogged());

    // A cloud that takes no connection at all until it is back.
    log.clear();
    standin->control("POST", QStringLiteral("/reset"));
    ASSERT_TRUE(standin->refuse());
    sharedNetworkAccessManager()->clearConnectionCache();
    std::unique_ptr<IFlow> flow(FlowFactory::create(QStringLiteral("auth_domain"), &env, services,
                                                    {{QStringLiteral("domain"), Domain}}));
    QFuture<QList<QJSValue>> signedIn = flow->run();
    ASSERT_TRUE(waitUntil([&] { return log.matching(QStringLiteral("op=retry")).size() >= 2; }, 30000))
        << log.messages().join('\n').toStdString();
    EXPECT_FALSE(signedIn.isFinished());
    ASSERT_TRUE(standin->resume());
    ASSERT_TRUE(waitFinished(signedIn, 30000));
    EXPECT_EQ(texts(signedIn.result()), QStringList{QStringLiteral("false")});
    EXPECT_TRUE(env.domain.isLocked());
}

// A mistyped domain first, a while (the log upload's tick) and then the
// right domain end exactly like a first good sign-in: the failed attempt
// leaves the terminal online and the first sync not ended, so the services
// start once, after the sign-in's first sync has filled the store (its
// printer included). The log upload before any sign-in has no token to
// renew and must not take the terminal offline (which ended the first sync
// on an empty store and started the services there, never loading again).
TEST_F(DomainSignIn, AMistypedDomainFirstLeavesNothingBehind)
{
    standin->controlObject("POST", QStringLiteral("/tables/printer"),
                           {{"uuid", "7e5a0c1d-0000-4000-8000-0000000000f1"},
                            {"type", "pos"},
                            {"name", "Кухня"},
                            {"data", "{}"},
                            {"created_at", 1},
                            {"updated_at", 1}});
    // The host "0.1:<port>": the domain "127.0" is the stand-in at 127.0.0.1,
    // the mistyped "127.1" is 127.1.0.1, loopback too, where nothing listens.
    api.setDomain(QStringLiteral("0.1:%1").arg(standin->port()));
    env.uuid.setValue(ActiveTerminal);
    SyncConfig config;
    config.http_sync_ms = 600000; // one pull, none by the timer
    env.syncConfig.setValue(config);
    BackSyncDBService sync(&api, &env);
    // The core's wiring: the sign-in starts the sync; the end of the first
    // sync starts the services (which read the printers then).
    QObject::connect(&apiService, &IPointService::logged, &sync, &BackSyncDBService::run);
    QList<int> printersAtFirstSync;
    QObject::connect(&sync, &ISyncDBService::firstSyncFinished, &sync, [&] {
        printersAtFirstSync << scalar(QStringLiteral("SELECT COUNT(*) FROM printer")).toInt();
    });
    logService.run();

    EXPECT_NE(signIn(QStringLiteral("127.1")), QStringList{QStringLiteral("false")});
    // The log upload's ticks while the user reads the answer (until one has
    // taken the failed attempt's lines and failed for want of a token).
    const int failedBefore = logService.failedPushCount();
    ASSERT_TRUE(waitUntil([&] {
        logService.pushLogs();
        return logService.failedPushCount() > failedBefore;
    }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(env.isOnline.value());
    EXPECT_FALSE(apiService.isCheckingOnline());
    EXPECT_TRUE(printersAtFirstSync.isEmpty()) << "the first sync ended before any sign-in";

    EXPECT_EQ(signIn(QStringLiteral("127.0")), QStringList{QStringLiteral("false")});
    ASSERT_TRUE(waitUntil([&] { return !printersAtFirstSync.isEmpty(); }));
    EXPECT_EQ(printersAtFirstSync, QList<int>{1});
    EXPECT_TRUE(env.isOnline.value());
    EXPECT_EQ(apiService.apiErrorCount(), 0);
    EXPECT_FALSE(apiService.isCheckingOnline());
    sync.stop();
}

// A known terminal retries a domain it cannot reach; a later sign-in with
// the right domain ends those retries: the mistyped domain never again
// takes the cloud client away from the signed-in one.
TEST_F(DomainSignIn, ARightDomainEndsTheRetriesOfAMistypedOne)
{
    knownTerminalRetryingQuickly();
    // As above: "127.0" is the stand-in, "127.1" a loopback address where
    // nothing listens.
    api.setDomain(QStringLiteral("0.1:%1").arg(standin->port()));
    env.domain.setValue(QStringLiteral("127.0"));
    LogCapture log;
    std::unique_ptr<IFlow> mistyped(FlowFactory::create(QStringLiteral("auth_domain"), &env, services,
                                                        {{QStringLiteral("domain"), QStringLiteral("127.1")}}));
    QFuture<QList<QJSValue>> retrying = mistyped->run();
    ASSERT_TRUE(waitUntil([&] { return log.matching(QStringLiteral("op=retry")).size() >= 1; }));
    EXPECT_EQ(signIn(QStringLiteral("127.0")), QStringList{QStringLiteral("false")});
    ASSERT_TRUE(waitFinished(retrying));
    EXPECT_EQ(texts(retrying.result()), NoConnection);
    EXPECT_EQ(api.subdomain(), QStringLiteral("127.0"));
    EXPECT_EQ(storedDomain().toString(), QStringLiteral("127.0"));
}

TEST_F(DomainSignIn, FailedDomainWriteIsAConnectionFailure)
{
    env.domain.setValue(Domain);
    env.uuid.setValue(ActiveTerminal);
    QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("DROP TABLE config"));
    EXPECT_EQ(signIn(Domain), NoConnection);
    EXPECT_FALSE(anyLocked());
}

TEST_F(DomainSignIn, RemoveDbEmptiesTheStoreAndSignsTheTerminalOff)
{
    env.uuid.setValue(ActiveTerminal);
    ASSERT_EQ(signIn(Domain), QStringList{QStringLiteral("false")});
    QSqlQuery(QSqlDatabase::database())
        .exec(QStringLiteral("INSERT INTO user_general (id, firstname, pin, is_active) VALUES (5, 'Anna', '1111', 1)"));
    ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM user_general")).toInt(), 1);
    User user;
    user.id = 5;
    env.currentUser.setValue(user);
    env.generalShift.setValue([] {
        Shift s;
        s.uuid = QStringLiteral("g");
        s.created_at = 1;
        return s;
    }());
    const int migrations = scalar(QStringLiteral("SELECT COUNT(*) FROM migrations")).toInt();
    ASSERT_GT(migrations, 0);
    SignalCounter loggedOut(&env, &AppEnv::logOut);

    EXPECT_EQ(runFlow(QStringLiteral("remove_db"), &env, services), QStringList{QStringLiteral("false")});

    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM user_general")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM config")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM migrations")).toInt(), migrations);
    EXPECT_EQ(loggedOut.count(), 1);
    EXPECT_TRUE(env.generalShift.value().uuid.isEmpty());
    EXPECT_EQ(env.currentUser.value().id, 5); // the user is left as it was
    EXPECT_EQ(env.domain.value(), Domain);   // locked by the sign-in
    EXPECT_FALSE(apiService.isLogged());     // stopped, not started again
    EXPECT_TRUE(waitUntil([&] { return standin->recordedEndpoints().contains(QStringLiteral("sync-off")); }));
}

TEST(SessionFlows, LogoutEmptiesTheUserOnly)
{
    World w;
    SignalCounter userChanged(&w.env.currentUser, &PrivateEnvVariable::changed);
    EXPECT_EQ(runFlow(QStringLiteral("logout_user"), &w.env, w.services), QStringList());
    EXPECT_EQ(userChanged.count(), 0); // nobody was signed in

    User user;
    user.id = 3;
    user.updated_at = 4;
    w.env.currentUser.setValue(user);
    Shift general;
    general.uuid = QStringLiteral("g");
    w.env.generalShift.setValue(general);
    Order order;
    order.uuid = QStringLiteral("o");
    w.env.currentOrder.setValue(order);
    userChanged.clear();

    EXPECT_EQ(runFlow(QStringLiteral("logout_user"), &w.env, w.services), QStringList());
    EXPECT_EQ(w.env.currentUser.value().id, 0);
    EXPECT_EQ(userChanged.count(), 1);
    EXPECT_EQ(w.env.generalShift.value().uuid, "g");
    EXPECT_EQ(w.env.currentOrder.value().uuid, "o");
}
