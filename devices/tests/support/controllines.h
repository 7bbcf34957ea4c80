#pragma once

#include <QString>
#include <QStringList>
#include <QTcpSocket>

// One command on the control port of a counterpart under tools/ that answers
// with lines and a closing "OK" (or an "ERR <text>" line): the lines before the
// "OK"; a refusal gives its "ERR" line last.
inline QStringList controlLines(quint16 port, const QString& command)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(10000))
        return {QStringLiteral("ERR no control connection")};
    socket.write(command.toUtf8() + '\n');
    QStringList lines;
    while (socket.canReadLine() || socket.waitForReadyRead(10000)) {
        while (socket.canReadLine()) {
            const QString line = QString::fromUtf8(socket.readLine()).trimmed();
            if (line == QLatin1String("OK"))
                return lines;
            lines << line;
            if (line.startsWith(QLatin1String("ERR")))
                return lines;
        }
    }
    return lines;
}
