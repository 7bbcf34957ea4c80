#pragma once

#include "entities/kkttask.h"

#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>

class AppEnv;

namespace Kkt {

class BaseFactory;
class JournalWriter;
class TaskDispatcher;

// The task journal (table "kkt_task"): one row per execution of a journaled
// task, written when the driver starts the task and rewritten whole with the
// answer or the error when it ends (a start the writer has not reached by
// then is left out: the end's row holds all of it); only the end queues the
// outbox row, so
// the cloud and the other terminals learn of finished tasks only. Both writes
// go through the journal writer in the order the events came, so the end
// never overtakes the start. Custom tasks the service sent without asking for
// a journal (mass operations, repetitions) leave no row, also on a register
// that announces every task.
//
// An end the store refused (full, an I/O error, busy) is kept in memory and
// offered to the store again on a timer, and at once after a later end went
// through, until it is in: the execution would otherwise stay "running" in
// the journal for good, and the cloud would never hear of it. Its row is
// ended by the dispatcher instead while the queue row of its task is there
// (the outcome's transaction ends the row), and a row something else ended
// meanwhile keeps that end: one end, and one outbox row, per execution.
// What a stop took along with it is ended at the next start (endLeftOpen()).
//
// GUI thread: the register list's events arrive here in the order the
// drivers emitted them. The compact texts of the task and of its answer are
// made in the driver's event, from the documents the driver has just made on
// this thread: there they cost a fraction of what they cost on another
// thread, which would read the documents from another core's cache and free
// them there. The rows and the log lines are made once the event is over
// (the writer's preparations), so that a register gets its next task without
// waiting for them.
class TaskJournal : public QObject
{
    Q_OBJECT
public:
    TaskJournal(AppEnv* env, BaseFactory* registers, TaskDispatcher* dispatcher, JournalWriter* writer,
                QObject* parent = nullptr);
    ~TaskJournal() override;

    // Started executions not yet ended, by execution uuid.
    QHash<QString, KktTask> runningTasks() const;

    // Ends a row with the register's answer (or its error) at `now`, and
    // marks the fields its outbox row carries: the end's, and the start's
    // (a start has no outbox row, so the end's is the row's first).
    static void endRow(KktTask& record, const QJsonDocument& answer, int errorCode, const QString& error, qint64 now);
    // The same with the answer's compact text.
    static void endRow(KktTask& record, const QByteArray& answerText, int errorCode, const QString& error, qint64 now);

    // Ends the rows earlier runs left open (no end: the program stopped
    // while the register ran the task, or before a refused end went in) that
    // nothing else ends, with "no answer" and its text, and gives them their
    // outbox rows. Rows the recovery of queued tasks reads and ends are left
    // alone: those of queue rows, of a failed sale's receipt
    // ("kkt_task_receipt"), and of answers kept in the dispatcher's side
    // file. Call it once, before the register list loads: its write goes
    // ahead of every start row of this run. Should the store refuse it, it is
    // offered again with the refused ends, leaving out every execution this
    // run started before it went in.
    void endLeftOpen();
    // How often ends the store refused are offered to it again.
    void setEndRetryInterval(int ms) { m_endRetry.setInterval(ms); }
    // Ends the store refused that wait for it.
    int unwrittenEnds() const { return int(m_unwritten.size()); }

public slots:
    void onDeviceStartExecute(QString deviceUuid, QString taskUuid, QString taskName, QJsonDocument task);
    void onDeviceEndExecute(QString deviceUuid, QString taskUuid, QJsonDocument answer, int errorCode, QString error);

private:
    struct Running;
    using RunningPtr = std::shared_ptr<Running>;
    struct Unwritten;
    using UnwrittenPtr = std::shared_ptr<Unwritten>;
    struct Inbox;
    // What the writer told of a refused end, or of the end of the rows
    // earlier runs left open (GUI thread).
    void endTold(const UnwrittenPtr& end, int told);
    // Offers the kept ends to the store again, in the order they came (and
    // the end of the rows earlier runs left open, when the store refused it).
    void writeUnwritten();
    // Posts the write that ends the rows earlier runs left open.
    void writeLeftOpen();

    AppEnv* m_env;
    BaseFactory* m_registers;
    TaskDispatcher* m_dispatcher;
    JournalWriter* m_writer;
    // Started executions not yet ended, by execution uuid.
    QHash<QString, RunningPtr> m_running;
    // The writer's reports, on their way to this thread.
    std::shared_ptr<Inbox> m_inbox;
    // The ends the store refused, in the order they came, and the timer that
    // offers them again.
    QList<UnwrittenPtr> m_unwritten;
    QTimer m_endRetry;
    // The end of the rows earlier runs left open: not asked for, waiting to
    // be offered again (the store refused it), being written, or done with.
    enum class LeftOpen { NotAsked, Refused, Writing, Done };
    LeftOpen m_leftOpen = LeftOpen::NotAsked;
    // Until then: the executions of this run, and the rows of the answers the
    // side file kept, which it leaves alone.
    QSet<QString> m_startedBeforeSweep;
    QSet<QString> m_keptAnswerRows;
};

} // namespace Kkt
