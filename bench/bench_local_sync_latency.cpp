// local-sync-latency: a status flow committed on one terminal until the
// change is stored on another, over the WebSocket transport (publish
// debounce 0). Both terminals are separate processes (the headless host) on
// loopback, each with its own store; the time runs from the flow's commit on
// the first to the moment the first holds the second's answer that the batch
// is stored. Beside it, the floor: the same message over a bare Qt WebSocket
// pair on loopback to a process that writes it with a direct sqlite3 insert
// and answers, measured the same way.
//
// local-sync-fanout: one change to 8 peers, until all 8 have answered,
// beside its floor: the same request sent at once to 8 such bare servers (a
// process each), until all 8 have answered.
//
// Changes measured: VL_BENCH_SIZE_LOCAL_SYNC_LATENCY and
// VL_BENCH_SIZE_LOCAL_SYNC_FANOUT (benchsize.h).

#include "benchreport.h"
#include "benchsize.h"
#include "hostprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "bench: %s\n", qPrintable(what));
    std::exit(1);
}

QList<QJsonObject> ofKind(const HostProcess& host, const char* kind, int from = 0)
{
    QList<QJsonObject> found;
    for (qsizetype i = from; i < host.events().size(); ++i) {
        if (host.events().at(i).value("event").toString() == QLatin1String(kind))
            found << host.events().at(i);
    }
    return found;
}

std::unique_ptr<HostProcess> startHost(const QString& store, const QStringList& arguments)
{
    auto host = std::make_unique<HostProcess>(store, arguments);
    host->setKeepStandardError(false); // reading the hosts' logs would slow this process's own floor
    if (!host->start())
        fail("a host did not start");
    return host;
}

QStringList terminalArguments(int userId, quint16 discovery, int items)
{
    return {"--uuid", QStringLiteral("BENCH-%1").arg(userId), "--terminal-user-id", QString::number(userId),
            "--ws-port", QString::number(freeTcpPort()), "--listen", "127.0.0.1", "--loopback-only",
            "--discovery-port", QString::number(discovery), "--seed-items", QString::number(items),
            "--debounce-ms", "0"};
}

// Runs one status change on `sender`; the milliseconds from its commit until
// `receivers` terminals have answered that they stored it.
double changeUntilStored(HostProcess& sender, int item, int receivers)
{
    const int from = sender.eventCount();
    sender.send(QStringLiteral("status item-%1").arg(item, 4, 10, QLatin1Char('0')));
    QSet<QString> answered;
    double committed = -1;
    double stored = -1;
    const bool done = sender.waitForEvent([&](const QJsonObject&) {
        const QList<QJsonObject> flows = ofKind(sender, "flow", from);
        if (!flows.isEmpty())
            committed = flows.first().value("t").toDouble();
        for (const QJsonObject& delivered : ofKind(sender, "delivered", from)) {
            const QString receiver = delivered.value("receiver").toString();
            if (!answered.contains(receiver)) {
                answered.insert(receiver);
                stored = std::max(stored, delivered.value("t").toDouble());
            }
        }
        return committed >= 0 && answered.size() >= receivers;
    }, 60000, from);
    if (!done)
        fail("a change did not reach every peer");
    if (!ofKind(sender, "flow", from).first().value("ok").toBool())
        fail("the status flow failed");
    return (stored - committed) / 1000.0;
}

// A bare floor server (a host with --floor: a direct sqlite3 insert, then
// "ok") and this process's WebSocket to it.
class FloorServer
{
public:
    explicit FloorServer(const QString& store)
        : m_host(startHost(store, {"--floor", "--listen", "127.0.0.1"}))
    {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString&) { ++m_answers; });
        m_socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_host->readyEvent().value("port").toInt())));
    }

    ~FloorServer()
    {
        m_socket.close();
        m_host->quit();
    }

    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QString& text) { m_socket.sendTextMessage(text); }
    int answers() const { return m_answers; }

private:
    std::unique_ptr<HostProcess> m_host;
    QWebSocket m_socket;
    int m_answers = 0;
};

void waitUntil(const std::function<bool()>& done, const char* what)
{
    QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired())
            fail(QString::fromLatin1(what));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The floor: the same request sent at once over bare WebSocket pairs to every
// server, written by a direct sqlite3 insert on the other side; the
// milliseconds until every one has answered.
double floorRoundTrip(const std::vector<std::unique_ptr<FloorServer>>& servers, const QString& text)
{
    std::vector<int> before;
    for (const auto& server : servers)
        before.push_back(server->answers());
    QElapsedTimer timer;
    timer.start();
    for (const auto& server : servers)
        server->send(text);
    waitUntil([&] {
        for (size_t i = 0; i < servers.size(); ++i) {
            if (servers[i]->answers() == before[i])
                return false;
        }
        return true;
    }, "the floor did not answer");
    return timer.nsecsElapsed() / 1e6;
}

std::vector<std::unique_ptr<FloorServer>> startFloors(const QTemporaryDir& dir, int count)
{
    std::vector<std::unique_ptr<FloorServer>> servers;
    for (int i = 0; i < count; ++i) {
        servers.push_back(std::make_unique<FloorServer>(dir.filePath(QStringLiteral("floor%1").arg(i))));
    }
    waitUntil([&] {
        return std::all_of(servers.begin(), servers.end(), [](const auto& server) { return server->connected(); });
    }, "the floor did not accept the connection");
    return servers;
}

QString floorRequest(int item)
{
    const QString uuid = QStringLiteral("floor-item-%1").arg(item);
    const QJsonObject data{
        {"receipt_item", QJsonArray{QJsonObject{{"uuid", uuid}, {"status", "preparing"},
                                                {"updated_at", 1800000000 + item}, {"updated_by", 7}}}},
        {"receipt_item_status_at",
         QJsonArray{QJsonObject{{"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                {"receipt_item_uuid", uuid}, {"preparing_at", 1800000000 + item},
                                {"created_by", 7}, {"created_at", 1800000000 + item}, {"updated_by", 7}}}}};
    const QJsonObject request{{"type", "request"}, {"request_id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                              {"from", "kt-FLOOR"}, {"cmd", "sync"}, {"payload", QJsonObject{{"data", data}}}};
    return QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        fail("no temporary folder");

    constexpr int Warmup = 10;
    constexpr int FanoutPeers = 8;
    constexpr double Goal = 2;
    const int Runs = bench::benchSize("local-sync-latency", 100);
    const int FanoutRuns = bench::benchSize("local-sync-fanout", 40);
    const int items = Warmup + Runs + Warmup + FanoutRuns;

    // The floor's bare server; the fan-out's seven more come with the peers.
    std::vector<std::unique_ptr<FloorServer>> floors = startFloors(dir, 1);

    // Two terminals: the sender (election id 1) and one peer.
    const quint16 discovery = freeUdpPort();
    std::unique_ptr<HostProcess> peer = startHost(dir.filePath("peer"), terminalArguments(2, discovery, items));
    const std::unique_ptr<HostProcess> senderHost = startHost(dir.filePath("sender"), terminalArguments(1, discovery, items));
    HostProcess& sender = *senderHost;
    const auto peersSeen = [&sender](int count) {
        return sender.waitForEvent(
            [&sender, count](const QJsonObject&) { return sender.lastEvent("peers").value("count").toInt() == count; },
            60000);
    };
    if (!peersSeen(1))
        fail("the terminals did not find each other");

    std::vector<double> latency;
    std::vector<double> floor;
    int item = 0;
    for (int i = 0; i < Warmup + Runs; ++i, ++item) {
        const double ms = changeUntilStored(sender, item, 1);
        const double floorMs = floorRoundTrip(floors, floorRequest(item));
        if (i >= Warmup) {
            latency.push_back(ms);
            floor.push_back(floorMs);
        }
    }

    // Fan-out: seven more peers join, and seven more bare servers.
    floors.clear();
    floors = startFloors(dir, FanoutPeers);
    std::vector<std::unique_ptr<HostProcess>> more;
    for (int n = 3; n <= FanoutPeers + 1; ++n)
        more.push_back(startHost(dir.filePath(QStringLiteral("peer%1").arg(n)), terminalArguments(n, discovery, items)));
    if (!peersSeen(FanoutPeers))
        fail("the sender did not find all eight peers");
    std::vector<double> fanout;
    std::vector<double> fanoutFloor;
    for (int i = 0; i < Warmup + FanoutRuns; ++i, ++item) {
        const double ms = changeUntilStored(sender, item, FanoutPeers);
        const double floorMs = floorRoundTrip(floors, floorRequest(item));
        if (i >= Warmup) {
            fanout.push_back(ms);
            fanoutFloor.push_back(floorMs);
        }
    }
    // Each change is measured with its floor right after it.
    bench::pairedReport(bench::benchLabel("local-sync-fanout", FanoutRuns).c_str(), fanout, fanoutFloor, "ms", Goal);
    bench::pairedReport(bench::benchLabel("local-sync-latency", Runs).c_str(), latency, floor, "ms", Goal);
    floors.clear();
    for (auto& host : more)
        host->quit();
    peer->quit();
    sender.quit();
    return 0;
}
