#include "models/kkttaskmodel.h"

namespace {

using Record = KktTask;

const ModelDefinition<Record>& modelDefinition()
{
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][KKTTASK]",
        .file = "kkttaskmodel.cpp",
        .loadSql = "SELECT * FROM kkt_task ORDER BY updated_at DESC;",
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
        },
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
