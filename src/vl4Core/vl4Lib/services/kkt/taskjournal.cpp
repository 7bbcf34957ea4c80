#include "services/kkt/taskjournal.h"

#include "appcore/appenv.h"
#include "devices/kkt/answercodes.h"
#include "devices/kkt/basefactory.h"
#include "devices/kkt/idevice.h"
#include "services/kkt/journalwriter.h"
#include "services/kkt/kkttexts.h"
#include "services/kkt/taskcontext.h"
#include "services/kkt/taskdispatcher.h"
#include "utils/jsonwriter.h"
#include "utils/logmessage.h"
#include "utils/onobjectthread.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSqlQuery>

#include <utility>

namespace Kkt {

namespace {

constexpr int StartLogBytes = 1024;
// How often the ends the store refused are offered to it again.
constexpr int EndRetryMs = 5000;

// What the writer tells of a refused end and of the end of the rows earlier
// runs left open (TaskJournal::endTold).
enum Told : int {
    Refused,        // the store could not take it: kept (again)
    Written,        // in, with its outbox row
    EndedElsewhere, // another write ended the row meanwhile: that end stays
    QueueOwns,      // the queue row of its task is there: the dispatcher ends the row
    Failed,         // a failure another attempt would not mend
    Room,           // a later end went in: the store takes writes again
    LeftOpenDone,   // the rows earlier runs left open are ended
    LeftOpenRefused,
    LeftOpenFailed,
};

} // namespace

// One started execution: what the driver's event told (not changed after
// the start), and the start's row, made by the start's preparation before the
// writer or the end's preparation read it (not changed after). The flag is set
// once the end is asked for, so that a start row the writer has not written
// yet is left out (the end row holds it all). The task's text is made as the
// start is told (see the class).
struct TaskJournal::Running
{
    KktTask started;
    QByteArray body;
    KktTask row;
    // The queue entry whose task the driver ran (empty: none).
    QString entryUuid;
    std::atomic<bool> superseded{false};

    // The start's row: what was told, with the task as its body.
    KktTask startRow() const
    {
        KktTask record = started;
        record.body = QString::fromUtf8(body);
        for (const char* field : {"kkt_uuid", "kkt_name", "name", "body", "created_by"})
            record.markChanged(field);
        return record;
    }
};

// An end the store refused, kept until it is in: its row (whole: the start's
// fields with the end's), and the queue entry whose task ran (empty: none).
// `writing` while it is offered to the store (GUI thread only).
struct TaskJournal::Unwritten
{
    KktTask record;
    QString entryUuid;
    bool writing = false;
};

// What the writer tells on its thread, taken up on the GUI thread together.
struct TaskJournal::Inbox
{
    static void tell(const std::shared_ptr<Inbox>& inbox, UnwrittenPtr end, int told)
    {
        {
            QMutexLocker lock(&inbox->mutex);
            inbox->told.append({std::move(end), told});
            if (std::exchange(inbox->posted, true))
                return;
        }
        QMetaObject::invokeMethod(
            vl::guiContext(), [inbox] { inbox->handOn(); }, Qt::QueuedConnection);
    }

    void handOn()
    {
        QList<std::pair<UnwrittenPtr, int>> taken;
        {
            QMutexLocker lock(&mutex);
            taken.swap(told);
            posted = false;
        }
        for (const auto& [end, what] : std::as_const(taken)) {
            if (journal)
                journal->endTold(end, what);
        }
    }

    QMutex mutex;
    QList<std::pair<UnwrittenPtr, int>> told;
    bool posted = false;
    // Something waits for the store: an end that goes in tells so (Room).
    std::atomic<bool> waiting{false};
    // Read on the GUI thread only.
    QPointer<TaskJournal> journal;
};

namespace {

// Writes a refused end once more, unless its row has an end by now or the
// queue row of its task is there (the outcome's transaction ends the row):
// one end, and one outbox row, per execution.
int writeUnwrittenEnd(JournalWriter::Batch& batch, const KktTask& record, const QString& entryUuid)
{
    QSqlQuery& row = batch.exec(QStringLiteral("SELECT completed_at FROM kkt_task WHERE uuid = ?"), {record.uuid});
    const bool ended = row.next() && !row.value(0).isNull();
    row.finish();
    if (ended)
        return EndedElsewhere;
    QSqlQuery& queued = batch.exec(
        QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue WHERE journal_uuid = ? OR uuid = ?"), {record.uuid, entryUuid});
    const bool owned = queued.next() && queued.value(0).toInt() > 0;
    queued.finish();
    if (owned)
        return QueueOwns;
    batch.insertWithOutbox(record);
    return Written;
}

// Ends the rows earlier runs left open that nothing else ends (endLeftOpen);
// how many.
int endRowsLeftOpen(JournalWriter::Batch& batch, const QSet<QString>& spared, const QString& text)
{
    // The rows the recovery of queued tasks ends or reads: those of the queue
    // rows (the execution's, and the rows a repetition repeats), and those of
    // failed sales' receipts.
    QSet<QString> named = spared;
    QSqlQuery& queue = batch.exec(QStringLiteral("SELECT journal_uuid, context FROM kkt_task_queue"));
    while (queue.next()) {
        named.insert(queue.value(0).toString());
        const TaskContext context = TaskContext::fromText(queue.value(1).toString().toUtf8());
        named.insert(context.repeatedJournalUuid);
        named.insert(context.runJournalUuid);
    }
    queue.finish();
    QSqlQuery& receipts = batch.exec(QStringLiteral("SELECT journal_uuid FROM kkt_task_receipt"));
    while (receipts.next())
        named.insert(receipts.value(0).toString());
    receipts.finish();
    QList<KktTask> left;
    QSqlQuery& open = batch.exec(QStringLiteral("SELECT * FROM kkt_task WHERE completed_at IS NULL"));
    while (open.next()) {
        KktTask record;
        record.fromQuery(open);
        if (!named.contains(record.uuid))
            left << record;
    }
    open.finish();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (KktTask& record : left) {
        TaskJournal::endRow(record, QJsonDocument(QJsonObject()), AnswerCode::NoAnswer, text, now);
        batch.insertWithOutbox(record);
    }
    return int(left.size());
}

} // namespace

TaskJournal::TaskJournal(AppEnv* env, BaseFactory* registers, TaskDispatcher* dispatcher, JournalWriter* writer,
                         QObject* parent)
    : QObject(parent),
      m_env(env),
      m_registers(registers),
      m_dispatcher(dispatcher),
      m_writer(writer),
      m_inbox(std::make_shared<Inbox>())
{
    m_inbox->journal = this;
    m_endRetry.setInterval(EndRetryMs);
    connect(&m_endRetry, &QTimer::timeout, this, &TaskJournal::writeUnwritten);
}

TaskJournal::~TaskJournal() = default;

void TaskJournal::endRow(KktTask& record, const QJsonDocument& answer, int errorCode, const QString& error, qint64 now)
{
    endRow(record, JsonWriter::compact(answer), errorCode, error, now);
}

void TaskJournal::endRow(KktTask& record, const QByteArray& answerText, int errorCode, const QString& error,
                         qint64 now)
{
    record.answer = QString::fromUtf8(answerText);
    record.error_code = errorCode;
    record.error_message = error;
    record.is_completed = errorCode == 0;
    record.updated_at = now;
    record.completed_at = now;
    // The row's outbox row is its first (a start has none): it carries the
    // start's fields too.
    for (const char* field : {"kkt_uuid", "kkt_name", "name", "body", "created_by", "answer", "error_code",
                              "error_message", "is_completed", "completed_at"})
        record.markChanged(field);
}

void TaskJournal::endLeftOpen()
{
    if (m_leftOpen != LeftOpen::NotAsked)
        return;
    // The side file's answers are taken up (and forgotten) by the recovery
    // of queued tasks: their rows are read now, once.
    m_keptAnswerRows = m_dispatcher ? m_dispatcher->keptJournalRows() : QSet<QString>();
    writeLeftOpen();
}

void TaskJournal::writeLeftOpen()
{
    m_leftOpen = LeftOpen::Writing;
    // Every execution of this run started before this write was posted is
    // named; those started after it have their start rows written after it.
    const QSet<QString> spared = m_keptAnswerRows + m_startedBeforeSweep;
    const QString text = KktTexts::tr(KktTexts::JournalLeftOpen);
    auto ended = std::make_shared<int>(0);
    m_writer->post([spared, text, ended](JournalWriter::Batch& batch) { *ended = endRowsLeftOpen(batch, spared, text); },
                   {},
                   [inbox = m_inbox, ended](std::exception_ptr failure) {
                       if (!failure && *ended > 0)
                           VL_LOG_WARNING("[KKT] op=end-left-open status=ok rows=", *ended);
                       JournalWriter::onAppFailure([](const AppException& error) {
                           VL_LOG_WARNING("[KKT] op=end-left-open status=error msg=", error.message(), " desc=",
                                          error.description());
                       })(failure);
                       Inbox::tell(inbox, nullptr,
                                   !failure                               ? LeftOpenDone
                                   : JournalWriter::storeRefused(failure) ? LeftOpenRefused
                                                                          : LeftOpenFailed);
                   });
}

void TaskJournal::writeUnwritten()
{
    if (m_leftOpen == LeftOpen::Refused)
        writeLeftOpen();
    for (const UnwrittenPtr& end : std::as_const(m_unwritten)) {
        if (std::exchange(end->writing, true))
            continue;
        auto told = std::make_shared<int>(Refused);
        m_writer->post(
            [end, told](JournalWriter::Batch& batch) { *told = writeUnwrittenEnd(batch, end->record, end->entryUuid); },
            {},
            [inbox = m_inbox, end, told](std::exception_ptr failure) {
                JournalWriter::onAppFailure([&end](const AppException& error) {
                    VL_LOG_WARNING("[KKT] op=write-kept-end status=error task-uuid=", end->record.uuid,
                                   " msg=", error.message(), " desc=", error.description());
                })(failure);
                Inbox::tell(inbox, end,
                            !failure                               ? *told
                            : JournalWriter::storeRefused(failure) ? Refused
                                                                   : Failed);
            });
    }
}

void TaskJournal::endTold(const UnwrittenPtr& end, int told)
{
    switch (told) {
    case Room:
        writeUnwritten();
        return;
    case LeftOpenDone:
    case LeftOpenFailed:
        m_leftOpen = LeftOpen::Done;
        m_startedBeforeSweep.clear();
        m_keptAnswerRows.clear();
        break;
    case LeftOpenRefused:
        m_leftOpen = LeftOpen::Refused;
        break;
    case Refused:
        if (!end->writing) {
            // Its first refusal: kept from now on.
            m_unwritten.append(end);
            VL_LOG_WARNING("[KKT] op=keep-end task-uuid=", end->record.uuid, " kept=", m_unwritten.size());
        }
        end->writing = false;
        break;
    case QueueOwns:
        end->writing = false;
        break;
    case Written:
    case EndedElsewhere:
        m_unwritten.removeOne(end);
        VL_LOG_INFO("[KKT] op=write-kept-end task-uuid=", end->record.uuid,
                    told == Written ? " status=ok" : " status=ended-elsewhere", " kept=", m_unwritten.size());
        break;
    case Failed:
        // Another attempt would fail alike (its failure is in the log).
        m_unwritten.removeOne(end);
        VL_LOG_WARNING("[KKT] op=write-kept-end status=dropped task-uuid=", end->record.uuid, " kept=",
                       m_unwritten.size());
        break;
    default:
        break;
    }
    const bool waiting = !m_unwritten.isEmpty() || m_leftOpen == LeftOpen::Refused;
    m_inbox->waiting.store(waiting);
    if (!waiting)
        m_endRetry.stop();
    else if (!m_endRetry.isActive())
        m_endRetry.start();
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
    running->body = JsonWriter::compact(task);
    KktTask& record = running->started;
    record.uuid = taskUuid;
    record.kkt_uuid = deviceUuid;
    record.kkt_name = device->name();
    record.name = taskName;
    record.created_by = m_env ? m_env->currentUser.value().id : 0;
    record.created_at = now;
    record.updated_at = now;
    running->entryUuid = executing.entryUuid;
    m_running.insert(taskUuid, running);
    if (m_leftOpen != LeftOpen::Done)
        m_startedBeforeSweep.insert(taskUuid);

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
    // The answer's text here, in the driver's event (see the class).
    m_writer->post([end](JournalWriter::Batch& batch) { batch.insertWithOutbox(end->record, end->outbox); },
                 [end, outbox, running, taskUuid, answerText = JsonWriter::compact(answer), errorCode, error, now] {
                     KktTask record = running->row;
                     record.uuid = taskUuid;
                     endRow(record, answerText, errorCode, error, now);
                     if (errorCode != 0)
                         VL_LOG_WARNING("[KKT] op=error task-uuid=", taskUuid, " code=", errorCode, " error=", error,
                                        " answer=", vl::Verbatim{record.answer});
                     else
                         VL_LOG_DEBUG("[KKT] op=ok task-uuid=", taskUuid, " answer=", vl::Verbatim{record.answer});
                     if (outbox)
                         end->outbox = outbox->prepare(QList<KktTask>{record});
                     end->record = std::move(record);
                 },
                 [inbox = m_inbox, end, entryUuid = running->entryUuid](std::exception_ptr failure) {
                     if (!failure) {
                         // The store takes writes: what waits for it goes now.
                         if (inbox->waiting.load())
                             Inbox::tell(inbox, nullptr, Room);
                         return;
                     }
                     JournalWriter::onAppFailure([](const AppException& error) {
                         VL_LOG_WARNING("[KKT] op=onDeviceEndExecute status=error msg=", error.message(), " desc=",
                                        error.description());
                     })(failure);
                     // Kept until the store takes it, when it may.
                     if (JournalWriter::storeRefused(failure)) {
                         auto kept = std::make_shared<Unwritten>();
                         kept->record = end->record;
                         kept->entryUuid = entryUuid;
                         Inbox::tell(inbox, kept, Refused);
                     }
                 });
}

} // namespace Kkt
