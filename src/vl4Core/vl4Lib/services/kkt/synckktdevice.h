#pragma once

#include "devices/kkt/devicerow.h"
#include "entities/syncentity.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace Kkt {

class IDevice;

// The stored form of one fiscal register: a row of table "kkt" with its SQL
// values and the JSON form that the sync outbox carries to the cloud and the
// other terminals. The register list builds one from a device each time it
// writes the register. `data` and `taxation_types` travel as indented JSON
// text both in SQL and in JSON; the fourteen descriptive texts and the ids
// and times that are 0 are NULL (JSON null), except `legal_entity_id`,
// `not_sent_count`, `created_at` and `updated_at`, which JSON always carries
// as numbers.
class SyncKktDevice : public SyncEntity
{
public:
    inline static const QString staticTableName = QStringLiteral("kkt");

    SyncKktDevice() = default;

    // Copies the device's image of its row (every one of the 29 fields).
    void fromDevice(const IDevice* device);

    QString tableName() const override { return staticTableName; }
    void fromQuery(const QSqlQuery& query) override;
    bool isValid() const override { return !uuid.isEmpty(); }
    QStringList columns() const override;
    QVariantList sqlValues() const override;
    QJsonObject toJson() const override;
    // Reads the 29 keys; "data" and "taxation_types" as an object and an
    // array, or as the text form toJson writes. A value of the wrong kind
    // gives false and leaves the record as it was.
    bool fromJson(const QJsonObject& json) override;

    // The fields but uuid (which SyncEntity holds).
    DeviceRow row;
};

} // namespace Kkt
