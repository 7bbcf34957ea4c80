#pragma once

#include "announcedports.h"
#include "controllines.h"
#include "counterpartdocuments.h"

#include <QProcess>
#include <QStringList>

// The register emulator of the second driver library (tools/oxdrvjson-emulator)
// on 127.0.0.1, started for one test and stopped with it; its control
// interface answers lines, then "OK" or "ERR <text>".
class OxdrvjsonEmulator
{
public:
    explicit OxdrvjsonEmulator(const QString& program, const QStringList& extra = {})
    {
        m_process.setProgram(program);
        m_process.setArguments(QStringList{QStringLiteral("--transport"), QStringLiteral("tcp"),
                                           QStringLiteral("--port"), QStringLiteral("0")} + extra);
        m_process.start();
        readAnnouncedPorts(m_process, m_port, m_control, "LISTENING");
    }
    ~OxdrvjsonEmulator()
    {
        control(QStringLiteral("quit"));
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }

    quint16 port() const { return m_port; }

    // One control command: its answer lines; a refusal ends with its "ERR ..." line.
    QStringList control(const QString& command) { return controlLines(m_control, command); }

    // The register's fiscal documents since start; *ok false when it did not list them.
    QList<CounterpartDocument> documents(bool* ok = nullptr) { return counterpartDocuments(control(QStringLiteral("documents")), ok); }

    // The values of the state lines "key=value" whose key is `key`.
    QStringList state(const QString& key)
    {
        QStringList out;
        for (const QString& line : control(QStringLiteral("state")))
            if (line.startsWith(key + QLatin1Char('=')))
                out << line.mid(key.size() + 1);
        return out;
    }

private:
    QProcess m_process;
    quint16 m_control = 0;
    quint16 m_port = 0;
};
