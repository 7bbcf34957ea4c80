#pragma once

#include "appcore/iservice.h"
#include "services/logs/logwriter.h"

#include <QString>
#include <QtGlobal>

#include <atomic>

class AppEnv;

// The lowest level (0 debug .. 4 fatal) that reaches the log store; process
// state, 0 at start (every level is stored until the upload service first
// sets it), 100 while uploading is switched off (nothing is stored).
extern std::atomic<int> logStoreThreshold;

// Base of the log service: the capture of every log line of the process.
//
// While an ILogService lives, every Qt message (qDebug .. qFatal, the
// program's and the framework's) and every logMessage() call is written to
// the system log (SystemLog) and, at or above logStoreThreshold, handed to
// the service's log store (LogWriter). Secrets in the text are masked before
// it reaches either. Constructing the service installs the capture for the
// whole process (there is one such service); destroying it removes it.
class ILogService : public IService
{
    Q_OBJECT
public:
    explicit ILogService(AppEnv* env, QObject* parent = nullptr);
    ~ILogService() override;

    // The live service whose store takes the captured lines, or null.
    static ILogService* instance();
    // Names the service whose store takes the lines (null: none).
    static void setInstance(ILogService* service);

    // Qt's message handler while the capture is installed.
    static void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    // logMessage's hook while the capture is installed.
    static void logHook(const QString& message, const char* file, const char* function, int line, int level);
    // One system-log record with secrets masked.
    static void writeSystemLog(int level, const QString& text);

    LogWriter& writer() { return m_writer; }

protected:
    AppEnv* env;
    LogWriter m_writer;
};
