#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The cloud stand-in (tools/cloud-standin/standin.py) run as a child process on
// 127.0.0.1 with a free port, plus its control API under "/__standin". The
// script is $VL_CLOUD_STANDIN, else the one in the source tree.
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
    qint64 pid() const { return m_process.processId(); }
    // The host part for VLAPI::setDomain (the domain to sign in with is "127").
    QString host() const { return QStringLiteral("0.0.1:%1").arg(m_port); }

    // One control call ("/__standin" + path); the answer's JSON, or an empty
    // document on failure.
    QJsonDocument control(const QByteArray& method, const QString& path, const QJsonDocument& body = {});
    QJsonObject controlObject(const QByteArray& method, const QString& path, const QJsonObject& body)
    {
        return control(method, path, QJsonDocument(body)).object();
    }
    QJsonObject controlObject(const QByteArray& method, const QString& path)
    {
        return control(method, path).object();
    }

    // The recorded API requests (optionally of one endpoint).
    QJsonArray requests(const QString& endpoint = QString());
    // The endpoints of the recorded API requests, in order ("token", "sync-db", ...).
    QStringList recordedEndpoints();
    void addFault(const QJsonObject& fault);
    // Stops / resumes listening (SIGUSR1 / SIGUSR2); true once a connection
    // is refused / taken (false after 30 s without).
    bool refuse();
    bool resume();

private:
    bool waitUntilListening(bool listening) const;

    QTemporaryDir m_dir;
    QProcess m_process;
    QNetworkAccessManager m_control;
    quint16 m_port = 0;
    QString m_error;
};
