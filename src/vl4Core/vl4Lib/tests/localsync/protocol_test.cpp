// The wire forms of the local sync and the rules every terminal applies alike:
// WebSocket messages, MQTT topics and payloads, discovery datagrams and who
// may be followed, and the master election.

#include "appcore/appenv.h"
#include "services/syncdb/initdbsnapshot.h"
#include "services/syncdb/lanidentity.h"
#include "hostprocess.h"
#include "localsynctestutil.h"
#include "services/syncdb/masterelection.h"
#include "services/syncdb/mqtt/localsyncmqttmessage.h"
#include "services/syncdb/websocket/localsyncwsmessage.h"
#include "services/syncdb/websocket/websocketbeacon.h"
#include "services/syncdb/websocket/websocketmessagebuilder.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QRegularExpression>

using namespace localsynctest;

namespace {

// The key names in sorted order, to be compared with a full list, so an extra key fails a test
// just as a missing one does. Expected lists have to be written alphabetically to match.
QStringList keysOf(const QJsonObject& object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

} // namespace

TEST(WebSocketMessages, RequestsAndResponsesCarryExactlyTheirKeys)
{
    // The short name is part of the sender id, so it is set before the builder is asked for one.
    // The expected id below is computed with the same "kt".
    setEdition(QStringLiteral("kt"));
    AppEnv env;
    env.uuid.setValue(QStringLiteral("DEV-1"));
    const WebSocketMessageBuilder builder(&env);
    // The LAN id, never the device uuid itself (the cloud credential).
    EXPECT_EQ(builder.senderId(), LanIdentity::senderId(QStringLiteral("kt"), QStringLiteral("DEV-1")));
    EXPECT_FALSE(builder.senderId().contains(QLatin1String("DEV-1")));

    const QJsonObject heartbeat = builder.heartbeatRequest();
    EXPECT_EQ(keysOf(heartbeat), (QStringList{"cmd", "from", "request_id", "type"}));
    const QString id = heartbeat.value("request_id").toString();
    // The fixed 4 that opens the third group is the UUID version of random ids. The pattern also
    // rules out the braces QUuid writes around its text by default.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$").match(id).hasMatch())
        << id.toStdString();
    // A receiver recognises a resent request by its id, so a second message with the same id could
    // pass for a copy of the first.
    EXPECT_NE(builder.heartbeatRequest().value("request_id"), heartbeat.value("request_id"));

    const QJsonObject runFlow = builder.runFlowRequest("create_order", {{"table", 3}});
    EXPECT_EQ(keysOf(runFlow), (QStringList{"args", "cmd", "flow_name", "from", "request_id", "type"}));
    EXPECT_EQ(runFlow.value("args").toObject().value("table").toInt(), 3);

    // The tables sit two levels down, under "payload" and then "data". The id is the caller's
    // here, unlike the fresh one of a heartbeat.
    const QJsonObject sync = builder.syncRequest({{"order", QJsonArray{QJsonObject{{"uuid", "o"}}}}}, "batch-1");
    EXPECT_EQ(sync.value("request_id").toString(), QStringLiteral("batch-1")) << "a resent batch keeps its id";
    EXPECT_EQ(sync.value("payload").toObject().value("data").toObject().value("order").toArray().size(), 1);

    const QJsonObject ok = builder.response("sync", "kt-OTHER", "r1", {}, true, {}, {});
    EXPECT_EQ(keysOf(ok), (QStringList{"cmd", "from", "request_id", "status", "to", "type"}));
    EXPECT_EQ(ok.value("to").toString(), QStringLiteral("kt-OTHER"));
    // The object given as the fourth argument leaves no key in a failed answer, while both error
    // texts are present even though they were passed empty. No "error_code" appears here;
    // errorResponse() below is what sets one.
    const QJsonObject error = builder.response("runFlow", "kt-OTHER", "r2", {{"x", 1}}, false, {}, {});
    EXPECT_EQ(keysOf(error),
              (QStringList{"cmd", "error_description", "error_message", "from", "request_id", "status", "to", "type"}));
    // The code travels as a word. The asker reads it to tell a refusal from a failure after which
    // the same request may be sent again.
    EXPECT_EQ(builder.errorResponse("sync", "kt-OTHER", "r3", LocalSyncWsMessage::Refused, "d", "m")
                  .value("error_code")
                  .toString(),
              QStringLiteral("refused"));

    // A client names itself but gives no port, user id or version; those belong to the peer form
    // below.
    EXPECT_EQ(keysOf(builder.clientHandshake()), (QStringList{"from", "long_name", "role", "terminal_name", "type"}));
    const QJsonObject peer = builder.peerHandshake(4, 3001);
    EXPECT_EQ(peer.value("role").toString(), QStringLiteral("peer"));
    EXPECT_EQ(peer.value("terminal_user_id").toInt(), 4);
    EXPECT_EQ(peer.value("port").toInt(), 3001) << "the port a lost peer is reconnected on";
    // toString() gives an empty string for a JSON number, so this also fixes the version as text.
    EXPECT_EQ(peer.value("version_code").toString(), QStringLiteral("174"));

    // Valid JSON whose top level is an array is turned down like the truncated text after it. Both
    // give an empty optional, which a caller can tell from a message that is merely an empty
    // object.
    EXPECT_FALSE(LocalSyncWsMessage::parse(QStringLiteral("[1]")).has_value());
    EXPECT_FALSE(LocalSyncWsMessage::parse(QStringLiteral("{\"a\":")).has_value());
    // The compact form keeps a message on one line; Qt's indented form would put line breaks
    // between the keys.
    EXPECT_EQ(LocalSyncWsMessage::serialize(ok).count(QLatin1Char('\n')), 0);
}

TEST(MqttMessages, TopicsAndPayloadsOfThePoint)
{
    const QString base = LocalSyncMqttMessage::baseTopic("cafe", 12);
    EXPECT_EQ(base, QStringLiteral("cafe/point/12"));
    // A negative point number gets no special treatment and is written into the topic as it is.
    EXPECT_EQ(LocalSyncMqttMessage::baseTopic("cafe", -1), QStringLiteral("cafe/point/-1"));
    // "#" is the MQTT wildcard for all levels below, so this one subscription covers the heartbeat
    // and confirm topics that follow.
    EXPECT_EQ(LocalSyncMqttMessage::subscription(base), QStringLiteral("cafe/point/12/#"));
    EXPECT_EQ(LocalSyncMqttMessage::heartbeatTopic(base), QStringLiteral("cafe/point/12/heartbeat"));
    EXPECT_EQ(LocalSyncMqttMessage::confirmTopic(base), QStringLiteral("cafe/point/12/confirm"));

    const QJsonObject heartbeat =
        QJsonDocument::fromJson(LocalSyncMqttMessage::heartbeat("kt-A", "A", "Kitchen", 3, true)).object();
    // Compared as a whole, so an added or renamed key fails here. "confirms" is not among the
    // arguments: heartbeat() adds it itself, and an object without it counts as a device that does
    // not confirm.
    EXPECT_EQ(heartbeat, (QJsonObject{{"from", "kt-A"}, {"type", "terminal"}, {"uuid", "A"}, {"name", "Kitchen"},
                                      {"terminal_user_id", 3}, {"is_master", true}, {"confirms", true}}));
    EXPECT_TRUE(LocalSyncMqttMessage::confirmsBatches(heartbeat));
    EXPECT_FALSE(LocalSyncMqttMessage::confirmsBatches(QJsonObject{{"from", "kt-OLD"}, {"type", "terminal"}}))
        << "an earlier version's heartbeat";
    // The payload carries no time and no online flag. The time is the reader's own, given as the
    // second argument, and having been heard makes the device online.
    const LocalDevice device = LocalSyncMqttMessage::readHeartbeat(heartbeat, 1700000000);
    EXPECT_EQ(device.uuid, QStringLiteral("A"));
    EXPECT_EQ(device.terminalUserId, 3);
    EXPECT_TRUE(device.isMaster);
    EXPECT_TRUE(device.online);
    EXPECT_EQ(device.lastHeartbeat, 1700000000);

    // Unreadable bytes raise no error on the way through read() and readHeartbeat(); the empty
    // uuid and the id -1 show it. The missing id must not become 0, which the election below
    // treats as a real id that beats 1.
    const LocalDevice empty = LocalSyncMqttMessage::readHeartbeat(LocalSyncMqttMessage::read("garbage"), 5);
    EXPECT_TRUE(empty.uuid.isEmpty());
    EXPECT_EQ(empty.terminalUserId, -1);
    EXPECT_FALSE(empty.isMaster);

    const QJsonObject data = LocalSyncMqttMessage::read(
        LocalSyncMqttMessage::data({{"order", QJsonArray{QJsonObject{{"uuid", "o"}}}}}, "kt-A", "m-1"));
    EXPECT_EQ(keysOf(data), (QStringList{"content", "from", "message_uuid"}));
    // The confirmation holds nothing but the id of the batch, so "message_uuid" alone ties the two
    // together.
    EXPECT_EQ(LocalSyncMqttMessage::read(LocalSyncMqttMessage::confirmation("m-1")),
              (QJsonObject{{"message_uuid", "m-1"}}));
}

TEST(DiscoveryBeacon, DatagramsAndTheSendersThatAreFollowed)
{
    // Port 0 means "not a beacon". Only plain digits from 1 to 65535 count: a sign or a trailing
    // line break is turned down. The range has to be checked before the value is narrowed, since
    // 99999999 cut to 16 bits would come out as port 57599.
    const QList<QPair<QByteArray, int>> datagrams{
        {"QLPEER:3000", 3000}, {"QLPEER:1", 1},     {"QLPEER:65535", 65535}, {"QLPEER:", 0},
        {"QLPEER:abc", 0},     {"QLPEER:0", 0},     {"QLPEER:65536", 0},     {"qlpeer:3000", 0},
        {"QLPEER:+300", 0},    {"QLPEER:3000\n", 0}, {"QLPEER:99999999", 0},  {"HELLO", 0},
    };
    for (const auto& [datagram, port] : datagrams)
        EXPECT_EQ(WebSocketBeacon::portOf(datagram), port) << datagram.constData();

    NetworkInterfaceInfo lan;
    lan.name = QStringLiteral("eth-test");
    lan.up = true;
    QNetworkAddressEntry entry;
    entry.setIp(QHostAddress(QStringLiteral("192.168.1.7")));
    entry.setNetmask(QHostAddress(QStringLiteral("255.255.255.0")));
    lan.entries << entry;
    const QList<NetworkInterfaceInfo> interfaces{lan};
    EXPECT_TRUE(WebSocketBeacon::isReachableSender("192.168.1.20", interfaces));
    // Loopback is accepted although the list holds no loopback interface.
    EXPECT_TRUE(WebSocketBeacon::isReachableSender("127.0.0.1", interfaces));
    EXPECT_FALSE(WebSocketBeacon::isReachableSender("192.168.2.20", interfaces)) << "another subnet is not followed";
    EXPECT_FALSE(WebSocketBeacon::isReachableSender("8.8.8.8", interfaces));
    EXPECT_FALSE(WebSocketBeacon::isReachableSender("not an address", interfaces));
    EXPECT_FALSE(WebSocketBeacon::isReachableSender("192.168.1.20", {LocalSyncTimings::loopbackInterface()}))
        << "kept to loopback, a LAN sender is not followed";
}

TEST(DiscoveryBeacon, TwoBeaconsOnLoopbackHearEachOtherAndNotThemselves)
{
    // Both beacons share this discovery port; 3100 and 3101 are the ports they announce, and these
    // tell them apart in the lists below.
    const quint16 discovery = freeUdpPort();
    LocalSyncTimings loopback;
    loopback.keepToLoopback();
    WebSocketBeacon first(discovery, 3100);
    WebSocketBeacon second(discovery, 3101);
    // Set before start(), so that loopback applies from the first announcement on.
    first.setInterfaceSource(loopback.interfaces);
    second.setInterfaceSource(loopback.interfaces);
    QList<QPair<QString, int>> heardByFirst;
    QList<QPair<QString, int>> heardBySecond;
    QObject::connect(&first, &WebSocketBeacon::peerDiscovered,
                     [&](const QString& host, ushort port) { heardByFirst << qMakePair(host, int(port)); });
    QObject::connect(&second, &WebSocketBeacon::peerDiscovered,
                     [&](const QString& host, ushort port) { heardBySecond << qMakePair(host, int(port)); });
    first.start();
    second.start();
    ASSERT_TRUE(first.isListening());
    // The first beacon is already listening when the second announces itself, so this can be
    // waited for. Nothing is awaited on the second's list, which may stay empty.
    ASSERT_TRUE(waitFor([&] { return !heardByFirst.isEmpty(); })) << "the later beacon's announcement is heard";
    for (const auto& [host, port] : std::as_const(heardByFirst)) {
        EXPECT_EQ(host, QStringLiteral("127.0.0.1")) << "the datagram's sender";
        EXPECT_EQ(port, 3101);
    }
    for (const auto& [host, port] : std::as_const(heardBySecond))
        EXPECT_NE(port, 3101) << "a beacon does not report itself";
    // Called twice on purpose: stopping a beacon that is already stopped must do no harm.
    second.stop();
    second.stop();
}

TEST(MasterElection, ExactlyOneWinner)
{
    using C = MasterElection::Candidate;
    struct Case
    {
        const char* what;
        C self;
        QList<C> others;
        QString winner;
    };
    // The lowest id from 0 up wins, and a negative one counts as having none. In "lowest id" the
    // candidates have 5, 3 and -1: a plain minimum would choose kt-C, but kt-B wins with 3. Equal
    // ids, or none at all, are settled by the uuid.
    const QList<Case> cases{
        {"alone", {"kt-A", 5}, {}, "kt-A"},
        {"lowest id", {"kt-A", 5}, {{"kt-B", 3}, {"kt-C", -1}}, "kt-B"},
        {"own negative id loses to any id", {"kt-A", -1}, {{"kt-B", 2}}, "kt-B"},
        {"all negative: by device uuid", {"kt-B", -1}, {{"kt-A", -1}, {"kt-C", -1}}, "kt-A"},
        {"equal ids: by device uuid", {"kt-Z", 4}, {{"kt-M", 4}}, "kt-M"},
        {"equal ids, other short names: by device uuid", {"tr-B", 0}, {{"kt-A", 0}}, "kt-A"},
        {"zero wins", {"kt-A", 1}, {{"kt-B", 0}}, "kt-B"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MasterElection::winner(c.self, c.others).id, c.winner) << c.what;
        // Every terminal comes to the same result from its own side.
        for (const C& other : c.others) {
            // The same candidates with the roles exchanged: this one becomes self, and c.self
            // joins the others. Terminals compute the winner separately, so a result that depended
            // on who asks would give two masters. The ids within a case must differ, as they are
            // used to leave this one out.
            QList<C> seenByOther{c.self};
            for (const C& third : c.others) {
                if (third.id != other.id)
                    seenByOther << third;
            }
            EXPECT_EQ(MasterElection::winner(other, seenByOther).id, c.winner) << c.what;
        }
    }
}

TEST(LanIdentityTest, TheLanIdIsStableOneWayAndIdsAreCheckedForFormAndLength)
{
    const QString id = LanIdentity::lanId(QStringLiteral("5C1D0E2A-7B3F-4A8E-9D21-0F6E3B7A9C44"));
    EXPECT_EQ(id, LanIdentity::lanId(QStringLiteral("5C1D0E2A-7B3F-4A8E-9D21-0F6E3B7A9C44"))) << "stable";
    EXPECT_NE(id, LanIdentity::lanId(QStringLiteral("5C1D0E2A-7B3F-4A8E-9D21-0F6E3B7A9C45")));
    // The 5 that opens the third group marks a name-based UUID, made by hashing the input. That is
    // why the same device gives the same id again, while one changed digit gives another.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$").match(id).hasMatch())
        << id.toStdString();
    // Case is ignored because the id is in lower case and the input in upper case; an exact search
    // would miss a copied group.
    EXPECT_FALSE(id.contains(QLatin1String("5c1d0e2a"), Qt::CaseInsensitive));

    // Only the form is judged: a lower-case short name, a hyphen and a rest that is not empty. The
    // trailing line break has its own row because "$" in a regular expression also matches just
    // before one. "kt-" takes 3 characters, so MaxSenderIdLength - 3 letters reach the limit
    // exactly and one more exceeds it.
    const struct
    {
        QString id;
        bool valid;
    } cases[] = {
        {LanIdentity::senderId(QStringLiteral("kt"), QStringLiteral("DEV")), true},
        {QStringLiteral("wt-5C1D0E2A-7B3F-4A8E-9D21-0F6E3B7A9C44"), true},
        {QStringLiteral("kt-HOSTILE"), true},
        {QStringLiteral("kt-a.b_c-d"), true},
        {QStringLiteral(""), false},
        {QStringLiteral("kt-"), false},
        {QStringLiteral("-abc"), false},
        {QStringLiteral("KT-abc"), false},
        {QStringLiteral("kt-abc def"), false},
        {QStringLiteral("kt-abc\n"), false},
        {QStringLiteral("kt-\"x\""), false},
        {QStringLiteral("kt-") + QString(LanIdentity::MaxSenderIdLength - 3, 'a'), true},
        {QStringLiteral("kt-") + QString(LanIdentity::MaxSenderIdLength - 2, 'a'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanIdentity::isValidSenderId(c.id), c.valid) << c.id.toStdString();
}

TEST(InitDbSnapshotTest, CredentialNamesAreRecognisedWhateverTheirForm)
{
    // Words are found across "_", "-", "." and a capital inside the name, as in "apiKey".
    // "adminpassword" has no such border and must be recognised all the same.
    for (const char* name : {"password", "wifi_password", "adminPassword", "adminpassword", "passwd", "pwd",
                             "secret", "client_secret", "token", "accessToken", "ofd-token", "key", "api_key",
                             "apiKey", "private.key", "pin", "admin_pin", "login"})
        EXPECT_TRUE(InitDbSnapshot::isCredentialName(QString::fromLatin1(name))) << name;
    // Short words such as "key" and "pin" must not match as mere parts of a longer one: "monkey"
    // and "keyboard_layout" contain the first, "spin" and "pinpad_model" the second.
    for (const char* name : {"ip", "port", "host", "terminal_id", "keyboard_layout", "hotkey", "monkey", "spin",
                             "pinpad_model", "serial_number", "name", "uuid"})
        EXPECT_FALSE(InitDbSnapshot::isCredentialName(QString::fromLatin1(name))) << name;
}
