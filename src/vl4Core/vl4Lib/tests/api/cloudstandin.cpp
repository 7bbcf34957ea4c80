/*
 * Launches a Python script as a child process, reads from its standard output which port it took,
 * and then drives it over HTTP. The constructor leaves either a port or an error text, so
 * startError() has to be checked before the first control() call. control() turns the event loop
 * while it waits, because the reply arrives on the same thread.
 */
#include "cloudstandin.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QStandardPaths>

QString CloudStandin::scriptPath()
{
    const QString configured = qEnvironmentVariable("VL_CLOUD_STANDIN");
    if (!configured.isEmpty())
        return configured;
    // tests/api -> the repository root, five folders up.
    QDir dir = QFileInfo(QStringLiteral(__FILE__)).absoluteDir();
    return QDir::cleanPath(dir.filePath(QStringLiteral("../../../../../tools/cloud-standin/standin.py")));
}

CloudStandin::CloudStandin(const QStringList& extraArguments)
{
    // An explicit NoProxy keeps the control calls direct even when an application-wide proxy is
    // set.
    m_control.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    const QString script = scriptPath();
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty() || !QFileInfo::exists(script)) {
        m_error = QStringLiteral("python3 or %1 not found").arg(script);
        return;
    }
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(python, QStringList{script, QStringLiteral("--port"), QStringLiteral("0")} + extraArguments);
    QDeadlineTimer deadline(15000);
    QByteArray out;
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(50);
        out += m_process.readAllStandardOutput();
        // Output can arrive in pieces, so the number is read once its newline is there too;
        // otherwise "5123" of "51234" could pass as the port. 19 is the length of the marker.
        const qsizetype at = out.indexOf("CLOUD_STANDIN_PORT=");
        const qsizetype end = out.indexOf('\n', at);
        if (at >= 0 && end > at) {
            m_port = quint16(out.mid(at + 19, end - at - 19).trimmed().toUInt());
            return;
        }
    }
    m_error = QStringLiteral("the stand-in did not start: ") + QString::fromUtf8(m_process.readAllStandardError());
}

CloudStandin::~CloudStandin()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // A child that has not ended three seconds after the polite request is killed.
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
    QDeadlineTimer deadline(10000);
    while (!reply->isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // After ten seconds the body is parsed as it stands; an empty or cut-off one gives a null
    // document, whose object() is empty.
    const QJsonDocument answer = QJsonDocument::fromJson(reply->readAll());
    reply->deleteLater();
    return answer;
}

QStringList CloudStandin::recordedEndpoints()
{
    QStringList endpoints;
    const QJsonArray records = controlObject("GET", QStringLiteral("/requests")).value("requests").toArray();
    for (const QJsonValue& record : records)
        endpoints << record.toObject().value("endpoint").toString();
    return endpoints;
}
