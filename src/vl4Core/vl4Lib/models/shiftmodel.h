#pragma once

#include "entities/shift.h"
#include "models/recordlistmodel.h"

#include <QList>

// Every shift of the point, highest number first (table "shift").
class ShiftModel : public RecordListModel<Shift>
{
    Q_OBJECT

public:
    explicit ShiftModel(QObject* parent = nullptr);

    // A copy of the first shift of type "general" in the rows, open or closed,
    // or an empty shift; any thread.
    Shift lastGeneralShift() const;

    // Deletes the shifts closed more than `dayOld` days ago, except the
    // general shift with the highest number and, per user, the personal shift
    // with that user's highest number.
    VoidFuture removeOldEntity(int dayOld = 0) override;

public slots:
    // Writes the shifts with one INSERT (an upsert by uuid) through
    // AsyncSQLQuery, so that off the main thread it is part of the caller's
    // open transaction, and, once written, merges them into the rows in order:
    // every row with the same uuid is overwritten in place; an unknown shift
    // goes to the front. A failed write is logged with op=save, leaves the rows
    // as they were and stays in the returned future. An empty list writes nothing.
    VoidFuture insert(const QList<Shift>& shiftList);
    VoidFuture insert(const Shift& shift);
    // The same for shifts received from outside: over a stored shift only
    // the `named` columns are written (EntityRepo::merge).
    VoidFuture merge(const QList<Shift>& shiftList, const QStringList& named);

private:
    VoidFuture store(const QList<Shift>& shiftList, bool merged, const QStringList& named);
};
