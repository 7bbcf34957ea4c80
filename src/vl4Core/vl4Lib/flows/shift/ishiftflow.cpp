/*
 * Holds the steps the shift flows share: turning a cash balance into rows, choosing between an
 * argument and its default, and finishing a transaction in a fixed order.
 */
#include "flows/shift/ishiftflow.h"

#include "appcore/appenv.h"
#include "services/mathcore/money.h"

#include <QJsonObject>

IShiftFlow::IShiftFlow(AppEnv* env, const AppServices& services, const QJsonObject& params, const QString& name,
                       const FlowLogSite& log)
    : FlowFrame(env, services, params, name, log)
{
}

// Elements that are not objects add neither a row nor money. For a balance of {amount 500}, 7,
// {amount 250} it returns two rows and passes a total of 750 to Money::toField(). An empty balance
// gives no rows and a total of 0.
QList<ShiftAmount> IShiftFlow::amounts(const QJsonArray& balance, const QString& shiftUuid, const QString& type,
                                       int* sum) const
{
    // Read once, so the rows of one balance share the same timestamps.
    const qint64 time = now();
    qint64 total = 0;
    QList<ShiftAmount> rows;
    for (const QJsonValue& element : balance) {
        if (!element.isObject())
            continue;
        const QJsonObject entry = element.toObject();
        ShiftAmount row;
        row.uuid = newUuid();
        row.shift_uuid = shiftUuid;
        row.legal_entity_id = intParam(entry.value(QStringLiteral("legal_entity_id")));
        row.amount = intParam(entry.value(QStringLiteral("amount")));
        row.type = type;
        row.created_at = time;
        row.updated_at = time;
        for (const char* field : {"shift_uuid", "legal_entity_id", "amount", "type"})
            row.markChanged(field);
        total += row.amount;
        rows << row;
    }
    *sum = Money::toField(total);
    return rows;
}

// With "number" 12 and a next of 8 the result is 12; without the key it is 8. The caller computes
// next either way.
int IShiftFlow::numberOr(int next) const
{
    return params.contains(QStringLiteral("number")) ? intParam(params.value(QStringLiteral("number"))) : next;
}

// The reload and the signal follow the commit, so neither announces rows that could still be
// rolled back.
void IShiftFlow::commitShifts(FlowTransaction& tx, const QSet<QString>& tables) const
{
    tx.commit();
    if (!env)
        return;
    // Off the GUI thread the reload reads the committed rows at once.
    env->shiftModel.update().waitForFinished();
    FlowTransaction::queueTablesChanged(env, tables);
}

QString IShiftFlow::uuidParam(const QString& given)
{
    return given.isEmpty() ? newUuid() : given;
}

int IShiftFlow::userIdParam() const
{
    return params.contains(QStringLiteral("user_id")) ? intParam(params.value(QStringLiteral("user_id")))
                                                       : currentUserId();
}

QList<QJSValue> IShiftFlow::nullResult()
{
    return {QJSValue(QJSValue::NullValue)};
}
