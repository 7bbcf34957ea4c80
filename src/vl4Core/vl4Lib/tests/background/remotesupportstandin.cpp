/*
 * Runs a Python server script as a child process and talks to it over a TCP line connection. The
 * constructor starts the script, reads its ports from its standard output and then connects; it
 * stops at the first step that fails and leaves the reason in m_error. command() relies on that
 * connection, and status() is built on command(). Bytes that arrive after the end of one reply
 * stay in m_pending for the next command.
 */
#include "remotesupportstandin.h"

#include "backgroundtest.h"

#include <QJsonDocument>

RemoteSupportStandin::RemoteSupportStandin(const QString& token)
{
    m_process.setProgram(QStringLiteral("python3"));
    m_process.setArguments({QStringLiteral(VL_REMOTE_SUPPORT_STANDIN_SCRIPT), QStringLiteral("--token"), token});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("python3 does not start: ") + m_process.errorString();
        return;
    }
    QByteArray out;
    const bool announced = bgtest::waitUntil(
        [&] {
            out += m_process.readAllStandardOutput();
            for (const QByteArray& line : out.split('\n')) {
                const QList<QByteArray> words = line.trimmed().split(' ');
                if (words.size() != 2)
                    continue;
                if (words[0] == "CONTROL")
                    m_controlPort = quint16(words[1].toUInt());
                else if (words[0] == "UDP")
                    m_udpPort = quint16(words[1].toUInt());
                else if (words[0] == "LISTENING")
                    m_port = quint16(words[1].toUInt());
            }
            // LISTENING ends the wait, so the CONTROL and UDP lines must have come by then. A
            // script that exits early also ends it, instead of using up the 20 seconds.
            return m_port != 0 || m_process.state() == QProcess::NotRunning;
        },
        20000);
    if (!announced || m_port == 0 || m_controlPort == 0 || m_udpPort == 0) {
        m_error = QStringLiteral("the stand-in did not announce its ports: ") + QString::fromUtf8(out);
        return;
    }
    m_control.connectToHost(QStringLiteral("127.0.0.1"), m_controlPort);
    if (!bgtest::waitUntil([&] { return m_control.state() == QAbstractSocket::ConnectedState; }, 10000))
        m_error = QStringLiteral("no control connection");
}

RemoteSupportStandin::~RemoteSupportStandin()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // A script that has not ended within five seconds of the request is killed, and the second
        // wait collects it before m_process is destroyed.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

bool RemoteSupportStandin::command(const QString& line, QStringList* reply, int timeoutMs)
{
    m_control.write(line.toUtf8() + '\n');
    QStringList lines;
    bool ok = false;
    bool done = false;
    bgtest::waitUntil(
        [&] {
            m_pending += m_control.readAll();
            qsizetype end;
            // Takes whole lines only; a tail without a newline waits for the next read.
            while (!done && (end = m_pending.indexOf('\n')) >= 0) {
                const QString text = QString::fromUtf8(m_pending.left(end));
                m_pending.remove(0, end + 1);
                if (text == QLatin1String("OK")) {
                    ok = true;
                    done = true;
                } else if (text.startsWith(QLatin1String("ERR"))) {
                    // The ERR line goes into the reply as its explanation, while OK is left out.
                    lines << text;
                    done = true;
                } else {
                    lines << text;
                }
            }
            return done;
        },
        timeoutMs);
    if (reply)
        *reply = lines;
    return ok;
}

QJsonObject RemoteSupportStandin::status()
{
    QStringList reply;
    // An ERR, a timeout and an OK without lines all give an empty object.
    if (!command(QStringLiteral("status"), &reply) || reply.isEmpty())
        return {};
    return QJsonDocument::fromJson(reply.first().toUtf8()).object();
}
