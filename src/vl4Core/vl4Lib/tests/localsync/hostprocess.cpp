/*
 * Starts and watches the processes of a local-sync test: headless terminals, an MQTT broker,
 * holders of network namespaces and a socat relay between loopbacks. Commands reach a terminal as
 * lines on its standard input; its JSON lines come back through readOutput() into one growing
 * list, which the waits and reportsMaster() search by index. The store is checked past the
 * terminal, by polling its SQLite file over read-only connections. Setup that fails leaves its
 * reason in failure(), to be checked before the object is used. A terminal joins a namespace by
 * its holder's pid, so the holder must be alive when the terminal starts.
 */
#include "hostprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>

#include <iostream>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>
#include <QUuid>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Lets Qt deliver the child processes' output and state changes while a test waits in a loop.
void pump(int ms = 10)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
    // processEvents() returns as soon as nothing is pending, so without this sleep the waiting
    // loops would spin at full load.
    QThread::msleep(1);
}

// Whether the process `pid` holds the socket that listens on 127.0.0.1:`port`
// (IPv4, in the process's network namespace).
bool listensOn(qint64 pid, quint16 port)
{
    // The listening socket's inode, from the table of the process's
    // namespace's IPv4 sockets: "sl local_address rem_address st ... uid
    // timeout inode".
    QFile table(QStringLiteral("/proc/%1/net/tcp").arg(pid));
    if (pid <= 0 || !table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local = QByteArray("0100007F:") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QByteArray inode;
    // The first line holds the column titles.
    table.readLine();
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        // State 0A is LISTEN; without this test an accepted connection on the same local port
        // would match too. Counted from "sl" as 0, the inode is field 9, so a shorter line is
        // passed over.
        if (fields.size() > 9 && fields.at(1) == local && fields.at(3) == "0A") {
            inode = fields.at(9);
            break;
        }
    }
    if (inode.isEmpty())
        return false;
    // The table covers the whole namespace, not just `pid`. Only a descriptor of `pid` that links
    // to "socket:[inode]" shows that the listener is this process's and not another's.
    const QByteArray socket = "socket:[" + inode + ']';
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    // QDir::System is needed: the descriptor links of sockets point at no existing path, and Qt
    // lists such broken links only with it.
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        char target[64];
        // readlink() adds no terminating zero, so the text is built from the returned length.
        const ssize_t length = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        if (length > 0 && QByteArray(target, int(length)) == socket)
            return true;
    }
    return false;
}

} // namespace

QString HostProcess::program()
{
    return QStringLiteral(VL_LOCALSYNC_HOST);
}

HostProcess::HostProcess(QString storeDir, QStringList arguments)
    : m_storeDir(std::move(storeDir)), m_arguments(std::move(arguments))
{
}

// A host still running is killed, not asked to quit; a test that needs a clean end calls quit()
// first.
HostProcess::~HostProcess()
{
    if (running())
        kill();
}

// Can be called again after the host ended: the process object is new, while the events and the
// standard error of earlier starts stay. When "ready" does not come in time, the process is left
// running until kill() or the destructor.
bool HostProcess::start(qint64 namespacePid, const QProcessEnvironment& environment)
{
    m_process = std::make_unique<QProcess>();
    // An empty environment stands for the test's own. A caller that wants to add one variable
    // starts from systemEnvironment(), as a set with just that variable would replace everything
    // else.
    QProcessEnvironment variables = environment.isEmpty() ? QProcessEnvironment::systemEnvironment() : environment;
    // Inside the test's own namespace the terminal uses its interfaces as in
    // a venue; outside it keeps to loopback (the test environment says so).
    if (namespacePid > 0)
        variables.remove(QStringLiteral("VL_LOCAL_SYNC_NETWORK"));
    m_process->setProcessEnvironment(variables);
    // The process is also the context object, so the connection goes with it and a restart does
    // not leave an old one behind.
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, m_process.get(), [this] { readOutput(); });
    if (m_keepStandardError) {
        QObject::connect(m_process.get(), &QProcess::readyReadStandardError, m_process.get(), [this] {
            m_stderr += m_process->readAllStandardError();
            // Past 4 MiB the older half is dropped, leaving about 2 MiB, so standardError() is the
            // tail of a long run and may begin in the middle of a line.
            if (m_stderr.size() > 4 * 1024 * 1024)
                m_stderr.remove(0, m_stderr.size() / 2);
        });
    } else {
        // Without a reader QProcess would pile this output up in its own buffer.
        m_process->setStandardErrorFile(QProcess::nullDevice());
    }
    const QStringList own = QStringList{QStringLiteral("--store"), m_storeDir} + m_arguments;
    if (namespacePid > 0) {
        // Both the user namespace (-U) and the network namespace (-n) are joined, as the first
        // gives the right to enter the second. nsenter replaces itself with the program, so
        // processId() is the host's own pid, which kill() and pause() rely on.
        m_process->start(QStringLiteral("nsenter"),
                         QStringList{QStringLiteral("-t"), QString::number(namespacePid), QStringLiteral("-U"),
                                     QStringLiteral("-n"), QStringLiteral("--preserve-credentials"), program()}
                             + own);
    } else {
        m_process->start(program(), own);
    }
    // Inside a namespace this only tells that nsenter began. If it cannot join or run the program,
    // the process ends and the wait for "ready" below returns false.
    if (!m_process->waitForStarted(30000))
        return false;
    // Events of earlier starts stay in the list: with 12 of them the search begins at index 12, so
    // an old "ready" is not taken for this one.
    const int from = eventCount();
    if (!waitForEvent([](const QJsonObject& e) { return e.value("event").toString() == "ready"; }, 60000, from))
        return false;
    m_ready = lastEvent(QStringLiteral("ready"), from);
    return true;
}

void HostProcess::kill()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(30000);
    // Takes in what the host printed just before its end, so those events can still be found.
    readOutput();
}

// A stopped host still counts as running. kill() ends it all the same, but quit() would wait out
// its 30 s unless resume() comes first, as a stopped process reads no command.
void HostProcess::pause()
{
    if (running())
        ::kill(pid_t(m_process->processId()), SIGSTOP);
}

void HostProcess::resume()
{
    if (running())
        ::kill(pid_t(m_process->processId()), SIGCONT);
}

// A host that was not running gives false as well, so true means that this call brought about a
// clean end.
bool HostProcess::quit()
{
    if (!running())
        return false;
    send(QStringLiteral("quit"));
    if (!m_process->waitForFinished(30000)) {
        kill();
        return false;
    }
    readOutput();
    return m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
}

bool HostProcess::running() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

// A command for a host that is not running is dropped without a sign. Otherwise the line is
// queued, and written while Qt handles events or waits for the process.
void HostProcess::send(const QString& command)
{
    if (!running())
        return;
    m_process->write((command + QLatin1Char('\n')).toUtf8());
}

void HostProcess::readOutput()
{
    if (!m_process)
        return;
    m_buffer += m_process->readAllStandardOutput();
    qsizetype end;
    // Output arrives in arbitrary pieces, so only whole lines are taken. After `{"event":"re`
    // nothing is added; once `ady"}` and the newline follow, one event is. This also makes extra
    // calls harmless.
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        const QJsonDocument document = QJsonDocument::fromJson(line);
        // Lines that are not a JSON object are skipped, so other text on standard output does not
        // become an event.
        if (document.isObject())
            m_events << document.object();
    }
}

bool HostProcess::waitForEvent(const std::function<bool(const QJsonObject&)>& match, int timeoutMs, int from)
{
    QDeadlineTimer deadline(timeoutMs);
    // Moves on with the list, so `match` sees an event once per call, in the order printed,
    // however long the wait lasts.
    int checked = from;
    for (;;) {
        readOutput();
        for (; checked < m_events.size(); ++checked) {
            if (match(m_events.at(checked)))
                return true;
        }
        // Tested only after the events were looked through, so one printed right before the host
        // ended still counts, and a time of 0 makes exactly one check.
        if (deadline.hasExpired() || !running())
            return false;
        pump();
    }
}

QJsonObject HostProcess::lastEvent(const QString& kind, int from) const
{
    // Searched from the newest back; with `from` at the end of the list the loop does not run and
    // the object is empty.
    for (qsizetype i = m_events.size() - 1; i >= from; --i) {
        if (m_events.at(i).value("event").toString() == kind)
            return m_events.at(i);
    }
    return {};
}

QString HostProcess::log() const
{
    QFile file(QDir(m_storeDir).filePath(QStringLiteral("host.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString HostProcess::transcript(int logChars) const
{
    QString text = QStringLiteral("events of %1:\n").arg(m_storeDir);
    for (const QJsonObject& event : m_events)
        text += QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
    text += QStringLiteral("end of its standard error:\n") + standardError().right(4000);
    text += QStringLiteral("\nend of its log:\n") + log().right(logChars);
    return text;
}

QString HostProcess::storePath() const
{
    // Has to match the place below the store folder where the host keeps its database; otherwise
    // scalar() finds no file and the waits on the store run out.
    return QDir(m_storeDir).filePath(QStringLiteral("data/Velmora/Velmora Kitchen/point.db"));
}

// An invalid QVariant comes back for no row, but also for a store not made yet or a query that
// fails. `values` fill the question marks in their order.
QVariant HostProcess::scalar(const QString& sql, const QVariantList& values) const
{
    // addDatabase() replaces a connection of the same name, so each call uses a fresh one.
    const QString name = QStringLiteral("host-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QVariant result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(storePath());
        // Read-only keeps the test from changing the host's store. The timeout lets a query wait
        // up to 5 s for a lock the host holds instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (QFile::exists(storePath()) && db.open()) {
            QSqlQuery query(db);
            query.prepare(sql);
            for (const QVariant& value : values)
                query.addBindValue(value);
            if (query.exec() && query.next())
                result = query.value(0);
        }
        db.close();
    }
    // Comes after the block because the QSqlDatabase and QSqlQuery objects must be gone before
    // their connection is removed.
    QSqlDatabase::removeDatabase(name);
    return result;
}

bool HostProcess::waitForValue(const QString& sql, const QVariantList& values, const QVariant& expected,
                               int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // While the store is missing or the query fails the result is invalid, which merely counts
        // as not equal yet, so the wait may begin before the host has made its tables.
        if (scalar(sql, values) == expected)
            return true;
        if (deadline.hasExpired())
            return false;
        // Spaces the queries at least 5 ms apart and goes on reading the hosts' output meanwhile.
        for (int i = 0; i < 5; ++i)
            pump();
    }
}

NetNamespace::NetNamespace()
{
    // The steps are joined by &&, so "ready" appears only when all succeeded. vl1 is brought up as
    // well because a veth end has a carrier only while its peer is up. `exec` turns the shell into
    // the sleep, so the pid stays the same and killing it leaves no child.
    const QString setup = QStringLiteral(
        "ip link set lo up && ip link add vl0 type veth peer name vl1 && "
        "ip addr add 10.77.0.1/24 brd + dev vl0 && ip link set vl0 up && ip link set vl1 up && "
        "echo ready && exec sleep 3600");
    // -r maps the test's user to root in a new user namespace, which permits the ip commands
    // without being root outside.
    m_holder.start(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"), setup});
    if (!m_holder.waitForStarted(10000)) {
        m_failure = QStringLiteral("unshare could not be started");
        return;
    }
    QDeadlineTimer deadline(20000);
    QByteArray out;
    while (!out.contains("ready")) {
        if (m_holder.state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_failure = QStringLiteral("the namespace could not be made (unshare -rn and ip must be available "
                                       "and permitted): ")
                + QString::fromUtf8(m_holder.readAllStandardError()).trimmed();
            return;
        }
        m_holder.waitForReadyRead(50);
        out += m_holder.readAllStandardOutput();
    }
    m_pid = m_holder.processId();
    // Joining it must work as well.
    QProcess probe;
    // Uses the same nsenter options as HostProcess::start(), so a refusal shows up here and not at
    // the first terminal.
    probe.start(QStringLiteral("nsenter"), {QStringLiteral("-t"), QString::number(m_pid), QStringLiteral("-U"),
                                            QStringLiteral("-n"), QStringLiteral("--preserve-credentials"),
                                            QStringLiteral("true")});
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0) {
        m_failure = QStringLiteral("nsenter into the test's namespace is not permitted here: ")
            + QString::fromUtf8(probe.readAllStandardError()).trimmed();
        // 0 makes addTerminalSpace() refuse. For HostProcess::start() it means outside any
        // namespace, so failure() is to be checked before pid() is passed on.
        m_pid = 0;
    }
}

bool NetNamespace::runInside(qint64 pid, const QString& script)
{
    QProcess shell;
    shell.start(QStringLiteral("nsenter"), {QStringLiteral("-t"), QString::number(pid), QStringLiteral("-U"),
                                            QStringLiteral("-n"), QStringLiteral("--preserve-credentials"),
                                            QStringLiteral("sh"), QStringLiteral("-c"), script});
    if (!shell.waitForFinished(20000) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        // Both texts are filled in by one arg() call, so a place marker inside the script text is
        // not replaced in turn. A later success does not clear this reason.
        m_failure = QStringLiteral("%1: %2").arg(script, QString::fromUtf8(shell.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

qint64 NetNamespace::addTerminalSpace(int n)
{
    if (m_pid == 0 || n < 1 || n > 250)
        return 0;
    if (!m_bridge) {
        if (!runInside(m_pid, QStringLiteral("ip link add vlbr type bridge && ip link set vlbr up")))
            return 0;
        m_bridge = true;
    }
    auto holder = std::make_unique<QProcess>();
    holder->start(QStringLiteral("nsenter"),
                  {QStringLiteral("-t"), QString::number(m_pid), QStringLiteral("-U"), QStringLiteral("-n"),
                   QStringLiteral("--preserve-credentials"), QStringLiteral("unshare"), QStringLiteral("-n"),
                   QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo ready && exec sleep 3600")});
    QByteArray out;
    QDeadlineTimer deadline(20000);
    // Until "ready" the process may still be in the outer namespace, and "netns <pid>" below would
    // then leave the inner end there.
    while (!out.contains("ready")) {
        if (holder->state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_failure = QStringLiteral("the namespace of terminal %1 could not be made: ").arg(n)
                + QString::fromUtf8(holder->readAllStandardError()).trimmed();
            return 0;
        }
        holder->waitForReadyRead(50);
        out += holder->readAllStandardOutput();
    }
    const qint64 pid = holder->processId();
    // Stored before the links are made, so that the destructor ends the holder even when linking
    // fails.
    m_terminalSpaces.push_back(std::move(holder));
    const QString outer = QStringLiteral("vlh%1").arg(n);
    const QString inner = QStringLiteral("vlc%1").arg(n);
    // The pair is made outside and its inner end pushed in. From then on vlc is visible only in
    // the new namespace, so the second script has to run there.
    if (!runInside(m_pid, QStringLiteral("ip link add %1 type veth peer name %2 && ip link set %2 netns %3 && "
                                         "ip link set %1 master vlbr && ip link set %1 up")
                              .arg(outer, inner)
                              .arg(pid))
        || !runInside(pid, QStringLiteral("ip link set lo up && ip addr add 10.77.1.%1/24 brd + dev %2 && "
                                          "ip link set %2 up")
                               .arg(n)
                               .arg(inner)))
        return 0;
    return pid;
}

// Switches the bridge side of the pair: the terminal's own interface keeps its address and loses
// only its carrier.
bool NetNamespace::setLinkUp(int n, bool up)
{
    return runInside(m_pid, QStringLiteral("ip link set vlh%1 %2").arg(n).arg(up ? QStringLiteral("up")
                                                                                  : QStringLiteral("down")));
}

LoopbackBridge::LoopbackBridge(qint64 namespacePid, quint16 port)
{
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (socat.isEmpty()) {
        m_failure = QStringLiteral("socat is not installed");
        return;
    }
    // A network namespace does not separate the file system, so a Unix socket bound to a path can
    // be reached from both sides.
    const QString socket = m_dir.filePath(QStringLiteral("bridge.sock"));
    // Started before the inner socat, so that a connection accepted there finds this end
    // listening. `fork` gives each connection a child and keeps the listener for the next.
    m_outside.start(socat, {QStringLiteral("UNIX-LISTEN:%1,fork").arg(socket),
                            QStringLiteral("TCP:127.0.0.1:%1").arg(port)});
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(socket)) {
        if (m_outside.state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_failure = QStringLiteral("socat did not listen on %1: %2")
                            .arg(socket, QString::fromUtf8(m_outside.readAllStandardError()).trimmed());
            return;
        }
        pump();
    }
    m_inside.start(QStringLiteral("nsenter"),
                   {QStringLiteral("-t"), QString::number(namespacePid), QStringLiteral("-U"), QStringLiteral("-n"),
                    QStringLiteral("--preserve-credentials"), socat,
                    QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(port),
                    QStringLiteral("UNIX-CONNECT:%1").arg(socket)});
    // Looks the listener up in the kernel's table instead of connecting, as a trial connection
    // would be passed on to the real port. The 20 s deadline is shared with the wait above.
    while (!listensOn(m_inside.processId(), port)) {
        if (m_inside.state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_failure = QStringLiteral("socat did not listen on port %1 inside the namespace: %2")
                            .arg(port)
                            .arg(QString::fromUtf8(m_inside.readAllStandardError()).trimmed());
            return;
        }
        pump();
    }
}

LoopbackBridge::~LoopbackBridge()
{
    for (QProcess* process : {&m_inside, &m_outside}) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(10000);
        }
    }
}

// Ends only the holders. Terminals started inside belong to their HostProcess, and a namespace
// lasts until its last process has ended.
NetNamespace::~NetNamespace()
{
    for (const std::unique_ptr<QProcess>& space : m_terminalSpaces) {
        space->kill();
        space->waitForFinished(10000);
    }
    if (m_holder.state() != QProcess::NotRunning) {
        m_holder.kill();
        m_holder.waitForFinished(10000);
    }
}

QStringList MosquittoBroker::terminalArguments(const QString& user) const
{
    return {QStringLiteral("--transport"), QStringLiteral("mqtt"),
            QStringLiteral("--mqtt-host"), QStringLiteral("127.0.0.1"),
            QStringLiteral("--mqtt-port"), QString::number(m_port),
            QStringLiteral("--mqtt-login"), user,
            QStringLiteral("--heartbeat-ms"), QStringLiteral("200"),
            QStringLiteral("--mqtt-reconnect-ms"), QStringLiteral("100")};
}

QStringList quickPeerArguments()
{
    return {QStringLiteral("--ws-port"), QStringLiteral("3000"), QStringLiteral("--ping-ms"), QStringLiteral("300"),
            QStringLiteral("--reconnect-ms"), QStringLiteral("200"), QStringLiteral("--announce-ms"),
            QStringLiteral("200")};
}

QString makeVenueNetwork(bool mqtt, const QString& brokerUser, const QString& brokerPassword,
                         std::unique_ptr<MosquittoBroker>& broker, std::unique_ptr<NetNamespace>& space)
{
    if (mqtt) {
        // The pointer is set even when a reason is returned, so the returned text, not the
        // pointer, tells whether the network can be used.
        broker = std::make_unique<MosquittoBroker>(brokerUser, brokerPassword);
        return broker->failure().isEmpty() ? QString() : QStringLiteral("no broker: ") + broker->failure();
    }
    space = std::make_unique<NetNamespace>();
    if (space->failure().isEmpty())
        return QString();
    return QStringLiteral("no network namespace of the test's own, so no peer network is started (never on the "
                          "machine's interfaces): ")
        + space->failure();
}

// "ready" carries the role too, so the newest of the two kinds decides: after "master" true, a
// restart and "ready" with master false, the answer is false. Only events already read count; this
// does not fetch new output.
bool reportsMaster(const HostProcess& host)
{
    const QList<QJsonObject>& events = host.events();
    for (qsizetype i = events.size() - 1; i >= 0; --i) {
        const QString kind = events.at(i).value("event").toString();
        if (kind == QLatin1String("master"))
            return events.at(i).value("value").toBool();
        if (kind == QLatin1String("ready"))
            return events.at(i).value("master").toBool();
    }
    return false;
}

quint16 freeTcpPort()
{
    // Port 0 lets the system choose. The listener closes on return, so the port is not reserved;
    // MosquittoBroker::start() copes with losing it.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

quint16 freeUdpPort()
{
    QUdpSocket socket;
    socket.bind(QHostAddress::LocalHost, 0);
    return socket.localPort();
}

MosquittoBroker::MosquittoBroker(const QString& user, const QString& password, bool persistence)
{
    // With folders given, only these are searched and not PATH; launch() passes the same ones and
    // so finds the same program.
    if (QStandardPaths::findExecutable(QStringLiteral("mosquitto"), {"/usr/sbin", "/usr/bin"}).isEmpty()) {
        m_failure = QStringLiteral("mosquitto is not installed");
        return;
    }
    // The password file is written in the clear and hashed in place: the
    // password never appears on a command line.
    QFile passwords(m_dir.filePath(QStringLiteral("passwd")));
    passwords.open(QIODevice::WriteOnly);
    passwords.write((user + QLatin1Char(':') + password + QLatin1Char('\n')).toUtf8());
    passwords.close();
    QProcess hash;
    // To be run once per file: -U takes whatever stands there as plain text and would hash a hash
    // again. So writeConfig(), which may run repeatedly, leaves this file alone.
    hash.start(QStringLiteral("mosquitto_passwd"), {QStringLiteral("-U"), passwords.fileName()});
    if (!hash.waitForFinished(20000) || hash.exitCode() != 0) {
        m_failure = QStringLiteral("mosquitto_passwd failed: ") + QString::fromUtf8(hash.readAllStandardError());
        return;
    }
    m_persistence = persistence;
    m_port = freeTcpPort();
    writeConfig();
}

void MosquittoBroker::writeConfig()
{
    QFile config(m_dir.filePath(QStringLiteral("mosquitto.conf")));
    config.open(QIODevice::WriteOnly);
    // Started as root, the broker would change to its own user, which cannot
    // read the test's folder: it stays the test's user.
    const passwd* self = getpwuid(geteuid());
    // The first arg() fills %1 with the port; the second fills %2 to %5 in one pass with the
    // password file, the folder, the user and the persistence lines. %H, %M and %S are no place
    // markers and stay. With autosave_on_changes the interval counts changes, not seconds.
    config.write(QStringLiteral("user %4\n"
                                "listener %1 127.0.0.1\n"
                                "allow_anonymous false\n"
                                "password_file %2\n"
                                "%5"
                                "log_dest file %3/mosquitto.log\n"
                                "log_type all\n"
                                "log_timestamp_format %H:%M:%S\n")
                     .arg(m_port)
                     .arg(m_dir.filePath(QStringLiteral("passwd")), m_dir.path(),
                          QString::fromLocal8Bit(self ? self->pw_name : "root"),
                          m_persistence ? QStringLiteral("persistence true\n"
                                                         "persistence_location %1/\n"
                                                         "autosave_on_changes true\n"
                                                         "autosave_interval 1\n")
                                              .arg(m_dir.path())
                                        : QStringLiteral("persistence false\n"))
                     .toUtf8());
}

MosquittoBroker::~MosquittoBroker()
{
    // Runs before the members are destroyed, so the broker has ended when QTemporaryDir removes
    // the folder it writes to.
    stop();
}

bool MosquittoBroker::start()
{
    if (!m_failure.isEmpty())
        return false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const Launch launched = launch();
        if (launched == Launch::Listening) {
            m_started = true;
            return true;
        }
        // m_started stays set after the first success, so a restart that finds its port taken
        // fails here instead of moving away from its terminals.
        if (launched == Launch::Failed || m_started)
            return false;
        // Another process got the port first: the broker takes another one.
        std::cerr << "mosquitto: port " << m_port << " was taken by another process, taking another one\n";
        // launch() can report a taken port while the broker is still running. It must be gone
        // before the next start, which reads the configuration rewritten below.
        kill();
        m_port = freeTcpPort();
        writeConfig();
    }
    return false;
}

MosquittoBroker::Launch MosquittoBroker::launch()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("mosquitto"), {"/usr/sbin", "/usr/bin"});
    m_process.start(program, {QStringLiteral("-c"), m_dir.filePath(QStringLiteral("mosquitto.conf"))});
    if (!m_process.waitForStarted(10000))
        return Launch::Failed;
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (m_process.state() == QProcess::NotRunning) {
            const QLatin1String inUse("Address already in use");
            // The broker's log goes to a file, so the message is looked for there as well as on
            // standard error.
            const bool taken =
                QString::fromUtf8(m_process.readAllStandardError()).contains(inUse) || log().contains(inUse);
            return taken ? Launch::PortTaken : Launch::Failed;
        }
        if (listensOn(m_process.processId(), m_port))
            return Launch::Listening;
        // Someone listens there, and it is not this broker: it cannot bind
        // the port, and the probe would take the other one for it.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        // Asked again after connecting, because the broker may have begun to listen since the
        // check above; only if it still holds no listener did someone else answer.
        if (probe.waitForConnected(200) && !listensOn(m_process.processId(), m_port))
            return Launch::PortTaken;
        QThread::msleep(20);
    }
    return Launch::Failed;
}

// Port and folder stay as they are, so start() can bring the broker back at the same address, with
// its store when persistence is on.
void MosquittoBroker::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate(); // a clean end writes the persistence file
    if (!m_process.waitForFinished(20000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

void MosquittoBroker::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(10000);
}

// Asks SQLite for the column names first, then builds one text from them. Rows ('a1', 2) and
// ('b2', NULL) give "2:'a1'|2", a newline and "'b2'|NULL"; quote() keeps NULL apart from the text
// 'NULL'. Names cannot be bound in SQL, so table and column are inserted as they are, and only
// `value` is bound.
QString tableRows(const HostProcess& host, const QString& table, const QString& column, const QVariant& value)
{
    const QString columns =
        host.scalar(QStringLiteral("SELECT group_concat(name, ',') FROM pragma_table_info(?)"), {table}).toString();
    QStringList quoted;
    for (const QString& name : columns.split(QLatin1Char(','), Qt::SkipEmptyParts))
        quoted << QStringLiteral("quote(`%1`)").arg(name);
    const QString where = column.isEmpty() ? QString() : QStringLiteral(" WHERE `%1` = ?").arg(column);
    // Without IFNULL an empty table would turn the whole text into NULL; with it the result is
    // "0:".
    return host
        .scalar(QStringLiteral("SELECT COUNT(*) || ':' || IFNULL(group_concat(line, char(10)), '') FROM "
                               "(SELECT %1 AS line FROM `%2`%3 ORDER BY uuid)")
                    .arg(quoted.join(QStringLiteral(" || '|' || ")), table, where),
                column.isEmpty() ? QVariantList() : QVariantList{value})
        .toString();
}

QString differingRows(const HostProcess& a, const HostProcess& b, const QStringList& tables, int timeoutMs)
{
    // One deadline for all tables together. Tables are compared in turn, and one that matched is
    // not looked at again; after the deadline each later table still gets one comparison.
    QDeadlineTimer deadline(timeoutMs);
    for (const QString& table : tables) {
        for (;;) {
            const QString first = tableRows(a, table);
            const QString second = tableRows(b, table);
            if (first == second)
                break;
            if (deadline.hasExpired())
                return table + QStringLiteral(" differs:\n") + first + QStringLiteral("\n----\n") + second;
            for (int i = 0; i < 5; ++i)
                pump();
        }
    }
    return QString();
}

QString MosquittoBroker::log() const
{
    // Read anew at each call, as the broker keeps writing to it; empty before the first start.
    QFile file(m_dir.filePath(QStringLiteral("mosquitto.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// `chars` limits the logs only; the events of each terminal are printed in full.
void printTranscripts(const std::vector<const HostProcess*>& hosts, const MosquittoBroker* broker, int chars)
{
    for (const HostProcess* host : hosts) {
        if (host)
            std::cout << host->transcript(chars).toStdString() << std::endl;
    }
    if (broker)
        std::cout << "broker log:\n" << broker->log().right(chars).toStdString() << std::endl;
}
