#pragma once

#include "entities/syncentity.h"

#include <QMetaType>
#include <QString>

// One beer tap (table "tap"), to which kegs are attached; written by hand.
// Its key is the text id; the inherited uuid takes no part in any form.
class Tap : public SyncEntity
{
public:
    inline static const QString staticTableName = QStringLiteral("tap");

    Tap() = default;
    ~Tap() override;

    QString tableName() const override { return staticTableName; }
    // Reads every field by name; an absent column or NULL gives the empty value.
    void fromQuery(const QSqlQuery& query) override;
    bool isValid() const override { return !id.isEmpty(); }

    QStringList columns() const override;
    // id NULL when empty, name never NULL, the numbers as they are but
    // deleted_at NULL when 0.
    QVariantList sqlValues() const override;
    QJsonObject toJson() const override;
    // Sets every field: an absent key or null gives the empty value. A value of
    // the wrong type leaves the record unchanged and gives false.
    bool fromJson(const QJsonObject& json) override;

    QString id; // a uuid text; what kegs hold in tap_id
    QString name;
    int created_by = 0;
    qint64 created_at = 0;
    qint64 updated_at = 0;
    qint64 deleted_at = 0;
};

Q_DECLARE_METATYPE(Tap)
