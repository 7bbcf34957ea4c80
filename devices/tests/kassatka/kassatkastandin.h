#pragma once

#include "eventloop.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>

// The Kassatka register stand-in (tools/kassatka-standin) on 127.0.0.1,
// started for one test, over HTTP or, with a certificate folder, HTTPS.
class KassatkaStandIn
{
public:
    explicit KassatkaStandIn(const QStringList& extraArgs = {})
    {
        m_process.setProgram(QStringLiteral("python3"));
        m_process.setArguments(QStringList{QStringLiteral(VL_KASSATKA_STANDIN_SCRIPT)} + extraArgs);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        QByteArray seen;
        waitUntil([&] {
            seen += m_process.readAllStandardOutput();
            for (const QByteArray& line : seen.split('\n')) {
                const QList<QByteArray> words = line.trimmed().split(' ');
                if (words.size() == 2 && words[0] == "LISTENING")
                    m_port = quint16(words[1].toUInt());
                if (words.size() == 2 && words[0] == "CONTROL")
                    m_controlPort = quint16(words[1].toUInt());
            }
            return (m_port > 0 && m_controlPort > 0) || m_process.state() == QProcess::NotRunning;
        }, 60000); // a safety net: a loaded machine starts Python slowly
    }
    ~KassatkaStandIn()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    KassatkaStandIn(const KassatkaStandIn&) = delete;
    KassatkaStandIn& operator=(const KassatkaStandIn&) = delete;

    bool isRunning() const { return m_port > 0 && m_controlPort > 0; }
    quint16 port() const { return m_port; }

    // One control command: its answer lines before the closing "OK" (a
    // failed command gives its "ERR" line last).
    QStringList control(const QString& command)
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_controlPort);
        QByteArray answer;
        bool sent = false;
        auto done = [&] {
            return answer.startsWith("OK\n") || answer.startsWith("ERR") || answer.contains("\nOK\n")
                   || answer.contains("\nERR");
        };
        waitUntil([&] {
            if (!sent && socket.state() == QAbstractSocket::ConnectedState) {
                socket.write(command.toUtf8() + '\n');
                sent = true;
            }
            answer += socket.readAll();
            return (done() && answer.endsWith('\n')) || socket.state() == QAbstractSocket::UnconnectedState;
        });
        QStringList lines = QString::fromUtf8(answer).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!lines.isEmpty() && lines.last() == QLatin1String("OK"))
            lines.removeLast();
        return lines;
    }
    // The answer lines read as JSON objects.
    QList<QJsonObject> records(const QString& command)
    {
        QList<QJsonObject> objects;
        for (const QString& line : control(command))
            objects.append(QJsonDocument::fromJson(line.toUtf8()).object());
        return objects;
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_controlPort = 0;
};
