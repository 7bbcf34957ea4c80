#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QStringList>

// The cloud stand-in (tools/cloud-standin/standin.py) as a child process
// listening on 127.0.0.1 with a free port, and its control API. The script is
// $VL_CLOUD_STANDIN, else the one beside the sources.
class StandinProcess
{
public:
    StandinProcess();
    ~StandinProcess();
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    // Empty when it runs; otherwise why it could not be started.
    QString startError() const { return m_error; }
    quint16 port() const { return m_port; }

    // One control call ("/__standin" + path); the answer's JSON.
    QJsonObject control(const QByteArray& method, const QString& path, const QJsonObject& body = {});
    // The endpoints of the recorded API requests, in order.
    QStringList endpoints();

private:
    QProcess m_process;
    QNetworkAccessManager m_control;
    quint16 m_port = 0;
    QString m_error;
};
