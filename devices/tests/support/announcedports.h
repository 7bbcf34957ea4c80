#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>

// Reads the lines "LISTENING <port>" and "CONTROL <port>" that a counterpart
// under tools/ prints once it listens, until the line it prints last
// (`last`) has come or it stops printing (10 s without a line). A port that
// was not announced stays 0.
inline void readAnnouncedPorts(QProcess& process, quint16& listening, quint16& control, const QByteArray& last)
{
    bool done = false;
    while (!done && process.waitForReadyRead(10000)) {
        while (process.canReadLine()) {
            const QList<QByteArray> words = process.readLine().trimmed().split(' ');
            if (words.size() != 2)
                continue;
            if (words[0] == "CONTROL")
                control = words[1].toUShort();
            else if (words[0] == "LISTENING")
                listening = words[1].toUShort();
            done = done || words[0] == last;
        }
    }
}
