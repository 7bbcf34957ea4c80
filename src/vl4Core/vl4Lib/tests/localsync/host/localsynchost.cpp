// vl4-localsync-host: one kitchen terminal without a screen, for the tests and
// the benchmark of the local sync. It builds the application core (AppCore:
// the store with its migrations, the environment, the flows with the remote
// allow-list, the local sync) on a store of its own, starts the local sync and
// talks over its standard streams:
//
//   stdin, one command a line:
//     status <item uuid>      runs "receipt_item_status" on the item
//     flow <name> <arguments> runs the flow with the JSON object of arguments
//     quit                    ends the program
//   stdout, one JSON object a line ("t": the monotonic clock in microseconds):
//     {"event":"ready", "port":..}         the transport runs (port: WebSocket server)
//     {"event":"peers", "count":.., "ids":[..]}
//     {"event":"connected", "value":..}
//     {"event":"master", "value":..}
//     {"event":"applied", "message":.., "records":.., "total":..}
//     {"event":"delivered", "receiver":.., "last_id":.., "t":..}
//     {"event":"sent", "receiver":.., "batch":.., "data":{..}}  (with --report-sends)
//     {"event":"flow", "ok":.., "message":.., "t":..}
//
// The terminal's log lines go to "host.log" in the store's folder (all starts).
//
// With --floor it is instead the floor of the benchmark: a bare WebSocket
// server that writes every received "sync" request's records with a direct
// sqlite3 insert and answers "ok".
//
// Options: --store DIR (settings and store), --uuid ID, --terminal-user-id N,
// --terminal-name NAME, --not-master (the "terminal" section's is_master
// false), --transport websocket|mqtt, --ws-port N, --listen ADDRESS,
// --discovery-port N, --announce-ms N, --loopback-only (the local sync keeps
// to this machine: the deployment setting VL_LOCAL_SYNC_NETWORK=loopback), --debounce-ms,
// --heartbeat-ms, --ping-ms, --reconnect-ms, --retry-ms, --resend-ms, --mqtt-reconnect-ms,
// --mqtt-host, --mqtt-port,
// --mqtt-login (the password is taken from VL_MQTT_PASSWORD, never from the
// command line), --domain, --point-id, --seed-items N (N orders with one
// pending item each, the same on every host: "item-0000", ...; every seed
// goes into a new store only, a host started again keeps what its store holds),
// --shift-opened-at SECONDS (when the seeded general shift was opened),
// --flow-time SECONDS (the flows' clock stands at that second: changes made
// on several hosts share one "updated_at"),
// --seed-file FILE (a JSON array of {"sql": .., "values": [..]} statements run
// on the store after the seed; the environment's lists are then read anew),
// --cloud-host HOST and --cloud-terminal UUID (the cloud the core talks to,
// over plain HTTP on loopback, signed in with the terminal's uuid; without
// them the core's requests go to a closed port), --cloud-sync (with
// --cloud-host: the terminal signs in with its own --uuid as the application
// does, so that the cloud sync runs at the period of the "sync-config"
// section, and the local sync starts once the first cloud sync has ended),
// --report-sends (a "sent" event for every batch the outbox sends, the first
// time or again, with what it carries), --max-open-files N (the
// process's open-file limit, set before anything is opened),
// --handshake-timeout-ms, --max-pending-sockets, --max-connections,
// --max-message-bytes, --max-queued-bytes, --max-snapshots-running,
// --max-snapshots-waiting (the bounds of what a device may take).

#include "api/asyncsqlquery.h"
#include "appcore/appcore.h"
#include "entities/order.h"
#include "entities/receipt.h"
#include "entities/receiptitem.h"
#include "entities/shift.h"
#include "entities/user.h"
#include "exceptions/appexception.h"
#include "flows/flowframe.h"
#include "repos/entityrepo.h"
#include "services/logs/systemlog.h"
#include "services/syncdb/mqtt/mqttsyncdbservice.h"
#include "services/syncdb/websocket/websocketpeer.h"
#include "utils/onobjectthread.h"
#include "utils/pendingworkdrain.h"


#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QSqlQuery>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <sqlite3.h>

#include <cstdio>
#include <vector>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QString option(const QStringList& args, const QString& name, const QString& fallback = QString())
{
    const qsizetype at = args.indexOf(name);
    return (at >= 0 && at + 1 < args.size()) ? args.at(at + 1) : fallback;
}

int intOption(const QStringList& args, const QString& name, int fallback)
{
    bool ok = false;
    const int value = option(args, name).toInt(&ok);
    return ok ? value : fallback;
}

// The machine's monotonic clock in microseconds: comparable between programs.
qint64 monotonicUs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void emitEvent(QJsonObject event)
{
    event.insert(QStringLiteral("t"), double(monotonicUs()));
    const QByteArray line = QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// The terminal's log: its lines (the system log's records) go to "host.log"
// in the store's folder, each after the clock of the events ("t") and its
// syslog priority, so that a failed test can show them beside the events.
FILE* logFile = nullptr;

void logToFile(int priority, const QByteArray& text)
{
    if (!logFile)
        return;
    const QByteArray line =
        QByteArray::number(monotonicUs()) + ' ' + QByteArray::number(priority) + ' ' + text + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), logFile);
    std::fflush(logFile);
}

constexpr int UserId = 7;
constexpr qint64 SeedTime = 1700000000;

// When the general shift every host starts with was opened.
qint64 shiftOpenedAt = SeedTime;

// The open general shift every host starts with.
Shift seedShift()
{
    Shift shift;
    shift.uuid = QStringLiteral("shift-0001");
    shift.type = Shift::GENERAL_TYPE;
    shift.number = 1;
    shift.created_at = shiftOpenedAt;
    shift.updated_at = shiftOpenedAt;
    return shift;
}

void seed(int items)
{
    const Shift shift = seedShift();
    EntityRepo::insert(shift).waitForFinished();

    QList<Order> orders;
    QList<Receipt> receipts;
    QList<ReceiptItem> receiptItems;
    for (int i = 0; i < items; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        Order order;
        order.uuid = QStringLiteral("order-") + n;
        order.number = QString::number(i + 1);
        order.shift_uuid = shift.uuid;
        order.status = QStringLiteral("new");
        order.number_guests = 1;
        order.created_by = UserId;
        order.created_at = SeedTime;
        order.updated_at = SeedTime;
        orders << order;
        Receipt receipt;
        receipt.uuid = QStringLiteral("receipt-") + n;
        receipt.order_uuid = order.uuid;
        receipt.shift_uuid = shift.uuid;
        receipt.type = Receipt::TYPE_FULL;
        receipt.created_at = SeedTime;
        receipt.updated_at = SeedTime;
        receipts << receipt;
        ReceiptItem item;
        item.uuid = QStringLiteral("item-") + n;
        item.receipt_uuid = receipt.uuid;
        item.menu_id = 1;
        item.quantity = 1.0;
        item.price = 250;
        item.total = 250;
        item.status = ReceiptItemStatus::PENDING_STATUS;
        item.in_work = true;
        item.created_by = UserId;
        item.created_at = SeedTime;
        item.updated_at = SeedTime;
        receiptItems << item;
    }
    if (items > 0) {
        EntityRepo::insert(orders).waitForFinished();
        EntityRepo::insert(receipts).waitForFinished();
        EntityRepo::insert(receiptItems).waitForFinished();
    }
}

// Runs the statements of a seed file (a JSON array of {"sql", "values"}) on
// the store; false (with the reason on standard error) when one fails.
bool runSeedFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "seed file not readable: %s\n", qPrintable(path));
        return false;
    }
    const QJsonArray statements = QJsonDocument::fromJson(file.readAll()).array();
    for (const QJsonValue& entry : statements) {
        const QJsonObject statement = entry.toObject();
        try {
            AsyncSQLQuery::execHere(statement.value("sql").toString(),
                                    statement.value("values").toArray().toVariantList());
        } catch (const AppException& error) {
            std::fprintf(stderr, "seed statement failed: %s: %s\n", qPrintable(statement.value("sql").toString()),
                         qPrintable(error.description()));
            return false;
        }
    }
    return true;
}

// Turns the event loop until the future has finished.
template <class T>
void await(const QFuture<T>& future)
{
    QFutureWatcher<T> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!watcher.isFinished())
        loop.exec();
}

// The benchmark's floor: the bare WebSocket server with a direct sqlite3 insert.
int runFloor(const QStringList& args)
{
    const QString path = QDir(option(args, QStringLiteral("--store"), QDir::tempPath())).filePath("floor.db");
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return 1;
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS received (tbl TEXT, uuid TEXT, body TEXT, PRIMARY KEY (tbl, uuid))",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO received (tbl, uuid, body) VALUES (?, ?, ?)", -1, &insert, nullptr);

    QWebSocketServer server(QStringLiteral("Floor"), QWebSocketServer::NonSecureMode);
    if (!server.listen(QHostAddress(option(args, QStringLiteral("--listen"), QStringLiteral("127.0.0.1"))), 0))
        return 1;
    QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
        QWebSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [socket, db, insert](const QString& text) {
            const QJsonObject request = QJsonDocument::fromJson(text.toUtf8()).object();
            const QJsonObject data = request.value("payload").toObject().value("data").toObject();
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
                for (const QJsonValue& value : it.value().toArray()) {
                    const QByteArray table = it.key().toUtf8();
                    const QByteArray uuid = value.toObject().value("uuid").toString().toUtf8();
                    const QByteArray body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
                    sqlite3_bind_text(insert, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_text(insert, 2, uuid.constData(), int(uuid.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_text(insert, 3, body.constData(), int(body.size()), SQLITE_TRANSIENT);
                    sqlite3_step(insert);
                    sqlite3_reset(insert);
                }
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            socket->sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{
                {"type", "response"}, {"cmd", "sync"}, {"request_id", request.value("request_id")},
                {"status", "ok"}, {"to", request.value("from")}, {"from", "floor"}}).toJson(QJsonDocument::Compact)));
        });
    });
    emitEvent({{"event", "ready"}, {"port", int(server.serverPort())}});
    // Ends on "quit" (as the terminal does) or when its input closes.
    QByteArray commands;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0)
            commands.append(buffer, n);
        if (n <= 0 || commands.contains("quit"))
            QCoreApplication::quit();
    });
    const int result = QCoreApplication::exec();
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return result;
}

} // namespace

// Secrets a peer must never be handed, in the store of the security test.
void seedSecrets()
{
    EntityRepo::setConfigValue(QStringLiteral("mqtt-config"),
                               QStringLiteral(R"({"enabled":false,"host":"127.0.0.1","login":"admin",)"
                                              R"("password":"broker-secret-1"})"));
    EntityRepo::setConfigValue(QStringLiteral("remote-control-config"),
                               QStringLiteral(R"({"host":"127.0.0.1","token":"support-token-2"})"));
    EntityRepo::setConfigValue(QStringLiteral("print-config"),
                               QStringLiteral(R"({"is_print_wifi":true,"wifi_password":"wifi-secret-3"})"));
    EntityRepo::setConfigValue(QStringLiteral("currency"), QStringLiteral("RUB"));
    // The PIN is long and odd enough that no time stamp or key of a log line
    // or answer holds its digits by chance (the hostile peer's test looks for them).
    AsyncSQLQuery::execHere(QStringLiteral("INSERT INTO user_general (id, firstname, lastname, pin, is_active, "
                                           "created_at, updated_at) VALUES (?, 'Anna', 'Petrova', '80417263', 1, ?, ?)"),
                            {UserId, SeedTime, SeedTime});
}

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const int maxOpenFiles = intOption(args, QStringLiteral("--max-open-files"), 0);
    if (maxOpenFiles > 0) {
        const rlimit files{rlim_t(maxOpenFiles), rlim_t(maxOpenFiles)};
        if (setrlimit(RLIMIT_NOFILE, &files) != 0) {
            std::perror("setrlimit");
            return 4;
        }
    }
    // Whatever the core would send to the cloud goes to a closed port on loopback.
    const QString cloudHost = option(args, QStringLiteral("--cloud-host"));
    std::vector<QByteArray> extra{"--host", cloudHost.isEmpty() ? QByteArray("127.0.0.1:9") : cloudHost.toUtf8(),
                                  "--use-http"};
    std::vector<char*> argvWithHost(argv, argv + argc);
    for (QByteArray& word : extra)
        argvWithHost.push_back(word.data());
    argvWithHost.push_back(nullptr);
    argc = int(argvWithHost.size()) - 1;
    argv = argvWithHost.data();
    const QString store = option(args, QStringLiteral("--store"));
    if (!store.isEmpty()) {
        QDir().mkpath(store);
        qputenv("XDG_DATA_HOME", QDir(store).filePath("data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", QDir(store).filePath("config").toLocal8Bit());
        qputenv("XDG_CACHE_HOME", QDir(store).filePath("cache").toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // This machine only, through the terminal's own deployment setting.
    if (args.contains(QStringLiteral("--loopback-only")))
        qputenv("VL_LOCAL_SYNC_NETWORK", "loopback");
    if (!store.isEmpty()) {
        logFile = std::fopen(QDir(store).filePath("host.log").toLocal8Bit().constData(), "a");
        SystemLog::setSink(&logToFile);
    }
    QApplication app(argc, argv);
    const vl::PendingWorkDrain drain;
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora Kitchen"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));
    app.setProperty("VERSION_CODE", QStringLiteral("174"));
    app.setProperty("SHORT_APP_NAME", QStringLiteral("kt"));
    app.setProperty("LONG_APP_NAME", QStringLiteral("kitchen"));

    if (args.contains(QStringLiteral("--floor")))
        return runFloor(args);

    AppCore core;
    AppEnv& env = core.env;
    // The terminal's sections and the local sync's timings are set before
    // any event loop turns: the core starts the local sync by itself once its
    // first cloud sync has ended (here at once, the cloud being away), and it
    // must start it as this terminal is configured, not with the defaults
    // (which made a terminal of the MQTT test run the WebSocket transport).
    TermianlConfig terminal = env.terminalConfig.value();
    terminal.user_id = intOption(args, QStringLiteral("--terminal-user-id"), -1);
    terminal.terminalName = option(args, QStringLiteral("--terminal-name"), QStringLiteral("Kitchen"));
    terminal.is_master = !args.contains(QStringLiteral("--not-master"));
    env.terminalConfig.setValue(terminal);
    WaiterConfig waiter = env.waiterConfig.value();
    waiter.port = intOption(args, QStringLiteral("--ws-port"), 3000);
    env.waiterConfig.setValue(waiter);
    env.domain.setValue(option(args, QStringLiteral("--domain"), QStringLiteral("cafe")));
    PointConfig point = env.pointConfig.value();
    point.id = intOption(args, QStringLiteral("--point-id"), 12);
    env.pointConfig.setValue(point);
    LocalSyncConfig localSync;
    localSync.type = option(args, QStringLiteral("--transport"), QStringLiteral("websocket"));
    env.localSyncConfig.setValue(localSync);
    if (localSync.type == QLatin1String("mqtt")) {
        MqttConfig mqtt;
        mqtt.enabled = true;
        mqtt.host = option(args, QStringLiteral("--mqtt-host"), QStringLiteral("127.0.0.1"));
        mqtt.port = intOption(args, QStringLiteral("--mqtt-port"), 1883);
        mqtt.login = option(args, QStringLiteral("--mqtt-login"), QStringLiteral("admin"));
        mqtt.password = qEnvironmentVariable("VL_MQTT_PASSWORD");
        env.mqttConfig.setValue(mqtt);
    }

    LocalSyncTimings timings;
    timings.debounceMs = intOption(args, QStringLiteral("--debounce-ms"), timings.debounceMs);
    timings.heartbeatMs = intOption(args, QStringLiteral("--heartbeat-ms"), timings.heartbeatMs);
    timings.peerPingMs = intOption(args, QStringLiteral("--ping-ms"), timings.peerPingMs);
    timings.reconnectMs = intOption(args, QStringLiteral("--reconnect-ms"), timings.reconnectMs);
    timings.deliveryRetryMs = intOption(args, QStringLiteral("--retry-ms"), timings.deliveryRetryMs);
    timings.deliveryResendMs = intOption(args, QStringLiteral("--resend-ms"), timings.deliveryResendMs);
    timings.mqttReconnectMs = intOption(args, QStringLiteral("--mqtt-reconnect-ms"), timings.mqttReconnectMs);
    timings.discoveryPort = quint16(intOption(args, QStringLiteral("--discovery-port"), timings.discoveryPort));
    timings.announceMs = intOption(args, QStringLiteral("--announce-ms"), timings.announceMs);
    timings.handshakeTimeoutMs =
        intOption(args, QStringLiteral("--handshake-timeout-ms"), timings.handshakeTimeoutMs);
    timings.maxPendingSockets = intOption(args, QStringLiteral("--max-pending-sockets"), timings.maxPendingSockets);
    timings.maxConnections = intOption(args, QStringLiteral("--max-connections"), timings.maxConnections);
    timings.maxIncomingMessageBytes =
        intOption(args, QStringLiteral("--max-message-bytes"), int(timings.maxIncomingMessageBytes));
    timings.maxQueuedBytes = intOption(args, QStringLiteral("--max-queued-bytes"), int(timings.maxQueuedBytes));
    timings.maxSnapshotsRunning =
        intOption(args, QStringLiteral("--max-snapshots-running"), timings.maxSnapshotsRunning);
    timings.maxSnapshotsWaiting =
        intOption(args, QStringLiteral("--max-snapshots-waiting"), timings.maxSnapshotsWaiting);
    const QString listen = option(args, QStringLiteral("--listen"));
    if (!listen.isEmpty())
        timings.listenAddress = QHostAddress(listen);

    const QString flowTime = option(args, QStringLiteral("--flow-time"));
    if (!flowTime.isEmpty()) {
        const qint64 second = flowTime.toLongLong();
        FlowFrame::setClock([second] { return second; });
    }

    LocalSyncDBService& sync = core.localSyncDBService;
    sync.setTimings(timings);
    shiftOpenedAt = option(args, QStringLiteral("--shift-opened-at"), QString::number(SeedTime)).toLongLong();
    // A store is seeded once: a terminal started again on its store (after a
    // kill or a quit) keeps what it holds, its own changes among it.
    QSqlQuery seeded = AsyncSQLQuery::execHere(QStringLiteral("SELECT 1 FROM shift WHERE uuid = ?"), {seedShift().uuid});
    const bool freshStore = !seeded.next();
    seeded.finish();
    const QString seedFile = option(args, QStringLiteral("--seed-file"));
    if (freshStore) {
        seed(intOption(args, QStringLiteral("--seed-items"), 0));
        if (args.contains(QStringLiteral("--seed-secrets")))
            seedSecrets();
    }
    if (freshStore && !seedFile.isEmpty()) {
        if (!runSeedFile(seedFile))
            return 3;
        // Every list of the environment as the seeded store holds it.
        env.updateAllModels();
        QDeadlineTimer deadline(60000);
        while (env.fullRefreshPending && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (!cloudHost.isEmpty()) {
        // Signed in to the cloud as the given terminal (the domain "127" and
        // the host make the loopback address of the stand-in).
        core.api.setUseHttps(false);
        core.api.setDomain(cloudHost);
        if (args.contains(QStringLiteral("--cloud-sync"))) {
            // As the application signs in: the sign-in starts the cloud sync,
            // and its first pull ends before the local sync starts.
            bool firstSync = false;
            QEventLoop loop;
            QObject::connect(&core.syncDBService, &ISyncDBService::firstSyncFinished, &loop, [&] {
                firstSync = true;
                loop.quit();
            });
            core.apiService.requestToken(QStringLiteral("127"));
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            if (!firstSync)
                loop.exec();
            if (!firstSync) {
                std::fprintf(stderr, "the first cloud sync did not end\n");
                return 5;
            }
        } else {
            await(core.api.requestToken(QStringLiteral("127"), option(args, QStringLiteral("--cloud-terminal"))));
        }
    }
    // The seeded users are known to the terminal before any peer asks it
    // for a flow (a flow for another device acts for one of them).
    await(env.userModel.update());

    User user;
    user.id = UserId;
    user.firstname = QStringLiteral("Anna");
    env.currentUser.setValue(user);
    env.generalShift.setValue(seedShift());

    sync.run();

    ILocalSyncDbService* transport = sync.currentTransport();
    auto* peer = qobject_cast<WebSocketPeer*>(transport);
    auto* mqtt = qobject_cast<MqttSyncDBService*>(transport);
    SyncDataReceiver* receiver = peer ? &peer->requestHandler().dataReceiver()
                                      : mqtt ? &mqtt->dataReceiver() : nullptr;
    PeerDelivery* delivery = peer ? &peer->outbox() : mqtt ? &mqtt->outbox() : nullptr;
    if (!receiver || !delivery) {
        std::fprintf(stderr, "no transport\n");
        return 2;
    }
    QObject::connect(receiver, &SyncDataReceiver::applied, [receiver](const QString& message, int records) {
        emitEvent({{"event", "applied"}, {"message", message}, {"records", records},
                   {"total", receiver->appliedRecords()}});
    });
    QObject::connect(delivery, &PeerDelivery::batchDelivered, [](const QString& to, qint64 lastId) {
        emitEvent({{"event", "delivered"}, {"receiver", to}, {"last_id", double(lastId)}});
    });
    if (args.contains(QStringLiteral("--report-sends"))) {
        QObject::connect(delivery, &PeerDelivery::batchSent,
                         [](const QString& to, const QString& batchId, const QJsonObject& data) {
                             emitEvent({{"event", "sent"}, {"receiver", to}, {"batch", batchId}, {"data", data}});
                         });
    }
    const auto reportPeers = [peer] {
        if (peer)
            emitEvent({{"event", "peers"}, {"count", int(peer->peerIds().size())},
                       {"ids", QJsonArray::fromStringList(peer->peerIds())}});
    };
    QObject::connect(&sync, &ILocalSyncDbService::connectedChanged, [&sync, reportPeers] {
        emitEvent({{"event", "connected"}, {"value", sync.isConnect()}});
        reportPeers();
    });
    // After the disconnection has been handled through.
    QObject::connect(transport, &ILocalSyncDbService::deviceDisconnected, transport, reportPeers,
                     Qt::QueuedConnection);
    QObject::connect(&sync, &ILocalSyncDbService::masterChanged,
                     [](bool master) { emitEvent({{"event", "master"}, {"value", master}}); });
    emitEvent({{"event", "ready"}, {"port", peer ? int(peer->listeningPort()) : 0},
               {"id", peer ? peer->selfIdentity() : QString()}, {"master", peer ? peer->master() : false}});

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = pending.left(end).trimmed().split(' ');
            pending.remove(0, end + 1);
            QString flow;
            QJsonObject arguments;
            if (words.value(0) == "quit") {
                QCoreApplication::quit();
            } else if (words.value(0) == "status" && words.size() >= 2) {
                flow = QStringLiteral("receipt_item_status");
                arguments = QJsonObject{{"uuid", QString::fromUtf8(words.at(1))}};
            } else if (words.value(0) == "flow" && words.size() >= 3) {
                flow = QString::fromUtf8(words.at(1));
                arguments = QJsonDocument::fromJson(words.mid(2).join(' ')).object();
            }
            if (!flow.isEmpty()) {
                // A flow may end after the core is gone (a quit right after
                // the command): its report is bound to the application object.
                core.dispatch(flow, arguments)
                    .then(vl::guiContext(),
                          [](const FlowResult&) { emitEvent({{"event", "flow"}, {"ok", true}}); })
                    .onFailed(vl::guiContext(), [](const AppException& error) {
                        emitEvent({{"event", "flow"}, {"ok", false}, {"message", error.message()}});
                    });
            }
        }
    });
    const int result = QCoreApplication::exec();
    sync.stop();
    // As the program does: the work under way ends while the services are there.
    vl::PendingWorkDrain::drain();
    return result;
}
