#pragma once

#include <QByteArray>
#include <QString>

// The system log of the process, written through syslog(3). One record per
// captured log line; the type follows the line's level: 0 debug, 1 info,
// 2 and 3 error, 4 fault (written as a critical record). A record is
// formatted only when the system log takes records of its type.
//
// The identity of the records is the application's bundle identifier (the
// organisation domain turned around, then the application name), fixed on
// the first record of the process.
class SystemLog
{
public:
    // Receives (syslog priority, UTF-8 text) instead of syslog; for tests.
    using Sink = void (*)(int priority, const QByteArray& text);

    // Writes one record; any level outside 0..4 writes nothing. Thread-safe.
    static void write(int level, const QString& text);
    // Whether a record of the level would be written (a sink takes every one).
    static bool takes(int level);
    // The syslog priority of a level, or -1 for a level that has none.
    static int priorityOf(int level);
    // The identity the records carry.
    static QByteArray identity();

    // Sends the records to the sink instead of syslog (null: syslog again).
    static void setSink(Sink sink);
};
