#include "config/deliveryconfig.h"

#include "config/configreader.h"

DeliveryConfig::DeliveryConfig(const QJsonArray& stored)
{
    for (const QJsonValue& element : stored) {
        const ConfigReader read(ConfigReader::toObject(element));
        DeliverySource source{read.text(QStringLiteral("title")), read.text(QStringLiteral("image")),
                              read.text(QStringLiteral("source")), read.boolean(QStringLiteral("is_active"), false)};
        is_any_active = is_any_active || source.is_active;
        sources.insert(source.source, source);
    }
}

QString DeliveryConfig::name() const
{
    return QStringLiteral("delivery-config");
}

QJsonObject DeliveryConfig::toJson() const
{
    QJsonObject view;
    for (auto it = sources.constBegin(); it != sources.constEnd(); ++it) {
        view.insert(it.key(), QJsonObject{{QStringLiteral("title"), it->title},
                                          {QStringLiteral("source"), it->source},
                                          {QStringLiteral("image"), it->image},
                                          {QStringLiteral("is_active"), it->is_active}});
    }
    return view;
}
