#pragma once

#include "entities/shift.h"
#include "entities/shiftamount.h"
#include "flows/flowframe.h"

#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QString>

// Base of the four shift flows. A body runs in one transaction and commits it
// itself; after the commit the shift list is reloaded, the shift tables are
// signalled and only then the environment's shifts change, so a failed flow
// leaves both the store and the environment as they were.
class IShiftFlow : public FlowFrame
{
protected:
    IShiftFlow(AppEnv* env, const AppServices& services, const QJsonObject& params, const QString& name,
               const FlowLogSite& log);

    // One amount row per object of the cash balance ({"amount",
    // "legal_entity_id"}; other elements are skipped), of the given type, for
    // the shift; `sum` receives their total.
    QList<ShiftAmount> amounts(const QJsonArray& balance, const QString& shiftUuid, const QString& type,
                               int* sum) const;
    // The number the arguments give ("number"), else `next`.
    int numberOr(int next) const;
    // Commits, reloads the shift list and signals the tables.
    void commitShifts(FlowTransaction& tx, const QSet<QString>& tables) const;
    // The shift uuid the arguments give ("uuid"), else a new one.
    static QString uuidParam(const QString& given);
    // The user the arguments name ("user_id"), else the user the flow acts for.
    int userIdParam() const;

    // The success result of the flows that report one: a null value.
    static QList<QJSValue> nullResult();
};
