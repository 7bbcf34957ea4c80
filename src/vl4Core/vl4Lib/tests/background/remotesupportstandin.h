#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

// The remote-support server stand-in (tools/remote-support-standin) as a
// child process on 127.0.0.1 with ports the OS chose, and its line control.
// Control commands are answered while the caller's event loop keeps running,
// so the terminal code under test (on this thread) goes on working.
class RemoteSupportStandin
{
public:
    explicit RemoteSupportStandin(const QString& token);
    ~RemoteSupportStandin();
    RemoteSupportStandin(const RemoteSupportStandin&) = delete;
    RemoteSupportStandin& operator=(const RemoteSupportStandin&) = delete;

    // Empty when it runs; otherwise why it could not be started.
    QString startError() const { return m_error; }
    quint16 port() const { return m_port; }
    quint16 udpPort() const { return m_udpPort; }
    QString host() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    // Sends one command; true on "OK". The reply lines go to `reply`.
    bool command(const QString& line, QStringList* reply = nullptr, int timeoutMs = 20000);
    // The "status" record.
    QJsonObject status();

private:
    QProcess m_process;
    QTcpSocket m_control;
    QByteArray m_pending;
    quint16 m_port = 0;
    quint16 m_udpPort = 0;
    quint16 m_controlPort = 0;
    QString m_error;
};
