#pragma once

#include "config/deliverysource.h"
#include "config/iconfig.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Section "delivery-config": the delivery sources, keyed by their source
// text. Stored as a JSON array of {"title", "image", "source", "is_active"};
// a later element with the same source replaces the earlier one.
class DeliveryConfig : public IConfig
{
public:
    DeliveryConfig() = default;
    explicit DeliveryConfig(const QJsonArray& stored);
    DeliveryConfig(const DeliveryConfig&) = default;
    DeliveryConfig& operator=(const DeliveryConfig&) = default;

    QString name() const override;
    // One member per source; is_any_active is not part of the view.
    QJsonObject toJson() const override;

    QHash<QString, DeliverySource> sources;
    // Whether any element read was active, replaced ones included.
    bool is_any_active = false;
};
