#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// The headless terminal (vl4-localsync-host) as a separate process with a
// store of its own: started directly or inside a network namespace, driven
// through its standard input, watched through the JSON events it prints, and
// its store read through a connection of the test's own.
class HostProcess
{
public:
    // `storeDir`: the folder of the host's settings and store (kept between
    // starts, so that a restarted host finds its store again).
    HostProcess(QString storeDir, QStringList arguments);
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    static QString program();

    // Starts the host (inside the namespace of `namespacePid` when it is not
    // 0) and waits for its "ready" event; false when it did not come.
    bool start(qint64 namespacePid = 0, const QProcessEnvironment& environment = QProcessEnvironment());
    // Kills the process at once (no clean shutdown).
    void kill();
    // Stops the process where it is (SIGSTOP) and lets it go on (SIGCONT): a
    // terminal that answers nothing meanwhile, its connections left open.
    void pause();
    void resume();
    // Asks it to quit and waits for the end; true when it ended by itself
    // with exit code 0 (killed after 30 s, crashed or failed: false).
    bool quit();
    bool running() const;

    void send(const QString& command);

    // Every event printed so far (all starts).
    const QList<QJsonObject>& events() const { return m_events; }
    // Waits until an event satisfies `match` (events from `from` on).
    bool waitForEvent(const std::function<bool(const QJsonObject&)>& match, int timeoutMs = 30000, int from = 0);
    // The last event of a kind since `from`; empty when none.
    QJsonObject lastEvent(const QString& kind, int from = 0) const;
    int eventCount() const { return int(m_events.size()); }

    QString storePath() const;
    // The first column of the first row of a query on the host's store.
    QVariant scalar(const QString& sql, const QVariantList& values = {}) const;
    // Waits until the query gives `expected`.
    bool waitForValue(const QString& sql, const QVariantList& values, const QVariant& expected,
                      int timeoutMs = 30000) const;
    // The host's log (standard error), kept unless turned off before start().
    QString standardError() const { return QString::fromUtf8(m_stderr); }
    void setKeepStandardError(bool keep) { m_keepStandardError = keep; }
    QJsonObject readyEvent() const { return m_ready; }
    // The host's log lines ("host.log" in its store's folder; all starts).
    QString log() const;
    // Its events, the end of its standard error and the end of its log
    // (`logChars` characters), for the output of a failed test.
    QString transcript(int logChars = 60000) const;

private:
    void readOutput();

    QString m_storeDir;
    QStringList m_arguments;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_buffer;
    QList<QJsonObject> m_events;
    QJsonObject m_ready;
    QByteArray m_stderr;
    bool m_keepStandardError = true;
};

// A network namespace of the test's own (unshare -rn): loopback up and one
// veth pair with 10.77.0.1/24, so that broadcasts stay inside it. Processes
// join it with nsenter.
class NetNamespace
{
public:
    NetNamespace();
    ~NetNamespace();
    // Empty when the namespace is up; otherwise why it could not be made.
    QString failure() const { return m_failure; }
    qint64 pid() const { return m_pid; }

    // A namespace of terminal `n` (1..250) inside this one, joined to the
    // other terminals' through a bridge here (its address 10.77.1.<n>/24), so
    // that its link can be cut alone. The pid to start the terminal in; 0 when
    // it could not be made (failure() says why).
    qint64 addTerminalSpace(int n);
    // Takes terminal n's link down (its connections stay open, nothing gets
    // through) or up again.
    bool setLinkUp(int n, bool up);

private:
    // Runs a shell script inside the namespace of `pid`; false (with the
    // reason in failure()) when it fails.
    bool runInside(qint64 pid, const QString& script);

    QProcess m_holder;
    qint64 m_pid = 0;
    QString m_failure;
    bool m_bridge = false;
    std::vector<std::unique_ptr<QProcess>> m_terminalSpaces;
};

// A TCP port of this machine's loopback, reached from inside a network
// namespace of the test's own at the same port of its loopback (the cloud
// stand-in for terminals in a namespace): a socat there listens on 127.0.0.1
// and hands each connection through a Unix socket in a temporary folder to a
// socat here, which connects to 127.0.0.1. No packet leaves loopback.
class LoopbackBridge
{
public:
    LoopbackBridge(qint64 namespacePid, quint16 port);
    ~LoopbackBridge();
    LoopbackBridge(const LoopbackBridge&) = delete;
    LoopbackBridge& operator=(const LoopbackBridge&) = delete;
    // Empty when the port is reached; otherwise why not (socat missing, say).
    QString failure() const { return m_failure; }

private:
    QTemporaryDir m_dir;
    QProcess m_outside;
    QProcess m_inside;
    QString m_failure;
};

// A mosquitto broker on 127.0.0.1 with a password file, its configuration and
// its persistence and its log in a temporary folder. With `persistence`, what
// it holds is written to its store at every change (so that a broker killed
// keeps what it had); without, a broker that ends forgets it all.
class MosquittoBroker
{
public:
    MosquittoBroker(const QString& user, const QString& password, bool persistence = true);
    ~MosquittoBroker();
    // Starts (again, on the same port); false when it did not listen. It has
    // started only once its own process holds the listening socket: a port
    // free a moment ago may have gone to another test's server meanwhile,
    // which answers a probe as well. At the first start it then takes
    // another port (read port() and terminalArguments() after it); a start
    // again keeps the port the terminals were given, and fails.
    bool start();
    void stop();
    // Kills the broker at once (SIGKILL) and waits for its end.
    void kill();
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    quint16 port() const { return m_port; }
    // The headless terminal's arguments for this broker, signed in as `user`
    // (its password goes in the environment), with short heartbeats and
    // reconnections for tests.
    QStringList terminalArguments(const QString& user) const;
    QString failure() const { return m_failure; }
    // What the broker logged so far (all starts), for the output of a failed test.
    QString log() const;

private:
    // Writes the configuration for m_port.
    void writeConfig();
    enum class Launch { Listening, PortTaken, Failed };
    // Starts the process once and waits until it listens, or until its port
    // proves taken (another process listens there, or the broker ended as it
    // could not bind it), or until it fails otherwise.
    Launch launch();

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    bool m_persistence = true;
    bool m_started = false;
    QString m_failure;
};

// The headless terminal's arguments for WebSocket peers, each on port 3000
// in a network namespace, that find each other at once and notice a lost
// peer within a second (pings every 300 ms, announcements and reconnections
// every 200 ms).
QStringList quickPeerArguments();

// Makes the venue's network for a test of several terminals: a broker on
// 127.0.0.1 (not started yet) for MQTT, or a network namespace of the test's
// own for WebSocket peers (never the machine's interfaces). Empty when it is
// there; otherwise why not, for the test to skip.
QString makeVenueNetwork(bool mqtt, const QString& brokerUser, const QString& brokerPassword,
                         std::unique_ptr<MosquittoBroker>& broker, std::unique_ptr<NetNamespace>& space);

// Every row of a table of the host's store, ordered by uuid, each as the
// quoted values of all its columns, after the number of rows.
// `column` and `value`: only the rows whose column holds the value.
QString tableRows(const HostProcess& host, const QString& table, const QString& column = QString(),
                  const QVariant& value = QVariant());
// Waits until the tables hold the same rows on both hosts: empty then; when
// they still differ after the time, the two forms (tableRows) of the first
// table that differs, one after the other, with the table's name.
QString differingRows(const HostProcess& a, const HostProcess& b, const QStringList& tables, int timeoutMs = 30000);

// Whether the terminal is master by what it reported last (its "ready"
// event or a later change).
bool reportsMaster(const HostProcess& host);

// A TCP port that was free a moment ago on 127.0.0.1.
quint16 freeTcpPort();
// A UDP port that was free a moment ago.
quint16 freeUdpPort();

// What a failed test prints: each terminal's transcript (the last `chars` of
// its log) and the broker's log, when there is one. Null entries are skipped.
void printTranscripts(const std::vector<const HostProcess*>& hosts, const MosquittoBroker* broker = nullptr,
                      int chars = 30000);
