#pragma once

#include "entities/kkttask.h"

#include <QHash>
#include <QJsonDocument>
#include <QObject>
#include <QString>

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
// GUI thread: the register list's events arrive here in the order the
// drivers emitted them. The rows, their texts and the log lines are made once
// the driver's event is over (the writer's preparations), so that a register
// gets its next task without waiting for them.
class TaskJournal : public QObject
{
    Q_OBJECT
public:
    TaskJournal(AppEnv* env, BaseFactory* registers, TaskDispatcher* dispatcher, JournalWriter* writer,
                QObject* parent = nullptr);

    // Started executions not yet ended, by execution uuid.
    QHash<QString, KktTask> runningTasks() const;

    // Ends a row with the register's answer (or its error) at `now`, and
    // marks the fields the end changes.
    static void endRow(KktTask& record, const QJsonDocument& answer, int errorCode, const QString& error, qint64 now);

public slots:
    void onDeviceStartExecute(QString deviceUuid, QString taskUuid, QString taskName, QJsonDocument task);
    void onDeviceEndExecute(QString deviceUuid, QString taskUuid, QJsonDocument answer, int errorCode, QString error);

private:
    struct Running;
    using RunningPtr = std::shared_ptr<Running>;

    AppEnv* m_env;
    BaseFactory* m_registers;
    TaskDispatcher* m_dispatcher;
    JournalWriter* m_writer;
    // Started executions not yet ended, by execution uuid.
    QHash<QString, RunningPtr> m_running;
};

} // namespace Kkt
