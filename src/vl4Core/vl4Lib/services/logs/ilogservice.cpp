/*
 * Sends each captured line first to the system log, masked, and then to the live service's
 * LogWriter when its level reaches the threshold and the thread is not running a store job. Qt
 * messages come in through messageHandler() and logMessage() calls through logHook(). Both are
 * static and find the service through one process-wide atomic pointer, which may be null.
 */
#include "services/logs/ilogservice.h"

#include "appcore/flowargsmask.h"
#include "services/logs/systemlog.h"
#include "utils/logmessage.h"

std::atomic<int> logStoreThreshold{0};

namespace {

std::atomic<ILogService*> liveService{nullptr};

// Maps by name because Qt's own numbers do not follow severity: QtInfoMsg comes after QtFatalMsg
// in its enum.
int levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return 0;
    case QtInfoMsg: return 1;
    case QtWarningMsg: return 2;
    case QtCriticalMsg: return 3;
    case QtFatalMsg: return 4;
    }
    return 0;
}

// The store that takes a line of this level, or null. Lines logged by the
// store's own jobs are never stored again.
LogWriter* storeFor(int level)
{
    if (level < logStoreThreshold.load(std::memory_order_relaxed))
        return nullptr;
    ILogService* service = liveService.load();
    if (!service || LogWriter::isStoreWork())
        return nullptr;
    return &service->writer();
}

// Whether the system log or the store takes a line of the level (lines the
// store's own jobs log are built all the same: the check does not tell them).
bool written(int level)
{
    return SystemLog::takes(level) || (level >= logStoreThreshold.load(std::memory_order_relaxed) && liveService.load());
}

} // namespace

ILogService::ILogService(AppEnv* env, QObject* parent) : IService(parent), env(env)
{
    // The pointer is set before the handlers, and m_writer is built before this body runs, so the
    // first captured line can already be queued.
    liveService.store(this);
    qInstallMessageHandler(&ILogService::messageHandler);
    logLevelCheck.store(&written);
    logMessageHook.store(&ILogService::logHook);
}

ILogService::~ILogService()
{
    ILogService* self = this;
    // Clears the pointer only while it still names this service; one set since through
    // setInstance() stays.
    liveService.compare_exchange_strong(self, nullptr);
    qInstallMessageHandler(nullptr);
    LogMessageHook ours = &ILogService::logHook;
    // The level check goes only together with our hook: if another hook has replaced it, both are
    // left alone.
    if (logMessageHook.compare_exchange_strong(ours, nullptr)) {
        LogLevelCheck check = &written;
        logLevelCheck.compare_exchange_strong(check, nullptr);
    }
}

ILogService* ILogService::instance()
{
    return liveService.load();
}

void ILogService::setInstance(ILogService* service)
{
    liveService.store(service);
}

void ILogService::writeSystemLog(int level, const QString& text)
{
    SystemLog::write(level, FlowArgsMask::maskedText(text));
}

void ILogService::messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const int level = levelOf(type);
    writeSystemLog(level, message);
    if (LogWriter* store = storeFor(level)) {
        store->write(message, QString::fromUtf8(context.file ? context.file : ""),
                     QString::fromUtf8(context.function ? context.function : ""), context.line, level);
    }
}

void ILogService::logHook(const QString& message, const char* file, const char* function, int line, int level)
{
    const QString fileText = QString::fromUtf8(file ? file : "");
    const QString functionText = QString::fromUtf8(function ? function : "");
    // This form of arg() fills all four places in one pass, so a "%1" inside the message stays as
    // it is.
    writeSystemLog(level, QStringLiteral("%1 %2 %3 %4").arg(fileText, QString::number(line), functionText, message));
    if (LogWriter* store = storeFor(level))
        store->write(message, fileText, functionText, line, level);
}
