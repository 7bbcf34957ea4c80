#pragma once

#include "entities/syncentity.h"

#include <QJsonObject>
#include <QString>

namespace Printing {

class IPrinterDevice;

// The stored form of one printer: a row of table "printer" and the JSON form
// of its outbox row. `data` travels as indented JSON text; a 0 owner and a 0
// removal time are NULL (JSON null), as are 0 times in JSON.
class SyncPrinterDevice : public SyncEntity
{
public:
    inline static const QString staticTableName = QStringLiteral("printer");

    SyncPrinterDevice() = default;

    void fromDevice(const IPrinterDevice* device);

    QString tableName() const override { return staticTableName; }
    void fromQuery(const QSqlQuery& query) override;
    bool isValid() const override { return !uuid.isEmpty(); }
    QStringList columns() const override;
    QVariantList sqlValues() const override;
    QJsonObject toJson() const override;
    // "data" as an object or as the text toJson writes; a value of the wrong
    // kind gives false and leaves the record as it was.
    bool fromJson(const QJsonObject& json) override;

    int terminal_user_id = 0;
    QString type;
    QString name;
    QJsonObject data;
    qint64 created_at = 0;
    qint64 updated_at = 0;
    qint64 deleted_at = 0;
};

} // namespace Printing
