#pragma once

#include "entities/kkttask.h"
#include "models/recordlistmodel.h"
#include "services/kkt/taskstates.h"

#include <QString>

// The journal of fiscal-register tasks (table "kkt_task") and, beside it, the
// fiscal tasks still waiting in the queue for their register (table
// "kkt_task_queue": not yet handed to it, no journal row yet), most recently
// changed first. A waiting task is a row of its own: its queue entry's uuid,
// its register, the name of its task, the queued task as its body, and the
// code QueuedCode (role "isQueued"); the task manager may cancel it
// (Kkt::Service::cancelQueuedTask) but not repeat it.
class KktTaskModel : public RecordListModel<KktTask>
{
    Q_OBJECT

public:
    // The code of a row that stands for a task waiting in the queue.
    static constexpr int QueuedCode = Kkt::JournalCode::Queued;

    explicit KktTaskModel(QObject* parent = nullptr);

    static bool isQueued(const KktTask& task) { return !task.is_completed && task.error_code == QueuedCode; }

    // Deletes the completed tasks changed more than `day` days ago; a task
    // that has not run (or not yet succeeded) stays.
    VoidFuture removeOldEntity(int day = 0) override;

    // A copy of the first loaded task with that uuid (exact), or an empty one; any thread.
    KktTask getByUuid(const QString& uuid) const;
};
