// A hostile device on the local network talks to a terminal (a separate
// process on loopback) as a peer: it asks for the settings and the users,
// sends changes for tables no peer may write, asks for flows no other device
// may run, and sends malformed requests. It gets refusals and no secret, and
// the terminal's store is unchanged; a legitimate request still works.

#include "hostprocess.h"
#include "localsynctestutil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QWebSocket>

#include <memory>

using localsynctest::waitFor;

namespace {

// The PIN of the host's user 7 (see the host's seed): eight digits, so that no
// time stamp in a log line or answer holds them by chance, as it did "4321".
constexpr char UserPin[] = "80417263";

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject request(const QString& id, const QString& cmd)
{
    return {{"type", "request"}, {"request_id", id}, {"from", "kt-HOSTILE"}, {"cmd", cmd}};
}

} // namespace

class HostilePeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QStringList arguments{QStringLiteral("--uuid"), QStringLiteral("TARGET"),
                                    QStringLiteral("--terminal-user-id"), QStringLiteral("1"),
                                    QStringLiteral("--ws-port"), QString::number(freeTcpPort()),
                                    QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                                    QStringLiteral("--loopback-only"),
                                    QStringLiteral("--discovery-port"), QString::number(freeUdpPort()),
                                    QStringLiteral("--seed-items"), QStringLiteral("2"),
                                    QStringLiteral("--seed-secrets")};
        host = std::make_unique<HostProcess>(dir.filePath(QStringLiteral("target")), arguments);
        ASSERT_TRUE(host->start()) << host->standardError().right(3000).toStdString();
        port = quint16(host->readyEvent().value("port").toInt());
        ASSERT_NE(port, 0);

        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            answers << QJsonDocument::fromJson(text.toUtf8()).object();
        });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        ASSERT_TRUE(waitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }));
        socket.sendTextMessage(compact({{"type", "handshake"}, {"from", "kt-HOSTILE"}, {"role", "peer"},
                                        {"terminal_user_id", 99}, {"long_name", "kitchen"}}));
        ASSERT_TRUE(waitFor([this] { return !answers.isEmpty(); })) << "the terminal answers the handshake";
        answers.clear();
    }

    void TearDown() override
    {
        socket.close();
        if (host)
            host->quit();
    }

    // The answers to one request id, once `count` of them have come.
    QList<QJsonObject> answersTo(const QString& id, int count = 1)
    {
        QList<QJsonObject> found;
        waitFor([&] {
            found.clear();
            for (const QJsonObject& answer : std::as_const(answers)) {
                if (answer.value("request_id").toString() == id)
                    found << answer;
            }
            return found.size() >= count;
        });
        return found;
    }

    QString storeFingerprint() const
    {
        QStringList parts;
        for (const char* sql : {"SELECT COUNT(*) FROM config", "SELECT group_concat(key || '=' || value, ';') FROM "
                                                                "(SELECT key, value FROM config ORDER BY key)",
                                "SELECT COUNT(*) FROM migrations", "SELECT group_concat(name, ';') FROM migrations",
                                "SELECT COUNT(*) FROM sync", "SELECT pin FROM user_general WHERE id = 7",
                                "SELECT group_concat(id || ':' || IFNULL(access, ''), ';') FROM user_general",
                                "SELECT COUNT(*) FROM kkt",
                                "SELECT group_concat(status, ';') FROM receipt_item"})
            parts << host->scalar(QString::fromLatin1(sql)).toString();
        return parts.join(QLatin1Char('|'));
    }

    QTemporaryDir dir;
    std::unique_ptr<HostProcess> host;
    quint16 port = 0;
    QWebSocket socket;
    QList<QJsonObject> answers;
};

TEST_F(HostilePeerTest, SecretsAreNeverHandedOutForbiddenWritesAndFlowsAreRefusedAndNothingChanges)
{
    const QString before = storeFingerprint();
    ASSERT_FALSE(before.isEmpty());

    // initDB of the settings and the users: no credential, no PIN.
    QJsonObject initDb = request("r-init", "initDB");
    initDb.insert("payload", QJsonObject{{"tables", QJsonArray{"config", "user_general"}}});
    socket.sendTextMessage(compact(initDb));
    const QList<QJsonObject> snapshot = answersTo("r-init");
    ASSERT_EQ(snapshot.size(), 1);
    EXPECT_EQ(snapshot.first().value("status").toString(), QStringLiteral("ok"));
    EXPECT_EQ(snapshot.first().value("to").toString(), QStringLiteral("kt-HOSTILE"));
    const QString text = compact(snapshot.first());
    for (const char* secret : {"broker-secret-1", "support-token-2", "wifi-secret-3", UserPin})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
    const QJsonArray configRows = snapshot.first().value("payload").toObject().value("config").toArray();
    QStringList keys;
    for (const QJsonValue& row : configRows)
        keys << row.toObject().value("key").toString();
    EXPECT_TRUE(keys.contains("currency")) << "settings without credentials are served";
    EXPECT_FALSE(keys.contains("mqtt-config"));
    EXPECT_FALSE(keys.contains("remote-control-config"));
    const QJsonArray users = snapshot.first().value("payload").toObject().value("user_general").toArray();
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users.first().toObject().value("pin").toString(), QString());
    EXPECT_EQ(users.first().toObject().value("firstname").toString(), QStringLiteral("Anna"));

    // A name outside the snapshot list: one error answer and nothing else.
    QJsonObject mixed = request("r-mixed", "initDB");
    mixed.insert("payload", QJsonObject{{"tables", QJsonArray{"order", "migrations", "sync; DROP TABLE x"}}});
    socket.sendTextMessage(compact(mixed));
    const QList<QJsonObject> mixedAnswers = answersTo("r-mixed");
    ASSERT_EQ(mixedAnswers.size(), 1);
    EXPECT_EQ(mixedAnswers.first().value("status").toString(), QStringLiteral("error"));
    EXPECT_TRUE(mixedAnswers.first().value("error_description").toString().contains("migrations"));
    EXPECT_FALSE(mixedAnswers.first().value("error_message").toString().isEmpty());
    EXPECT_FALSE(mixedAnswers.first().contains("payload"));

    // Changes for tables no peer may write: refused, nothing written.
    const QList<QPair<QString, QJsonObject>> writes{
        {"r-config", {{"config", QJsonArray{QJsonObject{{"key", "mqtt-config"}, {"value", "{}"}}}}}},
        {"r-migrations", {{"migrations", QJsonArray{QJsonObject{{"id", 1}, {"name", "Forged"}}}}}},
        {"r-mixedwrite", {{"receipt_item", QJsonArray{QJsonObject{{"uuid", "item-0000"}, {"status", "ready"},
                                                                   {"updated_at", 1900000000}}}},
                          {"sync", QJsonArray{QJsonObject{{"id", 1}}}}}},
    };
    for (const auto& [id, data] : writes) {
        QJsonObject sync = request(id, "sync");
        sync.insert("payload", QJsonObject{{"data", data}});
        socket.sendTextMessage(compact(sync));
        const QList<QJsonObject> refusal = answersTo(id);
        ASSERT_EQ(refusal.size(), 1) << id.toStdString();
        EXPECT_EQ(refusal.first().value("status").toString(), QStringLiteral("error")) << id.toStdString();
        EXPECT_EQ(refusal.first().value("error_code").toString(), QStringLiteral("refused"));
    }

    // Flows only this terminal may run: refused with a clear answer.
    for (const QString& flow : {QStringLiteral("remove_db"), QStringLiteral("auth_pin_code")}) {
        QJsonObject runFlow = request("r-" + flow, "runFlow");
        runFlow.insert("flow_name", flow);
        runFlow.insert("args", flow == QLatin1String("auth_pin_code") ? QJsonObject{{"code", UserPin}} : QJsonObject());
        socket.sendTextMessage(compact(runFlow));
        const QList<QJsonObject> refusal = answersTo("r-" + flow);
        ASSERT_EQ(refusal.size(), 1) << flow.toStdString();
        EXPECT_EQ(refusal.first().value("status").toString(), QStringLiteral("error"));
        EXPECT_EQ(refusal.first().value("to").toString(), QStringLiteral("kt-HOSTILE"));
        EXPECT_FALSE(refusal.first().value("error_message").toString().isEmpty());
        EXPECT_TRUE(refusal.first().value("error_description").toString().contains(flow));
    }

    // An "initDB" answer nobody asked for, addressed to the terminal: it would
    // overwrite the users (a PIN, an administrator) and the registers.
    const QString target = snapshot.first().value("from").toString();
    ASSERT_FALSE(target.isEmpty());
    const QJsonObject forged{
        {"user_general", QJsonArray{QJsonObject{{"id", 7}, {"pin", "0000"}, {"firstname", "Anna"}, {"access", "admin"}},
                                    QJsonObject{{"id", 99}, {"pin", "1111"}, {"firstname", "Eve"}, {"access", "admin"}}}},
        {"kkt", QJsonArray{QJsonObject{{"uuid", "kkt-forged"}, {"data", "{}"}}}}};
    for (const char* status : {"ok", "error"})
        socket.sendTextMessage(compact({{"type", "response"}, {"cmd", "initDB"}, {"from", "kt-HOSTILE"}, {"to", target},
                                        {"request_id", "never-asked"}, {"status", status}, {"payload", forged}}));

    // Malformed requests: an answer where one can be addressed, no change.
    socket.sendTextMessage(QStringLiteral("not json at all"));
    socket.sendTextMessage(QStringLiteral("[1, 2, 3]"));
    QJsonObject noData = request("r-bad", "sync");
    noData.insert("payload", QJsonObject{{"data", "everything"}});
    socket.sendTextMessage(compact(noData));
    ASSERT_EQ(answersTo("r-bad").size(), 1);
    EXPECT_EQ(answersTo("r-bad").first().value("status").toString(), QStringLiteral("error"));

    EXPECT_EQ(storeFingerprint(), before) << "the store is unchanged";
    for (const QString& line : (host->standardError() + host->log()).split(QLatin1Char('\n')))
        EXPECT_FALSE(line.contains(QLatin1String(UserPin))) << "a PIN is never logged: " << line.toStdString();
    EXPECT_TRUE(host->running()) << "the terminal is still up";

    // An allowed flow from the same peer still runs and is answered to the asker.
    QJsonObject allowed = request("r-allowed", "runFlow");
    allowed.insert("flow_name", "receipt_item_status");
    // The asking device names the user it signed in; the terminal runs the flow for that user.
    allowed.insert("args", QJsonObject{{"uuid", "item-0001"}, {"acting_user_id", 7}});
    socket.sendTextMessage(compact(allowed));
    const QList<QJsonObject> done = answersTo("r-allowed");
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done.first().value("status").toString(), QStringLiteral("ok")) << compact(done.first()).toStdString();
    EXPECT_TRUE(host->waitForValue(QStringLiteral("SELECT status FROM receipt_item WHERE uuid = 'item-0001'"), {},
                                   QStringLiteral("preparing")));
    // The same request again (a resend after a lost link): the first answer, no second run.
    socket.sendTextMessage(compact(allowed));
    ASSERT_EQ(answersTo("r-allowed", 2).size(), 2);
    EXPECT_EQ(host->scalar(QStringLiteral("SELECT status FROM receipt_item WHERE uuid = 'item-0001'")),
              QVariant(QStringLiteral("preparing")));
}
