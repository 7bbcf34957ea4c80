#pragma once

#include "entities/chzlog.h"
#include "models/recordlistmodel.h"

// The marking-check log (table "chz_logs"). It writes rows and ages them out;
// it never loads any, so it always has zero rows.
class ChzLogModel : public RecordListModel<ChzLog>
{
    Q_OBJECT

public:
    explicit ChzLogModel(QObject* parent = nullptr);

    // Loads nothing: signals one model reset (on the model's thread) and
    // returns a finished future.
    VoidFuture update(const QString& uuid = QString()) override;
    // Deletes the rows whose request time lies more than `day` days before now.
    VoidFuture removeOldEntity(int day = 0) override;

public slots:
    // Writes the row with one INSERT; once written, signals a model reset. A
    // failed write (a stored req_id included) stays in the future, unlogged.
    VoidFuture insert(const ChzLog& log);
};
