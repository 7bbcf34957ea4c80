#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>

// The cloud stand-in (tools/cloud-standin/standin.py) run as a child process on
// 127.0.0.1 with a free port, plus its control API. Found through
// $VL_CLOUD_STANDIN, else beside the sources.
class CloudStandin
{
public:
    explicit CloudStandin(const QStringList& extraArguments = {});
    ~CloudStandin();
    CloudStandin(const CloudStandin&) = delete;
    CloudStandin& operator=(const CloudStandin&) = delete;

    static QString scriptPath();
    // Empty when it runs; otherwise why it could not be started.
    QString startError() const { return m_error; }
    quint16 port() const { return m_port; }

    // One control call ("/__standin" + path); the answer's JSON (an object, or
    // an array under "items"), or an empty object on failure.
    QJsonDocument control(const QByteArray& method, const QString& path, const QJsonDocument& body = {});
    QJsonObject controlObject(const QByteArray& method, const QString& path, const QJsonDocument& body = {})
    {
        return control(method, path, body).object();
    }
    // The endpoints of the recorded API requests, in order ("token", "refresh", "sync-db", ...).
    QStringList recordedEndpoints();

private:
    QProcess m_process;
    QNetworkAccessManager m_control;
    quint16 m_port = 0;
    QString m_error;
};
