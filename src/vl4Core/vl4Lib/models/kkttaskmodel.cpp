#include "models/kkttaskmodel.h"

#include "services/kkt/taskcodec.h"

#include <QJsonDocument>

namespace {

using Record = KktTask;

// The task names of the queued rows, read from the queued tasks.
void nameQueuedTasks(QList<Record>& rows)
{
    for (Record& row : rows) {
        if (!KktTaskModel::isQueued(row))
            continue;
        const QSharedPointer<Kkt::ITask> task =
            Kkt::TaskCodec::decode(QJsonDocument::fromJson(row.body.toUtf8()).object(), nullptr);
        if (task)
            row.name = task->name();
    }
}

const ModelDefinition<Record>& modelDefinition()
{
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][KKTTASK]",
        .file = "kkttaskmodel.cpp",
        // The journal's rows, and the queued tasks that have none yet (not
        // handed to their register: still queued, no journal row linked),
        // with the code QueuedCode.
        .loadSql = "SELECT uuid, kkt_uuid, kkt_name, name, body, answer, error_code, error_message, is_completed,"
                   " completed_at, created_by, created_at, updated_at FROM kkt_task"
                   " UNION ALL"
                   " SELECT q.uuid, q.kkt_uuid, COALESCE(k.name, ''), '', q.task, '', -14, '', 0, 0,"
                   " 0, q.created_at, q.updated_at"
                   " FROM kkt_task_queue q LEFT JOIN kkt k ON k.uuid = q.kkt_uuid"
                   " WHERE q.state = 0 AND COALESCE(q.journal_uuid, '') = ''"
                   " ORDER BY updated_at DESC;",
        .roles = {
            VL_FIELD_ROLE(257, "uuid", uuid),
            VL_FIELD_ROLE(258, "kktUuid", kkt_uuid),
            VL_FIELD_ROLE(259, "kktName", kkt_name),
            VL_FIELD_ROLE(260, "taskName", name),
            VL_FIELD_ROLE(261, "jsonTask", body),
            VL_FIELD_ROLE(262, "jsonAnswer", answer),
            VL_FIELD_ROLE(263, "isCompleted", is_completed),
            VL_FIELD_ROLE(264, "errorCode", error_code),
            VL_FIELD_ROLE(265, "errorMessage", error_message),
            VL_FIELD_ROLE(266, "completedAt", completed_at),
            VL_FIELD_ROLE(267, "createdBy", created_by),
            VL_FIELD_ROLE(268, "createdAt", created_at),
            VL_FIELD_ROLE(269, "updatedAt", updated_at),
            ModelRole<Record>{270, "isQueued", [](const Record& r) { return QVariant(KktTaskModel::isQueued(r)); }},
        },
        .arrange = &nameQueuedTasks,
    };
    return definition;
}

} // namespace

KktTaskModel::KktTaskModel(QObject* parent)
    : RecordListModel<KktTask>(modelDefinition(), parent)
{
}

VoidFuture KktTaskModel::removeOldEntity(int day)
{
    return runLogged(
        QStringLiteral(" DELETE FROM kkt_task  WHERE (updated_at < strftime('%s', 'now', '-' || ? || ' day'))"
                       " AND IFNULL(is_completed, 0) <> 0"), {day},
        definition().tag, definition().file);
}

KktTask KktTaskModel::getByUuid(const QString& uuid) const
{
    return findFirst([&uuid](const KktTask& task) { return task.uuid == uuid; });
}

// The load's SQL (run without bound values) names these two.
static_assert(KktTaskModel::QueuedCode == -14, "the load's SQL gives queued rows this code");
static_assert(Kkt::QueueState::Queued == 0, "the load's SQL takes the queued rows by this state");
