#pragma once

#include "announcedports.h"
#include "controllines.h"
#include "counterpartdocuments.h"

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

// The protocol 5.0 register emulator of the first driver library
// (tools/rvk10-emulator) on 127.0.0.1, started for one test and stopped with
// it. Its control interface answers each command with one line, "OK ..." or
// "ERR ...".
class Rvk10Emulator
{
public:
    explicit Rvk10Emulator(const QString& program, const QStringList& extra = {})
    {
        m_process.setProgram(program);
        m_process.setArguments(QStringList{QStringLiteral("--tcp"), QStringLiteral("0")} + extra);
        m_process.start();
        readAnnouncedPorts(m_process, m_port, m_control, "CONTROL");
    }
    ~Rvk10Emulator()
    {
        control(QStringLiteral("shutdown"));
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    Rvk10Emulator(const Rvk10Emulator&) = delete;
    Rvk10Emulator& operator=(const Rvk10Emulator&) = delete;

    quint16 port() const { return m_port; }

    // One control command: its answer line.
    QString control(const QString& command)
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_control);
        if (!socket.waitForConnected(10000))
            return QStringLiteral("ERR no control connection");
        socket.write(command.toUtf8() + '\n');
        while (!socket.canReadLine() && socket.waitForReadyRead(10000)) {
        }
        return QString::fromUtf8(socket.readLine()).trimmed();
    }

    // The lines of the one command that answers with several ("documents"), up
    // to its closing "OK" (a refusal gives its "ERR" line last).
    QStringList lines(const QString& command) { return controlLines(m_control, command); }

    // The register's fiscal documents since start; *ok false when it did not list them.
    QList<CounterpartDocument> documents(bool* ok = nullptr) { return counterpartDocuments(lines(QStringLiteral("documents")), ok); }

    // The JSON after "OK " of a command that answers one.
    QByteArray json(const QString& command)
    {
        const QString answer = control(command);
        return answer.startsWith(QLatin1String("OK ")) ? answer.mid(3).toUtf8() : QByteArray();
    }

    // The library settings of a register reached at this emulator.
    QJsonObject settings() const
    {
        return {{QStringLiteral("Model"), 500}, {QStringLiteral("Port"), 2},
                {QStringLiteral("IPAddress"), QStringLiteral("127.0.0.1")}, {QStringLiteral("IPPort"), int(m_port)}};
    }

private:
    QProcess m_process;
    quint16 m_control = 0;
    quint16 m_port = 0;
};
