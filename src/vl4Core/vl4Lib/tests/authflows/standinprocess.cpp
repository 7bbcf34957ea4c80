/*
 * Starts a Python script as a child process, learns from its standard output which port it listens
 * on, and then drives it with JSON calls over HTTP. The constructor blocks until the port is known
 * or an error text is set, so startError() is to be checked before the first control call. The
 * destructor ends the child again.
 */
#include "standinprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QStandardPaths>

namespace {

QString scriptPath()
{
    const QString configured = qEnvironmentVariable("VL_CLOUD_STANDIN");
    if (!configured.isEmpty())
        return configured;
    // Five levels up from src/vl4Core/vl4Lib/tests/authflows lies the folder that holds src, and
    // tools is looked for there. Moving this source to another depth breaks the path.
    const QDir here = QFileInfo(QStringLiteral(__FILE__)).absoluteDir();
    return QDir::cleanPath(here.filePath(QStringLiteral("../../../../../tools/cloud-standin/standin.py")));
}

} // namespace

StandinProcess::StandinProcess()
{
    // The calls go to the loopback address, so they must bypass a proxy set for the whole
    // application.
    m_control.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    const QString script = scriptPath();
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty() || !QFileInfo::exists(script)) {
        m_error = QStringLiteral("python3 or %1 not found").arg(script);
        return;
    }
    m_process.start(python, {script, QStringLiteral("--port"), QStringLiteral("0")});
    QDeadlineTimer deadline(20000);
    QByteArray out;
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(50);
        // The output is collected because the port line can arrive in pieces. It is parsed once
        // its newline is there; otherwise "CLOUD_STANDIN_PORT=54" could be taken for a port that
        // goes on with "321".
        out += m_process.readAllStandardOutput();
        const qsizetype at = out.indexOf("CLOUD_STANDIN_PORT=");
        const qsizetype end = at < 0 ? -1 : out.indexOf('\n', at);
        if (end > at) {
            // 19 is the length of the marker: with the marker at 0 and the newline at 24, the five
            // digits from 19 to 23 are the port.
            m_port = quint16(out.mid(at + 19, end - at - 19).trimmed().toUInt());
            return;
        }
    }
    m_error = QStringLiteral("the stand-in did not start: ") + QString::fromUtf8(m_process.readAllStandardError());
}

StandinProcess::~StandinProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

QJsonObject StandinProcess::control(const QByteArray& method, const QString& path, const QJsonObject& body)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/__standin%2").arg(m_port).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray payload = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkReply* reply = m_control.sendCustomRequest(request, method, payload);
    QDeadlineTimer deadline(10000);
    // The reply belongs to this thread, so it can finish only while events are processed. After
    // ten seconds the loop gives up, and an answer that is no JSON object comes back as an empty
    // one.
    while (!reply->isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return answer;
}

QStringList StandinProcess::endpoints()
{
    QStringList names;
    for (const QJsonValue& record : control("GET", QStringLiteral("/requests")).value("requests").toArray())
        names << record.toObject().value("endpoint").toString();
    return names;
}
