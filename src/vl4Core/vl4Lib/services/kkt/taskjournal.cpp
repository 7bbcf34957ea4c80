#include "services/kkt/taskjournal.h"

#include "appcore/appenv.h"
#include "devices/kkt/basefactory.h"
#include "devices/kkt/idevice.h"
#include "services/kkt/journalwriter.h"
#include "services/kkt/taskdispatcher.h"
#include "utils/jsonwriter.h"
#include "utils/logmessage.h"

#include <QDateTime>

namespace Kkt {

namespace {

constexpr int StartLogBytes = 1024;

} // namespace

// One started execution: what the driver's event told (not changed after
// the start), and the start's row, made by the start's preparation before the
// writer or the end's preparation read it (not changed after). The flag is set
// once the end is asked for, so that a start row the writer has not written
// yet is left out (the end row holds it all).
struct TaskJournal::Running
{
    KktTask started;
    QJsonDocument task;
    KktTask row;
    std::atomic<bool> superseded{false};

    // The start's row: what was told, with the task as its body.
    KktTask startRow() const
    {
        KktTask record = started;
        record.body = QString::fromUtf8(JsonWriter::compact(task));
        for (const char* field : {"kkt_uuid", "kkt_name", "name", "body", "created_by"})
            record.markChanged(field);
        return record;
    }
};

TaskJournal::TaskJournal(AppEnv* env, BaseFactory* registers, TaskDispatcher* dispatcher, JournalWriter* writer,
                         QObject* parent)
    : QObject(parent), m_env(env), m_registers(registers), m_dispatcher(dispatcher), m_writer(writer)
{
}

void TaskJournal::endRow(KktTask& record, const QJsonDocument& answer, int errorCode, const QString& error, qint64 now)
{
    record.answer = QString::fromUtf8(JsonWriter::compact(answer));
    record.error_code = errorCode;
    record.error_message = error;
    record.is_completed = errorCode == 0;
    record.updated_at = now;
    record.completed_at = now;
    for (const char* field : {"answer", "error_code", "error_message", "is_completed", "completed_at"})
        record.markChanged(field);
}

QHash<QString, KktTask> TaskJournal::runningTasks() const
{
    QHash<QString, KktTask> rows;
    for (auto running = m_running.constBegin(); running != m_running.constEnd(); ++running)
        rows.insert(running.key(), (*running)->startRow());
    return rows;
}

void TaskJournal::onDeviceStartExecute(QString deviceUuid, QString taskUuid, QString taskName, QJsonDocument task)
{
    // A register another terminal removed a moment ago still ends the task
    // it runs, and its row names it.
    const IDevice* device = m_registers ? m_registers->knownDevice(deviceUuid) : nullptr;
    if (!device) {
        VL_LOG_WARNING("[KKT] op=onDeviceStartExecute status=error reason=device-not-found device=", deviceUuid);
        return;
    }
    const TaskDispatcher::Executing executing = m_dispatcher ? m_dispatcher->executing(deviceUuid)
                                                             : TaskDispatcher::Executing();
    if (!executing.entryUuid.isEmpty() && !executing.journaled)
        return;

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    auto running = std::make_shared<Running>();
    running->task = task;
    KktTask& record = running->started;
    record.uuid = taskUuid;
    record.kkt_uuid = deviceUuid;
    record.kkt_name = device->name();
    record.name = taskName;
    record.created_by = m_env ? m_env->currentUser.value().id : 0;
    record.created_at = now;
    record.updated_at = now;
    m_running.insert(taskUuid, running);

    if (m_dispatcher && !executing.entryUuid.isEmpty())
        m_dispatcher->linkJournal(deviceUuid, taskUuid);
    m_writer->post(
        [running](JournalWriter::Batch& batch) {
            if (!running->superseded.load())
                batch.insert(running->row);
        },
        [running, deviceUuid, taskName] {
            running->row = running->startRow();
            VL_LOG_DEBUG("[KKT] op=start device=", deviceUuid, " task=", taskName, " body=",
                         vl::Verbatim{running->row.body.left(StartLogBytes)});
        },
        JournalWriter::onAppFailure([](const AppException& error) {
            VL_LOG_WARNING("[KKT] op=onDeviceStartExecute status=error msg=", error.message(), " desc=",
                           error.description());
        }));
}

void TaskJournal::onDeviceEndExecute(QString deviceUuid, QString taskUuid, QJsonDocument answer, int errorCode,
                                     QString error)
{
    Q_UNUSED(deviceUuid)
    const auto found = m_running.constFind(taskUuid);
    if (found == m_running.constEnd())
        return;
    const RunningPtr running = *found;
    m_running.erase(found);
    running->superseded.store(true);
    const qint64 now = QDateTime::currentSecsSinceEpoch();

    // The row and its outbox row, made by the preparation.
    struct End
    {
        KktTask record;
        SyncModel::Prepared outbox;
    };
    auto end = std::make_shared<End>();
    const SyncModel* outbox = m_writer->outbox();
    m_writer->post([end](JournalWriter::Batch& batch) { batch.insertWithOutbox(end->record, end->outbox); },
                 [end, outbox, running, taskUuid, answer, errorCode, error, now] {
                     KktTask record = running->row;
                     record.uuid = taskUuid;
                     endRow(record, answer, errorCode, error, now);
                     if (errorCode != 0)
                         VL_LOG_WARNING("[KKT] op=error task-uuid=", taskUuid, " code=", errorCode, " error=", error,
                                        " answer=", vl::Verbatim{record.answer});
                     else
                         VL_LOG_DEBUG("[KKT] op=ok task-uuid=", taskUuid, " answer=", vl::Verbatim{record.answer});
                     if (outbox)
                         end->outbox = outbox->prepare(QList<KktTask>{record});
                     end->record = std::move(record);
                 },
                 JournalWriter::onAppFailure([](const AppException& failure) {
                     VL_LOG_WARNING("[KKT] op=onDeviceEndExecute status=error msg=", failure.message(), " desc=",
                                    failure.description());
                 }));
}

} // namespace Kkt
