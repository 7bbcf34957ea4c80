#pragma once

#include "entities/sync.h"
#include "flows/flowframe.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTimeZone>

// Base of the warehouse document flows. The documents live in the cloud: a
// flow keeps no local row and only queues one request in the HTTP outbox
// (`http_sync`), which the cloud sync sends to the document type's resource.
// The document type ("tableName") must be one of the cloud's warehouse
// resources before it names anything. Dates are the point's local dates, in
// the zone of the "point" section.
class IWarehouseApiFlow : public FlowFrame
{
protected:
    IWarehouseApiFlow(AppEnv* env, const AppServices& services, const QJsonObject& params, const QString& name,
                      const FlowLogSite& log);

    // Throws "Неизвестный тип документа" for a type that is no warehouse resource.
    void requireKnownResource() const;
    QTimeZone pointZone() const;
    // The start of the closing date of financial transactions in the point's
    // zone; invalid when none is set.
    QDateTime closingStart() const;
    // Stores one outbox row of the document and waits for it.
    void queue(const QString& entityUuid, const QJsonObject& body) const;

    QString tableName;
};
