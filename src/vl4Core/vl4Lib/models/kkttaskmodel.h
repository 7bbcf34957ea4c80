#pragma once

#include "entities/kkttask.h"
#include "models/recordlistmodel.h"

#include <QString>

// The journal of fiscal-register tasks, most recently changed first (table "kkt_task").
class KktTaskModel : public RecordListModel<KktTask>
{
    Q_OBJECT

public:
    explicit KktTaskModel(QObject* parent = nullptr);

    // Deletes the completed tasks changed more than `day` days ago; a task
    // that has not run (or not yet succeeded) stays.
    VoidFuture removeOldEntity(int day = 0) override;

    // A copy of the first loaded task with that uuid (exact), or an empty one; any thread.
    KktTask getByUuid(const QString& uuid) const;
};
