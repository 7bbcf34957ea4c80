/*
 * Keeps the shifts in memory, highest number first, and updates them after each successful write.
 * The insert and merge calls all end in store(), which writes through EntityRepo and then lets
 * modifyRows apply mergeInto() to a copy of the rows. The lookup of the last general shift relies
 * on that descending order, so code that adds rows has to keep it.
 */
#include "models/shiftmodel.h"

#include "devices/shared/continuation.h"
#include "repos/entityrepo.h"

namespace {

using Record = Shift;

const ModelDefinition<Record>& modelDefinition()
{
    // Number 262 is not used: asking for it gives an empty QVariant. There is no removeSql because
    // the clean-up needs a bound value and is overridden below.
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][SHIFT]",
        .file = "shiftmodel.cpp",
        .loadSql = "SELECT s.* FROM shift s ORDER BY s.number DESC;",
        .roles = {
            VL_FIELD_ROLE(257, "idRole", id),
            VL_FIELD_ROLE(258, "uuidRole", uuid),
            VL_FIELD_ROLE(259, "parentUuidRole", parent_uuid),
            VL_FIELD_ROLE(260, "typeRole", type),
            VL_FIELD_ROLE(261, "numberRole", number),
            VL_FIELD_ROLE(263, "userIdRole", user_id),
            VL_FIELD_ROLE(264, "createdByRole", created_by),
            VL_FIELD_ROLE(265, "createdAtRole", created_at),
            VL_FIELD_ROLE(266, "updatedAtRole", updated_at),
            VL_FIELD_ROLE(267, "closedAtRole", closed_at),
        },
    };
    return definition;
}

// Puts written shifts into the rows (see ShiftModel::insert).
void mergeInto(QList<Shift>& rows, const QList<Shift>& shifts)
{
    for (const Shift& shift : shifts) {
        bool matched = false;
        // The scan does not stop at a match, so every row with this uuid is overwritten.
        for (Shift& row : rows) {
            if (row.uuid == shift.uuid) {
                row = shift;
                matched = true;
            }
        }
        // New shifts go to the front, where the highest numbers are. Each one is put before the
        // last, so a list in ascending order fits: 8 then 9 put into 7, 6 gives 9, 8, 7, 6.
        if (!matched)
            rows.prepend(shift);
    }
}

} // namespace

ShiftModel::ShiftModel(QObject* parent) : RecordListModel<Shift>(modelDefinition(), parent)
{
}

Shift ShiftModel::lastGeneralShift() const
{
    // The first match is the general shift with the highest number in loaded rows; without a
    // general shift the result is an empty Shift.
    return findFirst([](const Shift& shift) { return shift.type == Shift::GENERAL_TYPE; });
}

VoidFuture ShiftModel::removeOldEntity(int dayOld)
{
    // The bound value becomes part of the date modifier: 30 gives '-30 day'. A shift whose
    // closed_at is NULL never passes the comparison and stays. The NOT IN list also spares the
    // general shift with the highest number and each user's personal shift with the highest
    // number, however long ago they were closed.
    static const QString sql = QStringLiteral(
        " DELETE  FROM shift  WHERE  closed_at < strftime( '%s', 'now', '-' || ? || ' day' )  AND uuid NOT IN (    "
        "SELECT uuid    FROM shift    WHERE (type = 'general' AND number = (SELECT MAX(number) FROM    shift WHERE "
        "type = 'general'))   OR (type = 'personal'    AND number = (SELECT MAX(number) FROM shift AS s2 WHERE    "
        "s2.type = 'personal' AND s2.user_id = shift.user_id))  );");
    return runLogged(sql, {dayOld}, definition().tag, definition().file);
}

VoidFuture ShiftModel::insert(const QList<Shift>& shiftList)
{
    return store(shiftList, false, {});
}

VoidFuture ShiftModel::merge(const QList<Shift>& shiftList, const QStringList& named)
{
    return store(shiftList, true, named);
}

VoidFuture ShiftModel::store(const QList<Shift>& shiftList, bool merged, const QStringList& named)
{
    const ModelDefinition<Record>* definition = &modelDefinition();
    // Both kinds of write differ only in the EntityRepo call; `named` is used by merge alone. The
    // rows change only after the write has succeeded.
    return vl::onFailed(
        vl::then(merged ? EntityRepo::merge(shiftList, named) : EntityRepo::insert(shiftList),
            [this, shiftList] { modifyRows([&shiftList](QList<Shift>& rows) { mergeInto(rows, shiftList); }); }),
        [definition](const AppException& error) {
            logFailure(definition->tag, OpSave, error, definition->file, __LINE__);
            // Passes the logged failure on to whoever holds the returned future.
            error.raise();
        });
}

VoidFuture ShiftModel::insert(const Shift& shift)
{
    return insert(QList<Shift>{shift});
}
