// A kill -9 of the terminal in the middle of a burst of sales on an Orbek
// register reached through the remote driver server (tools/rpc-standin
// serving the rvk10 register emulator through the driver library), with the
// fault proxy between them as the network: the terminal dies with the
// server's answer unread, so its connection ends with a reset. After the
// restart the server must have let go of the register (else it answers every
// new connection "device busy" and the restarted terminal can neither ask
// what the register made nor sell), and every sale is on the register once.

#include <gtest/gtest.h>

#include "eventloop.h"
#include "helperrun.h"
#include "netfaultproxy.h"
#include "orbekkilllook.h"
#include "rvk10emulator.h"
#include "scriptemulator.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>

#include <sys/types.h>

namespace {

constexpr int RemoteKillSales = 5;

// The rows of /proc/net/tcp (of the test's network) with an end on this port,
// split into their fields: sl, local, remote, state, tx_queue:rx_queue, ...
QList<QList<QByteArray>> connectionsOn(quint16 port)
{
    QList<QList<QByteArray>> found;
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return found;
    const QList<QByteArray> rows = table.readAll().split('\n');
    for (qsizetype at = 1; at < rows.size(); ++at) {
        const QList<QByteArray> fields = rows.at(at).simplified().split(' ');
        const auto portOf = [&](int field) { return fields.at(field).split(':').value(1).toUShort(nullptr, 16); };
        if (fields.size() >= 5 && (portOf(1) == port || portOf(2) == port))
            found << fields;
    }
    return found;
}

// Bytes that arrived on an open connection to this port and were not read yet
// (its receive queue; state 01 is an open connection); -1 when none is open.
qint64 unreadBytesTowards(quint16 port)
{
    qint64 unread = -1;
    for (const QList<QByteArray>& fields : connectionsOn(port)) {
        if (fields.at(3) == "01" && fields.at(2).split(':').value(1).toUShort(nullptr, 16) == port)
            unread = std::max(unread, fields.at(4).split(':').value(1).toLongLong(nullptr, 16));
    }
    return unread;
}

// The connections with an end on this port as a failed wait saw them: local,
// remote, state, queues.
QString connectionsOf(quint16 port)
{
    QStringList rows;
    for (const QList<QByteArray>& fields : connectionsOn(port))
        rows << QString::fromLatin1(fields.mid(1, 4).join(' '));
    return rows.join(QLatin1String("; "));
}

// A process's state as the kernel shows it ("T (stopped)", "S (sleeping)"...).
QString processState(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("(gone)");
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("State:"))
            return QString::fromLatin1(line.mid(6).trimmed());
    }
    return QStringLiteral("(unknown)");
}

class OrbekRemoteKillFaults : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(emulator.port(), 0) << "the register emulator did not start";
        ASSERT_TRUE(server.isRunning()) << "the remote driver server did not start";
        ASSERT_TRUE(network.isRunning()) << "the fault proxy did not start";
    }

    QStringList helperArgs() const
    {
        const QJsonObject settings{{"Model", 500},
                                   {"Port", 2},
                                   {"IPAddress", "127.0.0.1"},
                                   {"IPPort", emulator.port()},
                                   {"RemoteServerAddr", QStringLiteral("127.0.0.1:%1").arg(network.port())},
                                   {"RemoteServerConnectionTimeout", 3000}};
        return {QStringLiteral("--store"), dir.filePath(QStringLiteral("point.db")), QStringLiteral("--memory"),
                dir.filePath(QStringLiteral("unused.txt")), QStringLiteral("--register"), QStringLiteral("orbek"),
                QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact))};
    }

    void start(QProcess& process, const QStringList& words)
    {
        // The server's address is remembered as the machine's own setting:
        // in the test's folder, not the user's.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("RVK10_HOME"), dir.filePath(QStringLiteral("rvk10")));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(VL_FISCAL_HELPER), helperArgs() + words);
    }

    // The requests the server took for a method of the register (the
    // client's method name).
    int requestsFor(const QString& method)
    {
        int seen = 0;
        for (const QString& line : server.control(QStringLiteral("packets"))) {
            const QJsonObject packet = QJsonDocument::fromJson(line.toUtf8()).object();
            seen += packet.value("type").toString() == QLatin1String("REQUEST")
                    && packet.value("doc").toObject().value("m").toString() == method;
        }
        return seen;
    }

    QMap<int, int> finishedSales() { return ::finishedSales(emulator); }
    QStringList column(const QString& sql, const QVariantList& values = {})
    {
        return storeColumn(store(), sql, values);
    }
    QString store() const { return dir.filePath(QStringLiteral("point.db")); }
    int fiscalised(int sale) { return fiscalRecords(store(), sale); }
    bool queued(int sale) { return inQueue(store(), sale); }
    bool flagged(int sale) { return inQueue(store(), sale, 3); }

    QTemporaryDir dir;
    Rvk10Emulator emulator{QStringLiteral(VL_RVK10_EMULATOR)};
    ScriptEmulator server{QStringLiteral(VL_RPC_STANDIN_SCRIPT),
                          {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--control-port"),
                           QStringLiteral("0"), QStringLiteral("--library"), QStringLiteral(VL_RVK10_LIBRARY),
                           QStringLiteral("--device-settings"),
                           QString::fromUtf8(QJsonDocument(QJsonObject{{"Model", 500},
                                                                       {"Port", 2},
                                                                       {"IPAddress", "127.0.0.1"},
                                                                       {"IPPort", emulator.port()}})
                                                 .toJson(QJsonDocument::Compact))},
                          {QStringLiteral("LISTENING"), QStringLiteral("CONTROL")}};
    NetfaultProxy network{server.port()};
};

// The first sale's close is answered late by the register; the terminal is
// stopped while it waits for that answer and killed once the answer lies
// unread on its connection. The restarted terminal connects, learns that the
// register made the first sale, and sells the rest: each sale once on the
// register, each with its fiscal record (or flagged for a check), nothing
// left in flight.
TEST_F(OrbekRemoteKillFaults, ATerminalKilledWithTheServersAnswerUnreadFindsTheRegisterFreeAfterItsRestart)
{
    // Late enough that the terminal is stopped while it still waits, however
    // long a busy machine takes to see the close reach the server.
    ASSERT_EQ(emulator.control(QStringLiteral("delay-answer-to fiscal 6232 20000 1")), QStringLiteral("OK"));
    QProcess burst;
    start(burst, {QStringLiteral("sales"), QString::number(RemoteKillSales), QStringLiteral("0")});
    ASSERT_TRUE(waitUntil(
        [&] { return requestsFor(QStringLiteral("librvk_close_receipt")) > 0 || burst.state() == QProcess::NotRunning; },
        90000));
    ASSERT_EQ(burst.state(), QProcess::Running) << burst.readAllStandardOutput().toStdString();
    const pid_t terminal = pid_t(burst.processId());
    ::kill(terminal, SIGSTOP);
    // The register's late answer comes back to a terminal that no longer reads
    // (a terminal that ended instead ends the wait: no answer can come then).
    waitUntil([&] { return unreadBytesTowards(network.port()) > 0 || burst.state() == QProcess::NotRunning; },
              60000);
    EXPECT_GT(unreadBytesTowards(network.port()), 0)
        << "the server's answer never reached the stopped terminal; the terminal "
        << (burst.state() == QProcess::Running ? "runs" : "has ended") << ", its state: "
        << processState(terminal).toStdString() << "; connections (local remote state tx:rx): "
        << connectionsOf(network.port()).toStdString() << "; the proxy: "
        << network.control(QStringLiteral("counts")).join(QLatin1String(", ")).toStdString()
        << "; the server's last packets: "
        << server.control(QStringLiteral("packets")).join(QLatin1String(" | ")).right(4000).toStdString()
        << "; the terminal said: " << burst.readAllStandardOutput().right(2000).toStdString();
    burst.kill(); // SIGKILL: the connection ends with a reset
    ASSERT_TRUE(burst.waitForFinished(10000));

    QSet<int> taken;
    const QMap<int, int> before = finishedSales();
    for (int k = 1; k <= RemoteKillSales; ++k) {
        if (before.contains(k) || queued(k))
            taken.insert(k);
    }
    ASSERT_FALSE(taken.isEmpty());

    QProcess second;
    start(second, {QStringLiteral("recover")});
    const QByteArray said = outputToTheEnd(second, 120000);
    ASSERT_EQ(second.state(), QProcess::NotRunning) << said.toStdString();
    EXPECT_TRUE(said.contains("DONE")) << said.toStdString();
    EXPECT_EQ(second.exitCode(), 0) << said.toStdString();

    const QMap<int, int> done = finishedSales();
    for (int k = 1; k <= RemoteKillSales; ++k) {
        EXPECT_LE(done.value(k), 1) << "sale " << k;
        EXPECT_LE(fiscalised(k), 1) << "sale " << k;
        if (taken.contains(k)) {
            EXPECT_TRUE((done.value(k) == 1 && fiscalised(k) == 1) || flagged(k)) << "sale " << k;
        } else {
            EXPECT_EQ(done.value(k), 0) << "sale " << k << " was never taken, yet reached the register";
        }
    }
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue WHERE state IN (0, 1, 2)")),
              QStringList{"0"});
}

} // namespace
