/*
 * Turns the document given in "args" into a queued request. run() works on the pool: it checks the
 * resource and the dates first, then builds the body and hands it to queue(). Each check throws on
 * refusal, so a refused document never reaches the queue.
 */
#include "flows/warehouseapi/savewarehouseapiflow.h"

#include "config/pointtimezone.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"

VL_REGISTER_FLOW(SaveWarehouseApiFlow, "save_warehouse_api_flow")

SaveWarehouseApiFlow::SaveWarehouseApiFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IWarehouseApiFlow(env, services, params, QStringLiteral("save_warehouse_api_flow"),
                        VL_FLOW_LOG("[FLOW][SAVEWAREHOUSEAPI] status=error msg=")),
      document(params.value(QStringLiteral("args")).toObject())
{
}

void SaveWarehouseApiFlow::requireAfterClosing(const QString& key, const QString& format, const char* refusal) const
{
    const QDateTime closing = closingStart();
    // With no closing date set nothing is compared, so even a missing or unreadable date passes.
    if (!closing.isValid())
        return;
    const QDateTime date = PointTimeZone::parse(textParam(document.value(key)), format, pointZone());
    // The comparison is in whole seconds: a date equal to the closing moment passes, one a second
    // earlier is refused.
    if (!date.isValid() || date.toSecsSinceEpoch() < closing.toSecsSinceEpoch())
        throw TextException(FlowTexts::tr(refusal), QString());
}

QFuture<QList<QJSValue>> SaveWarehouseApiFlow::run()
{
    return runOnPool([this]() -> QList<QJSValue> {
        requireKnownResource();
        requireAfterClosing(QStringLiteral("processed_at"), QStringLiteral("yyyy-MM-dd hh:mm:ss"),
                            FlowTexts::ProcessedBeforeClosing);
        if (tableName == QLatin1String("warehouse_invoice"))
            requireAfterClosing(QStringLiteral("doc_date"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                FlowTexts::DocDateBeforeClosing);

        QJsonObject body = document;
        const int id = intParam(body.value(QStringLiteral("id")));
        const QString uuid = textParam(body.value(QStringLiteral("uuid")));
        if (id != 0) {
            // A change names the document by its uuid as well as its id.
            if (uuid.isEmpty())
                throw TextException(FlowTexts::tr(FlowTexts::DocumentNotGiven), QString());
            // insert() overwrites, so a "type_operation" that came with the document is replaced.
            body.insert(QStringLiteral("type_operation"), QStringLiteral("patch"));
            body.insert(QStringLiteral("id"), id);
        } else {
            body.insert(QStringLiteral("type_operation"), QStringLiteral("post"));
            // An id read as 0 means a new document, and the body then carries an explicit null id.
            body.insert(QStringLiteral("id"), QJsonValue::Null);
        }
        // A new document may bring its own uuid; one is generated only when it has none.
        queue(uuid.isEmpty() ? newUuid() : uuid, body);
        return {};
    });
}
