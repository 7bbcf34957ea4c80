#pragma once

#include <QMetaType>
#include <QString>

// One stored log line as the log store hands it to the upload.
struct LogRow
{
    int id = 0;
    qint64 timestamp = 0; // Unix seconds (UTC)
    int level = 0;        // 0 debug .. 4 fatal
    QString message;
    QString file;
    QString function;
    int line = 0;
};

Q_DECLARE_METATYPE(LogRow)
