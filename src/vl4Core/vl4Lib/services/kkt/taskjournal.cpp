#include "services/kkt/taskjournal.h"

#include "appcore/appenv.h"
#include "devices/kkt/basefactory.h"
#include "devices/kkt/idevice.h"
#include "services/kkt/journalwriter.h"
#include "services/kkt/taskdispatcher.h"
#include "utils/logmessage.h"

#include <QDateTime>

namespace Kkt {

namespace {

constexpr int StartLogBytes = 1024;

} // namespace

TaskJournal::TaskJournal(AppEnv* env, BaseFactory* registers, TaskDispatcher* dispatcher, JournalWriter* writer,
                         QObject* parent)
    : QObject(parent), m_env(env), m_registers(registers), m_dispatcher(dispatcher), m_writer(writer)
{
}

void TaskJournal::onDeviceStartExecute(QString deviceUuid, QString taskUuid, QString taskName, QJsonDocument task)
{
    const IDevice* device = m_registers ? m_registers->deviceByUuid(deviceUuid) : nullptr;
    if (!device) {
        VL_LOG_WARNING("[KKT] op=onDeviceStartExecute status=error reason=device-not-found device=", deviceUuid);
        return;
    }
    const TaskDispatcher::Executing executing = m_dispatcher ? m_dispatcher->executing(deviceUuid)
                                                             : TaskDispatcher::Executing();
    if (!executing.entryUuid.isEmpty() && !executing.journaled)
        return;

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QByteArray body = task.toJson(QJsonDocument::Compact);
    KktTask record;
    record.uuid = taskUuid;
    record.kkt_uuid = deviceUuid;
    record.kkt_name = device->name();
    record.name = taskName;
    record.body = QString::fromUtf8(body);
    record.created_by = m_env ? m_env->currentUser.value().id : 0;
    record.created_at = now;
    record.updated_at = now;
    for (const char* field : {"kkt_uuid", "kkt_name", "name", "body", "created_by"})
        record.markChanged(field);
    VL_LOG_DEBUG("[KKT] op=start device=", deviceUuid, " task=", taskName, " body=",
                 vl::Verbatim{QString::fromUtf8(body.left(StartLogBytes))});
    m_running.insert(taskUuid, record);

    if (m_dispatcher && !executing.entryUuid.isEmpty())
        m_dispatcher->linkJournal(deviceUuid, taskUuid);
    // The start row is left out when the end has come before the writer got
    // to it: the end writes the whole row anyway, in a transaction no earlier.
    auto superseded = std::make_shared<std::atomic<bool>>(false);
    m_unwrittenStarts.insert(taskUuid, superseded);
    m_writer
        ->submit([record, superseded](JournalWriter::Batch& batch) {
            if (!superseded->load())
                batch.insert(record);
        })
        .onFailed([](const AppException& error) {
            VL_LOG_WARNING("[KKT] op=onDeviceStartExecute status=error msg=", error.message(), " desc=",
                           error.description());
        });
}

void TaskJournal::onDeviceEndExecute(QString deviceUuid, QString taskUuid, QJsonDocument answer, int errorCode,
                                     QString error)
{
    Q_UNUSED(deviceUuid)
    const auto running = m_running.constFind(taskUuid);
    if (running == m_running.constEnd())
        return;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    KktTask record = *running;
    const QByteArray answerText = answer.toJson(QJsonDocument::Compact);
    record.uuid = taskUuid;
    record.answer = QString::fromUtf8(answerText);
    record.error_code = errorCode;
    record.error_message = error;
    record.is_completed = errorCode == 0;
    record.updated_at = now;
    record.completed_at = now;
    for (const char* field : {"answer", "error_code", "error_message", "is_completed", "completed_at"})
        record.markChanged(field);
    if (errorCode != 0)
        VL_LOG_WARNING("[KKT] op=error task-uuid=", taskUuid, " code=", errorCode, " error=", error, " answer=",
                       vl::Verbatim{record.answer});
    else
        VL_LOG_DEBUG("[KKT] op=ok task-uuid=", taskUuid, " answer=", vl::Verbatim{record.answer});
    m_running.erase(running);
    if (const auto start = m_unwrittenStarts.constFind(taskUuid); start != m_unwrittenStarts.constEnd()) {
        (*start)->store(true);
        m_unwrittenStarts.erase(start);
    }

    m_writer->submit([record](JournalWriter::Batch& batch) { batch.insertWithOutbox(record); })
        .onFailed([](const AppException& failure) {
            VL_LOG_WARNING("[KKT] op=onDeviceEndExecute status=error msg=", failure.message(), " desc=",
                           failure.description());
        });
}

} // namespace Kkt
