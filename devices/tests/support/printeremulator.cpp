#include "printeremulator.h"

#include "eventloop.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>

PrinterEmulator::PrinterEmulator(const QString& kind, const QStringList& extraArgs)
{
    m_process.setProgram(QStringLiteral("python3"));
    m_process.setArguments(QStringList{QStringLiteral(VL_PRINTER_EMULATOR_SCRIPT), QStringLiteral("--kind"), kind,
                                       QStringLiteral("--quiet")}
                           + extraArgs);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    QByteArray seen;
    waitUntil(
        [&] {
            seen += m_process.readAllStandardOutput();
            for (const QByteArray& line : seen.split('\n')) {
                const QList<QByteArray> words = line.trimmed().split(' ');
                if (words.size() == 2 && words[0] == "LISTENING")
                    m_port = quint16(words[1].toUInt());
                if (words.size() == 2 && words[0] == "CONTROL")
                    m_controlPort = quint16(words[1].toUInt());
            }
            return isRunning() || m_process.state() == QProcess::NotRunning;
        },
        20000);
}

PrinterEmulator::~PrinterEmulator()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QJsonObject PrinterEmulator::control(const QString& command, int safetyMs)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_controlPort);
    QByteArray answer;
    bool sent = false;
    waitUntil(
        [&] {
            if (!sent && socket.state() == QAbstractSocket::ConnectedState) {
                socket.write(command.toUtf8() + '\n');
                sent = true;
            }
            answer += socket.readAll();
            return answer.contains('\n') || socket.state() == QAbstractSocket::UnconnectedState;
        },
        safetyMs);
    return QJsonDocument::fromJson(answer.left(answer.indexOf('\n'))).object();
}

QByteArray PrinterEmulator::jobBytes(int id)
{
    return QByteArray::fromHex(control(QStringLiteral("job %1").arg(id)).value(QStringLiteral("hex")).toString().toLatin1());
}

QStringList PrinterEmulator::jobLines(int id)
{
    QStringList lines;
    for (const QJsonValue& line : control(QStringLiteral("decode %1 lines").arg(id)).value(QStringLiteral("lines")).toArray())
        lines.append(line.toString());
    return lines;
}

bool PrinterEmulator::waitJobs(int n)
{
    return control(QStringLiteral("wait-jobs %1 20000").arg(n)).value(QStringLiteral("ok")).toBool();
}

int PrinterEmulator::lastJobAfter(int n)
{
    if (!waitJobs(n))
        return 0;
    return control(QStringLiteral("status")).value(QStringLiteral("accepted")).toInt();
}
