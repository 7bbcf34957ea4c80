/*
 * Starts a Python HTTP server as a child process, learns its port from a file it writes, and
 * steers it through HTTP control calls and two signals. The constructor must have obtained a port
 * before the rest is of use, and a failed start is kept as text instead of thrown. Control calls
 * look synchronous, but run the caller's event loop while they wait, so other queued work may
 * execute inside them.
 */
#include "cloudstandin.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <functional>

namespace {

// Polls the condition between rounds of event handling, because process state and network replies
// advance only while events are processed.
bool waitUntil(const std::function<bool()>& condition, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, since the last round of events may have fulfilled it just as the time ran
    // out.
    return condition();
}

} // namespace

QString CloudStandin::scriptPath()
{
    // A variable set to an empty text counts as unset; whether the file exists is checked by the
    // constructor.
    const QString configured = qEnvironmentVariable("VL_CLOUD_STANDIN");
    if (!configured.isEmpty())
        return configured;
    return QStringLiteral(VL_CLOUD_STANDIN_SCRIPT);
}

CloudStandin::CloudStandin(const QStringList& extraArguments)
{
    // Loopback requests must not go through a proxy configured for the application.
    m_control.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    const QString script = scriptPath();
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty() || !QFileInfo::exists(script)) {
        m_error = QStringLiteral("python3 or %1 not found").arg(script);
        return;
    }
    const QString portFile = m_dir.filePath(QStringLiteral("port"));
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(python, QStringList{script, QStringLiteral("--port"), QStringLiteral("0"),
                                        QStringLiteral("--port-file"), portFile}
                                + extraArguments);
    // A child that exits early ends the wait too, so ready alone does not mean success: opening
    // the port file decides.
    const bool ready = waitUntil(
        [&] { return QFileInfo::exists(portFile) || m_process.state() == QProcess::NotRunning; }, 20000);
    QFile file(portFile);
    if (!ready || !file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("the stand-in did not start");
        return;
    }
    // Empty or non-numeric text converts to 0, which is reported as a failed start.
    m_port = quint16(file.readAll().trimmed().toUInt());
    if (m_port == 0)
        m_error = QStringLiteral("the stand-in wrote no port");
}

CloudStandin::~CloudStandin()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks politely first and kills after 3 s; the directory with the port file is declared before
    // the process, so it outlives it.
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

QJsonDocument CloudStandin::control(const QByteArray& method, const QString& path, const QJsonDocument& body)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/__standin%2").arg(m_port).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray payload = body.isNull() ? QByteArray() : body.toJson(QJsonDocument::Compact);
    QNetworkReply* reply = m_control.sendCustomRequest(request, method, payload);
    // After 10 s without an end, whatever has arrived is parsed, and incomplete JSON yields a null
    // document.
    waitUntil([reply] { return reply->isFinished(); }, 10000);
    const QJsonDocument answer = QJsonDocument::fromJson(reply->readAll());
    reply->deleteLater();
    return answer;
}

QJsonArray CloudStandin::requests(const QString& endpoint)
{
    // For "token" the path becomes "/requests?endpoint=token"; the name is inserted without
    // escaping.
    QString path = QStringLiteral("/requests");
    if (!endpoint.isEmpty())
        path += QStringLiteral("?endpoint=") + endpoint;
    return controlObject("GET", path).value(QStringLiteral("requests")).toArray();
}

QStringList CloudStandin::recordedEndpoints()
{
    QStringList endpoints;
    for (const QJsonValue& record : requests())
        endpoints << record.toObject().value(QStringLiteral("endpoint")).toString();
    return endpoints;
}

void CloudStandin::addFault(const QJsonObject& fault)
{
    controlObject("POST", QStringLiteral("/faults"), fault);
}

// Sending a signal returns before the child has acted on it, hence the probing afterwards.
bool CloudStandin::refuse()
{
    ::kill(pid_t(pid()), SIGUSR1);
    return waitUntilListening(false);
}

bool CloudStandin::resume()
{
    ::kill(pid_t(pid()), SIGUSR2);
    return waitUntilListening(true);
}

bool CloudStandin::waitUntilListening(bool listening) const
{
    // Only a refused connection shows that the port is closed: an attempt
    // that merely takes long (a loaded machine, a stand-in slow to accept)
    // may still reach the listener, which then takes the next request too.
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        // Blocks this thread for up to 1 s without needing its event loop.
        const bool connected = probe.waitForConnected(1000);
        if (connected == listening
            && (connected || probe.error() == QAbstractSocket::ConnectionRefusedError))
            return true;
        QThread::msleep(10); // not there yet: ask again shortly, without a stream of connections
    }
    return false;
}
