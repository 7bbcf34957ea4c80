/*
 * Turns a promotional picture record into a JSON object with a fixed set of keys, and registers
 * the type during static initialization.
 */
#include "entities/promoimage.h"

PromoImage::~PromoImage() = default;

QJsonObject PromoImage::toJson() const
{
    // Qt::ISODate writes whole seconds, so 12:30:05.250 becomes 12:30:05 in the text. An invalid
    // date-time, as in a field never set, takes the other branch and gives an empty string, which
    // keeps the key in the object.
    const auto time = [](const QDateTime& value) {
        return value.isValid() ? value.toString(Qt::ISODate) : QStringLiteral("");
    };
    QJsonObject json;
    json.insert(QStringLiteral("uuid"), GadgetCodec::nonNull(uuid));
    json.insert(QStringLiteral("name"), GadgetCodec::nonNull(name));
    json.insert(QStringLiteral("is_active"), is_active);
    json.insert(QStringLiteral("image"), GadgetCodec::nonNull(image));
    json.insert(QStringLiteral("is_order_screen"), is_order_screen);
    json.insert(QStringLiteral("is_queue"), is_queue);
    json.insert(QStringLiteral("start_at"), time(start_at));
    json.insert(QStringLiteral("end_at"), time(end_at));
    json.insert(QStringLiteral("schedule"), schedule);
    json.insert(QStringLiteral("created_by"), created_by);
    json.insert(QStringLiteral("created_at"), time(created_at));
    json.insert(QStringLiteral("updated_at"), time(updated_at));
    json.insert(QStringLiteral("deleted_at"), time(deleted_at));
    json.insert(QStringLiteral("timeout"), timeout);
    return json;
}

static const int promoImageMetaType = qRegisterMetaType<PromoImage>();
