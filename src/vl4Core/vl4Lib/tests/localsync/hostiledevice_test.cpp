// A hostile or broken device on the venue's network, tried against a real
// terminal (a separate process on loopback): it claims the id of a connected
// peer, opens more idle connections than the terminal has files, sends
// messages too large or with ids of a wrong form, asks for snapshots faster
// than it reads them, and asks for secrets of every settings table. The
// terminal stays up, keeps answering its real peers, loses no change and hands
// out no credential.

#include "hostprocess.h"
#include "localsynctestutil.h"
#include "services/syncdb/lanidentity.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWebSocket>

#include <cerrno>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using localsynctest::compactJson;
using localsynctest::waitFor;

namespace {

QJsonObject request(const QString& from, const QString& id, const QString& cmd)
{
    return {{"type", "request"}, {"request_id", id}, {"from", from}, {"cmd", cmd}};
}

QJsonObject initDb(const QString& from, const QString& id, const QJsonArray& tables)
{
    QJsonObject message = request(from, id, "initDB");
    message.insert("payload", QJsonObject{{"tables", tables}});
    return message;
}

QJsonObject peerHandshake(const QString& from)
{
    return {{"type", "handshake"}, {"from", from}, {"role", "peer"}, {"terminal_user_id", 50},
            {"long_name", "kitchen"}, {"terminal_name", "Hall"}};
}

// A TCP connection made with plain sockets: idle connections in their
// thousands, and a WebSocket client that never reads what it is sent.
class RawSocket
{
public:
    RawSocket() = default;
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;
    ~RawSocket()
    {
        if (fd >= 0)
            ::close(fd);
    }

    // Starts connecting without waiting; false when no socket could be made.
    bool connectLater(quint16 port, int receiveBuffer = 0)
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return false;
        if (receiveBuffer > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        return rc == 0 || errno == EINPROGRESS;
    }

    // Connects, upgrades to WebSocket and sends the handshake; false on failure.
    bool openWebSocket(quint16 port, int receiveBuffer, const QJsonObject& handshake)
    {
        if (!connectLater(port, receiveBuffer) || !waitWritable())
            return false;
        const QByteArray upgrade = QStringLiteral("GET / HTTP/1.1\r\nHost: 127.0.0.1:%1\r\nUpgrade: websocket\r\n"
                                                  "Connection: Upgrade\r\nSec-WebSocket-Key: "
                                                  "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
                                       .arg(port)
                                       .toLatin1();
        if (!writeAll(upgrade))
            return false;
        QByteArray answer;
        while (!answer.contains("\r\n\r\n")) {
            const QByteArray part = readSome(10000);
            if (part.isEmpty())
                return false;
            answer += part;
        }
        return answer.startsWith("HTTP/1.1 101") && sendText(compactJson(handshake));
    }

    // One masked text frame, as a client sends it.
    bool sendText(const QString& text) { return writeAll(frame(text.toUtf8())); }
    static QByteArray frame(const QByteArray& payload)
    {
        QByteArray frame;
        frame.append(char(0x81));
        const quint64 size = quint64(payload.size());
        if (size < 126) {
            frame.append(char(0x80 | size));
        } else if (size < 65536) {
            frame.append(char(0x80 | 126));
            frame.append(char(size >> 8)).append(char(size & 0xff));
        } else {
            frame.append(char(0x80 | 127));
            for (int shift = 56; shift >= 0; shift -= 8)
                frame.append(char((size >> shift) & 0xff));
        }
        const quint32 key = QRandomGenerator::global()->generate();
        const char mask[4] = {char(key >> 24), char(key >> 16), char(key >> 8), char(key)};
        frame.append(mask, 4);
        for (qsizetype i = 0; i < payload.size(); ++i)
            frame.append(char(payload.at(i) ^ mask[i % 4]));
        return frame;
    }

    bool writeAll(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n > 0) {
                done += n;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!waitWritable())
                    return false;
            } else {
                return false;
            }
        }
        return true;
    }

    // What has come within the time; empty at the end of the stream or on time-out.
    QByteArray readSome(int timeoutMs)
    {
        pollfd item{fd, POLLIN, 0};
        if (::poll(&item, 1, timeoutMs) <= 0)
            return {};
        char buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        return n > 0 ? QByteArray(buffer, n) : QByteArray();
    }

    // Reads everything until the terminal closes the connection; false when
    // it is still open after the time.
    bool readsToClosed(int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            pollfd item{fd, POLLIN, 0};
            if (::poll(&item, 1, 50) <= 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                return true;
        }
        return false;
    }

private:
    bool waitWritable()
    {
        pollfd item{fd, POLLOUT, 0};
        return ::poll(&item, 1, 10000) == 1 && !(item.revents & (POLLERR | POLLHUP));
    }

    int fd = -1;
};

// A peer of the test's own: a WebSocket that shook hands with the terminal
// and keeps every message it receives.
struct TestPeer
{
    explicit TestPeer(QString peerId) : id(std::move(peerId))
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            messages << QJsonDocument::fromJson(text.toUtf8()).object();
        });
    }

    // Connects and sends the handshake; true once the terminal answered it.
    bool join(quint16 port)
    {
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        if (!waitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }))
            return false;
        socket.sendTextMessage(compactJson(peerHandshake(id)));
        return waitFor([this] { return handshakeAnswered(); });
    }
    bool handshakeAnswered() const
    {
        for (const QJsonObject& message : messages) {
            if (message.value("type") == "handshake")
                return true;
        }
        return false;
    }
    // The answers to one request id, once `count` have come (or the time is up).
    QList<QJsonObject> answersTo(const QString& requestId, int count = 1, int timeoutMs = 30000)
    {
        QList<QJsonObject> found;
        waitFor(
            [&] {
                found.clear();
                for (const QJsonObject& message : std::as_const(messages)) {
                    if (message.value("type") == "response" && message.value("request_id") == requestId)
                        found << message;
                }
                return found.size() >= count;
            },
            timeoutMs);
        return found;
    }
    bool open() const { return socket.state() == QAbstractSocket::ConnectedState; }

    QString id;
    QWebSocket socket;
    QList<QJsonObject> messages;
};

} // namespace

class HostileDeviceTest : public ::testing::Test
{
protected:
    void startHost(QStringList extra, const QString& seedJson = {})
    {
        QStringList arguments{QStringLiteral("--uuid"), QStringLiteral("TARGET-DEVICE-UUID"),
                              QStringLiteral("--terminal-user-id"), QStringLiteral("1"),
                              QStringLiteral("--ws-port"), QString::number(freeTcpPort()),
                              QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                              QStringLiteral("--loopback-only"),
                              QStringLiteral("--discovery-port"), QString::number(freeUdpPort()),
                              QStringLiteral("--debounce-ms"), QStringLiteral("50")};
        if (!extra.contains(QStringLiteral("--seed-items")))
            arguments << QStringLiteral("--seed-items") << QStringLiteral("2");
        if (!seedJson.isEmpty()) {
            QFile file(dir.filePath(QStringLiteral("seed.json")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(seedJson.toUtf8());
            file.close();
            arguments << QStringLiteral("--seed-file") << file.fileName();
        }
        arguments += extra;
        host = std::make_unique<HostProcess>(dir.filePath(QStringLiteral("target")), arguments);
        ASSERT_TRUE(host->start()) << host->standardError().right(3000).toStdString();
        port = quint16(host->readyEvent().value("port").toInt());
        ASSERT_NE(port, 0);
    }

    void TearDown() override
    {
        if (host) {
            EXPECT_TRUE(host->running()) << "the terminal is still up\n" << host->transcript(20000).toStdString();
            host->quit();
        }
    }

    // True once the terminal's log holds the text.
    bool logged(const QString& text, int timeoutMs = 30000)
    {
        return waitFor([&] { return host->log().contains(text); }, timeoutMs);
    }

    QTemporaryDir dir;
    std::unique_ptr<HostProcess> host;
    quint16 port = 0;
};

// The peer that is connected keeps its id: a second connection that claims it
// is closed, and the changes of the terminal still reach the first one.
TEST_F(HostileDeviceTest, AConnectionClaimingAConnectedPeersIdIsClosedAndTheFirstKeepsGettingChanges)
{
    startHost({});
    TestPeer real(QStringLiteral("kt-real-peer"));
    ASSERT_TRUE(real.join(port));

    TestPeer impostor(real.id);
    impostor.socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    ASSERT_TRUE(waitFor([&] { return impostor.open(); }));
    impostor.socket.sendTextMessage(compactJson(peerHandshake(real.id)));
    EXPECT_TRUE(waitFor([&] { return impostor.socket.state() == QAbstractSocket::UnconnectedState; }))
        << "the newcomer is closed";
    EXPECT_FALSE(impostor.handshakeAnswered());
    ASSERT_TRUE(real.open()) << "the first connection stays";

    // A change on the terminal reaches the first connection.
    host->send(QStringLiteral("status item-0000"));
    EXPECT_TRUE(waitFor([&] {
        for (const QJsonObject& message : std::as_const(real.messages)) {
            const QJsonArray items =
                message.value("payload").toObject().value("data").toObject().value("receipt_item").toArray();
            for (const QJsonValue& item : items) {
                if (item.toObject().value("uuid") == "item-0000")
                    return true;
            }
        }
        return false;
    })) << "the real peer gets the change";
    EXPECT_TRUE(impostor.messages.isEmpty());
}

// Far more idle connections than the terminal may hold files: those beyond
// the bound are refused with a log line, the idle ones time out, the
// connected peer is answered throughout, and a peer can join afterwards.
TEST_F(HostileDeviceTest, IdleConnectionsBeyondTheOpenFileLimitLeaveTheTerminalAnsweringItsPeers)
{
    // The test itself holds the 1,100 connections.
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    if (files.rlim_cur < 4096 && files.rlim_max > files.rlim_cur) {
        files.rlim_cur = qMin<rlim_t>(files.rlim_max, 4096);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
    }
    if (files.rlim_cur < 1300)
        GTEST_SKIP() << "the test process may not open 1,100 connections";

    startHost({QStringLiteral("--max-open-files"), QStringLiteral("1024"), QStringLiteral("--handshake-timeout-ms"),
               QStringLiteral("1500")});
    TestPeer real(QStringLiteral("kt-real-peer"));
    ASSERT_TRUE(real.join(port));

    std::vector<std::unique_ptr<RawSocket>> idle;
    for (int i = 0; i < 1100; ++i) {
        idle.push_back(std::make_unique<RawSocket>());
        ASSERT_TRUE(idle.back()->connectLater(port)) << i;
        if (i % 100 == 99)
            QCoreApplication::processEvents();
    }
    EXPECT_TRUE(logged(QStringLiteral("op=refuse"))) << "connections beyond the bound are refused with a log line";

    QJsonObject sync = request(real.id, "r-during", "sync");
    sync.insert("payload", QJsonObject{{"data", QJsonObject()}});
    real.socket.sendTextMessage(compactJson(sync));
    const QList<QJsonObject> answer = real.answersTo("r-during");
    ASSERT_EQ(answer.size(), 1) << "the connected peer is answered";
    EXPECT_EQ(answer.first().value("status").toString(), QStringLiteral("ok"));
    ASSERT_TRUE(host->running());

    idle.clear();
    TestPeer late(QStringLiteral("kt-late-peer"));
    EXPECT_TRUE(late.join(port)) << "a peer joins once the idle connections are gone";
    EXPECT_TRUE(real.open());
}

// Messages larger than the limit close their connection; ids of a wrong form
// are not taken, not answered and not logged.
TEST_F(HostileDeviceTest, OversizedMessagesAndIdsOfAWrongFormAreRefused)
{
    startHost({QStringLiteral("--max-message-bytes"), QStringLiteral("65536"),
               QStringLiteral("--handshake-timeout-ms"), QStringLiteral("2000")});

    TestPeer big(QStringLiteral("kt-big-peer"));
    ASSERT_TRUE(big.join(port));
    QJsonObject sync = request(big.id, "r-big", "sync");
    sync.insert("payload", QJsonObject{{"data", QJsonObject{{"order", QJsonArray{QJsonObject{
                                                                          {"uuid", "order-0000"},
                                                                          {"comment", QString(200000, 'x')}}}}}}});
    big.socket.sendTextMessage(compactJson(sync));
    EXPECT_TRUE(waitFor([&] { return big.socket.state() == QAbstractSocket::UnconnectedState; }))
        << "a message over the limit closes the connection";
    EXPECT_TRUE(big.answersTo("r-big", 1, 200).isEmpty());

    const struct
    {
        const char* name;
        QString id;
    } wrongIds[] = {
        {"too long", QStringLiteral("kt-") + QString(200, 'a')},
        {"markup and quotes", QStringLiteral("kt-<b>\"evil\"</b>")},
        {"line break", QStringLiteral("kt-evil\nop=registered")},
        {"no short name", QStringLiteral("evil")},
    };
    for (const auto& wrong : wrongIds) {
        TestPeer peer(wrong.id);
        peer.socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        ASSERT_TRUE(waitFor([&] { return peer.open(); })) << wrong.name;
        peer.socket.sendTextMessage(compactJson(peerHandshake(wrong.id)));
        peer.socket.sendTextMessage(compactJson(initDb(wrong.id, "r-wrong", QJsonArray{"order"})));
        EXPECT_TRUE(waitFor([&] { return peer.socket.state() == QAbstractSocket::UnconnectedState; }))
            << wrong.name << ": closed when its handshake time is up";
        EXPECT_TRUE(peer.messages.isEmpty()) << wrong.name;
    }
    const QString log = host->log();
    EXPECT_FALSE(log.contains(QLatin1String("evil"))) << "an id of a wrong form is never logged";
    EXPECT_FALSE(log.contains(QString(200, 'a')));

    TestPeer fine(QStringLiteral("kt-fine-peer"));
    EXPECT_TRUE(fine.join(port)) << "the terminal still takes peers";
}

// Snapshots asked for at once: they run a bounded number at a time, those
// beyond the waiting ones are answered "busy", every request once.
TEST_F(HostileDeviceTest, SnapshotsRunABoundedNumberAtATime)
{
    startHost({QStringLiteral("--seed-items"), QStringLiteral("1000"), QStringLiteral("--max-snapshots-running"),
               QStringLiteral("1"), QStringLiteral("--max-snapshots-waiting"), QStringLiteral("1")});
    TestPeer reader(QStringLiteral("kt-reading-peer"));
    ASSERT_TRUE(reader.join(port));
    for (int i = 0; i < 12; ++i)
        reader.socket.sendTextMessage(compactJson(initDb(reader.id, QStringLiteral("r-snap-%1").arg(i),
                                                         QJsonArray{"order", "receipt_item"})));
    int busy = 0;
    int served = 0;
    for (int i = 0; i < 12; ++i) {
        const QList<QJsonObject> answers = reader.answersTo(QStringLiteral("r-snap-%1").arg(i));
        ASSERT_EQ(answers.size(), 1) << i;
        if (answers.first().value("status") == "ok") {
            ++served;
            EXPECT_EQ(answers.first().value("payload").toObject().value("order").toArray().size(), 1000);
        } else {
            ++busy;
            EXPECT_EQ(answers.first().value("error_code").toString(), QStringLiteral("failed"));
            EXPECT_FALSE(answers.first().value("error_message").toString().isEmpty());
        }
    }
    EXPECT_GE(served, 2) << "the running and the waiting one";
    EXPECT_GE(busy, 1) << "snapshots beyond the bound are not read";
}

// A device that asks for snapshots and never reads them is dropped once too
// much waits for it; the terminal goes on serving the others.
TEST_F(HostileDeviceTest, APeerThatNeverReadsIsDropped)
{
    startHost({QStringLiteral("--seed-items"), QStringLiteral("3000"), QStringLiteral("--max-queued-bytes"),
               QStringLiteral("8000000"), QStringLiteral("--max-snapshots-running"), QStringLiteral("1"),
               QStringLiteral("--max-snapshots-waiting"), QStringLiteral("40")});
    RawSocket stalled;
    ASSERT_TRUE(stalled.openWebSocket(port, 4096, peerHandshake(QStringLiteral("kt-stalled-peer"))));
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(stalled.sendText(compactJson(initDb(QStringLiteral("kt-stalled-peer"),
                                                        QStringLiteral("r-stall-%1").arg(i),
                                                        QJsonArray{"order", "receipt", "receipt_item"}))));
    }
    EXPECT_TRUE(logged(QStringLiteral("queue full"), 60000)) << "the peer is dropped";
    EXPECT_TRUE(stalled.readsToClosed(30000)) << "its connection is closed";

    TestPeer reader(QStringLiteral("kt-reading-peer"));
    ASSERT_TRUE(reader.join(port));
    reader.socket.sendTextMessage(compactJson(initDb(reader.id, "r-after", QJsonArray{"order"})));
    const QList<QJsonObject> after = reader.answersTo("r-after", 1, 60000);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after.first().value("status").toString(), QStringLiteral("ok"));
}

// No secret of any table is served, and a request naming a table that is not
// served gets one error answer and nothing else.
TEST_F(HostileDeviceTest, SnapshotsServeNoSecretOfAnyTableAndAnUnknownTableGetsOneError)
{
    const QJsonArray seed{
        QJsonObject{{"sql", "INSERT INTO kkt (uuid, name, data, serial_number) VALUES (?, ?, ?, ?)"},
                    {"values", QJsonArray{"kkt-1", "Register",
                                          R"({"ip":"127.0.0.1","port":5555,"password":"kkt-secret-1",)"
                                          R"("ofd":{"accessToken":"kkt-secret-2"},"admin_pin":"31337"})",
                                          "SN-42"}}},
        QJsonObject{{"sql", "INSERT INTO acquiring (uuid, name, data) VALUES (?, ?, ?)"},
                    {"values", QJsonArray{"acq-1", "Card", R"({"host":"127.0.0.1","terminal_id":"T1",)"
                                                            R"("api_key":"acq-secret-3","secret":"acq-secret-4"})"}}},
        QJsonObject{{"sql", "INSERT INTO printer (uuid, name, data) VALUES (?, ?, ?)"},
                    {"values", QJsonArray{"prn-1", "Kitchen printer",
                                          R"([{"address":"127.0.0.1"},{"wifi_password":"prn-secret-5"}])"}}},
    };
    startHost({}, QString::fromUtf8(QJsonDocument(seed).toJson(QJsonDocument::Compact)));
    TestPeer peer(QStringLiteral("kt-curious-peer"));
    ASSERT_TRUE(peer.join(port));

    peer.socket.sendTextMessage(compactJson(initDb(peer.id, "r-settings", QJsonArray{"kkt", "acquiring", "printer"})));
    const QList<QJsonObject> answers = peer.answersTo("r-settings");
    ASSERT_EQ(answers.size(), 1);
    ASSERT_EQ(answers.first().value("status").toString(), QStringLiteral("ok"));
    const QString text = compactJson(answers.first());
    for (const char* secret : {"kkt-secret-1", "kkt-secret-2", "31337", "acq-secret-3", "acq-secret-4", "prn-secret-5"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
    const QJsonObject payload = answers.first().value("payload").toObject();
    const QJsonObject kkt = payload.value("kkt").toArray().first().toObject();
    EXPECT_EQ(kkt.value("serial_number").toString(), QStringLiteral("SN-42")) << "the rest of the row is served";
    const QJsonObject kktData = QJsonDocument::fromJson(kkt.value("data").toString().toUtf8()).object();
    EXPECT_EQ(kktData.value("ip").toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(kktData.value("port").toInt(), 5555);
    EXPECT_TRUE(kktData.value("ofd").isObject());
    const QJsonObject acquiringData = QJsonDocument::fromJson(
        payload.value("acquiring").toArray().first().toObject().value("data").toString().toUtf8()).object();
    EXPECT_EQ(acquiringData.value("terminal_id").toString(), QStringLiteral("T1"));

    // An unknown table: one error answer, no table read.
    peer.socket.sendTextMessage(compactJson(initDb(peer.id, "r-unknown", QJsonArray{"order", "no_such_table"})));
    peer.socket.sendTextMessage(compactJson(initDb(peer.id, "r-next", QJsonArray{"order"})));
    ASSERT_EQ(peer.answersTo("r-next").size(), 1);
    const QList<QJsonObject> unknown = peer.answersTo("r-unknown", 2, 1000);
    ASSERT_EQ(unknown.size(), 1) << "one answer and nothing else";
    EXPECT_EQ(unknown.first().value("status").toString(), QStringLiteral("error"));
    EXPECT_TRUE(unknown.first().value("error_description").toString().contains("no_such_table"));
    EXPECT_FALSE(unknown.first().contains("payload"));
}

// The terminal's id on the network is not its device uuid (the cloud
// credential): a one-way LAN id of it, the same after a restart.
TEST_F(HostileDeviceTest, TheLanIdIsDerivedOneWayFromTheDeviceUuidAndStable)
{
    startHost({});
    const QString announced = host->readyEvent().value("id").toString();
    TestPeer peer(QStringLiteral("kt-listening-peer"));
    ASSERT_TRUE(peer.join(port));
    QString handshakeFrom;
    for (const QJsonObject& message : std::as_const(peer.messages)) {
        if (message.value("type") == "handshake")
            handshakeFrom = message.value("from").toString();
    }
    EXPECT_EQ(handshakeFrom, announced);
    EXPECT_FALSE(handshakeFrom.contains(QLatin1String("TARGET-DEVICE-UUID"), Qt::CaseInsensitive));
    EXPECT_EQ(handshakeFrom, LanIdentity::senderId(QStringLiteral("kt"), QStringLiteral("TARGET-DEVICE-UUID")));
    EXPECT_TRUE(handshakeFrom.startsWith(QLatin1String("kt-")));
    EXPECT_TRUE(LanIdentity::isValidSenderId(handshakeFrom));

    peer.socket.close();
    ASSERT_TRUE(host->quit());
    ASSERT_TRUE(host->start()) << host->standardError().right(3000).toStdString();
    EXPECT_EQ(host->readyEvent().value("id").toString(), announced) << "stable across restarts";
}
