/*
 * Writes marking-check rows to the store and deletes old ones, while the list itself stays empty.
 * update() and insert() therefore pass modifyRows an edit that does nothing, just for the model
 * reset it signals.
 */
#include "models/chzlogmodel.h"

#include "devices/shared/continuation.h"
#include "repos/entityrepo.h"

namespace {

using Record = ChzLog;

const ModelDefinition<Record>& modelDefinition()
{
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][CHZLOG]",
        .file = "chzlogmodel.cpp",
        .loadSql = "",
        .roles = {
            VL_FIELD_ROLE(257, "reqIdRole", req_id),
            VL_FIELD_ROLE(258, "reqTimestampRole", req_timestamp),
            VL_FIELD_ROLE(259, "codeRole", code),
            VL_FIELD_ROLE(260, "isSyncRole", is_sync),
        },
    };
    return definition;
}

} // namespace

ChzLogModel::ChzLogModel(QObject* parent) : RecordListModel<ChzLog>(modelDefinition(), parent)
{
}

VoidFuture ChzLogModel::update(const QString&)
{
    modifyRows([](QList<ChzLog>&) {});
    return finished();
}

// The bound day becomes part of an SQLite date modifier: 30 gives '-30 day', and 0 gives '-0 day',
// which deletes the rows stamped before the current second.
VoidFuture ChzLogModel::removeOldEntity(int day)
{
    // The stamps are decimal texts and compare as texts, as the table stores them.
    return runLogged(
        QStringLiteral(" DELETE FROM chz_logs  WHERE (req_timestamp < strftime('%s', 'now', '-' || ? || ' day'))"),
        {day}, definition().tag, definition().file);
}

VoidFuture ChzLogModel::insert(const ChzLog& log)
{
    // The reset is chained to the insert, so views hear of it after the row is stored.
    return vl::then(EntityRepo::insert(log), [this] { modifyRows([](QList<ChzLog>&) {}); });
}
