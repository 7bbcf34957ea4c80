#pragma once

#include "counterpartdocuments.h"
#include "eventloop.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>

// A counterpart written in Python under tools/ (a register stand-in or
// emulator), started for one test on 127.0.0.1. It announces itself on its
// standard output with lines "WORD value" ("LISTENING <port>", "CONTROL
// <port>", "PTY <path>"); the line control interface on the CONTROL port
// answers each command with its lines and a closing "OK" (or an "ERR" line).
class ScriptEmulator
{
public:
    // Only a net against a hang: a loaded machine may take long to start Python.
    static constexpr int SafetyMs = 60000;

    // Waits until every one of the words has been announced (or the process
    // has ended).
    ScriptEmulator(const QString& script, const QStringList& arguments, const QStringList& words)
    {
        m_process.setProgram(QStringLiteral("python3"));
        m_process.setArguments(QStringList{script} + arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        QByteArray seen;
        waitUntil([&] {
            seen += m_process.readAllStandardOutput();
            for (const QByteArray& line : seen.split('\n')) {
                const QList<QByteArray> parts = line.trimmed().split(' ');
                if (parts.size() == 2)
                    m_announced.insert(QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1]));
            }
            for (const QString& word : words) {
                if (!m_announced.contains(word))
                    return m_process.state() == QProcess::NotRunning;
            }
            return true;
        }, SafetyMs);
    }
    ~ScriptEmulator()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    ScriptEmulator(const ScriptEmulator&) = delete;
    ScriptEmulator& operator=(const ScriptEmulator&) = delete;

    QString announced(const QString& word) const { return m_announced.value(word); }
    quint16 port() const { return quint16(announced(QStringLiteral("LISTENING")).toUInt()); }
    bool isRunning() const { return port() > 0 && controlPort() > 0; }

    // One control command: its answer lines before the closing "OK" (a
    // failed command gives its "ERR" line last).
    QStringList control(const QString& command)
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), controlPort());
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
        }, SafetyMs);
        QStringList lines = QString::fromUtf8(answer).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!lines.isEmpty() && lines.last() == QLatin1String("OK"))
            lines.removeLast();
        return lines;
    }
    // A register counterpart's fiscal documents ("documents"); *ok false when
    // it did not list them.
    QList<CounterpartDocument> documents(bool* ok = nullptr)
    {
        return counterpartDocuments(control(QStringLiteral("documents")), ok);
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
    quint16 controlPort() const { return quint16(announced(QStringLiteral("CONTROL")).toUInt()); }

    QProcess m_process;
    QHash<QString, QString> m_announced;
};
