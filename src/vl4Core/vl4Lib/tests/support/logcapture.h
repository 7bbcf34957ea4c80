#pragma once

#include <QString>
#include <QStringList>

// Captures every logMessage call while it lives (installed as the log hook).
class LogCapture
{
public:
    struct Line {
        QString message;
        QString file;
        QString function;
        int line = 0;
        int level = 0;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<Line> lines() const;
    QStringList messages() const;
    // Messages that contain the given text.
    QStringList matching(const QString& text) const;
    bool contains(const QString& text) const { return !matching(text).isEmpty(); }
    void clear();
};
