#pragma once

#include "entities/syncentity.h"

#include <QMetaType>
#include <QString>

// One online check of a marking code (table "chz_logs"), written by hand.
// Its key is req_id; the inherited uuid takes no part in any form.
class ChzLog : public SyncEntity
{
public:
    inline static const QString staticTableName = QStringLiteral("chz_logs");

    ChzLog() = default;
    ~ChzLog() override;

    QString tableName() const override { return staticTableName; }
    // Reads every field by name; an absent column or NULL gives the empty value.
    void fromQuery(const QSqlQuery& query) override;
    bool isValid() const override { return !req_id.isEmpty(); }

    QStringList columns() const override;
    // req_id, req_timestamp and code never NULL (the table requires them);
    // inst and version NULL when empty; is_sync 1 or 0.
    QVariantList sqlValues() const override;
    // Texts always strings, is_sync a boolean.
    QJsonObject toJson() const override;
    // Sets every field: an absent key or null gives the empty value. A value of
    // the wrong type leaves the record unchanged and gives false.
    bool fromJson(const QJsonObject& json) override;

    QString req_id;
    QString req_timestamp; // Unix seconds as decimal text
    QString code;
    QString inst;
    QString version;
    bool is_sync = false;
};

Q_DECLARE_METATYPE(ChzLog)
