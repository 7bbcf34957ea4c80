/*
 * Gives the warehouse document flows their type check, their dates in the point's zone and the one
 * way to queue a cloud request. The "tableName" argument ends up as the name of the queued row, so
 * a flow calls requireKnownResource() before queue().
 */
#include "flows/warehouseapi/iwarehouseapiflow.h"

#include "api/cloudresources.h"
#include "appcore/appenv.h"
#include "config/pointtimezone.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"

IWarehouseApiFlow::IWarehouseApiFlow(AppEnv* env, const AppServices& services, const QJsonObject& params,
                                     const QString& name, const FlowLogSite& log)
    : FlowFrame(env, services, params, name, log), tableName(textParam(params.value(QStringLiteral("tableName"))))
{
}

void IWarehouseApiFlow::requireKnownResource() const
{
    if (!CloudResources::isWarehouseDocument(tableName))
        throw TextException(FlowTexts::tr(FlowTexts::UnknownDocumentType), tableName);
}

QTimeZone IWarehouseApiFlow::pointZone() const
{
    return PointTimeZone::of(env ? env->pointConfig.value().timezone : QString());
}

// Only the calendar date crosses zones, not the instant: local midnight of the 5th on a UTC+3
// system becomes midnight of the 5th at a UTC+5 point, two hours earlier.
QDateTime IWarehouseApiFlow::closingStart() const
{
    const qint64 closing = env ? env->commonConfig.value().date_closing_financial_transactions : 0;
    if (closing == 0)
        return QDateTime();
    // The section keeps the date as the system's local midnight; the date
    // itself counts, in the point's zone.
    return PointTimeZone::startOfDay(QDateTime::fromSecsSinceEpoch(closing).date(), pointZone());
}

void IWarehouseApiFlow::queue(const QString& entityUuid, const QJsonObject& body) const
{
    Sync row;
    row.uuid = newUuid();
    row.entity_uuid = entityUuid.isNull() ? QStringLiteral("") : entityUuid; // never NULL in the table
    row.name = tableName;
    row.body = body;
    row.is_sync = false;
    row.updated_by = currentUserId();
    row.updated_at = now();
    // Blocks until the insert has finished, so a flow does not answer while its request is still
    // being stored.
    env->syncModel.insertHttpSyncs({row}).waitForFinished();
}
