#pragma once

#include "entities/readrecord.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

// A promotional picture of the order screen (table "promo_image"), read from the store;
// the date-times are stored as ISO 8601 texts, the schedule as JSON object text.
class PromoImage : public ReadRecord<PromoImage>
{
    Q_GADGET
    Q_PROPERTY(QString uuid MEMBER uuid FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(bool is_active MEMBER is_active FINAL)
    Q_PROPERTY(QString image MEMBER image FINAL)
    Q_PROPERTY(bool is_order_screen MEMBER is_order_screen FINAL)
    Q_PROPERTY(bool is_queue MEMBER is_queue FINAL)
    Q_PROPERTY(QDateTime start_at MEMBER start_at FINAL)
    Q_PROPERTY(QDateTime end_at MEMBER end_at FINAL)
    Q_PROPERTY(QJsonObject schedule MEMBER schedule FINAL)
    Q_PROPERTY(int created_by MEMBER created_by FINAL)
    Q_PROPERTY(QDateTime created_at MEMBER created_at FINAL)
    Q_PROPERTY(QDateTime updated_at MEMBER updated_at FINAL)
    Q_PROPERTY(QDateTime deleted_at MEMBER deleted_at FINAL)
    Q_PROPERTY(int timeout MEMBER timeout FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("promo_image");

    PromoImage() = default;
    ~PromoImage() override;

    bool isValid() const override { return !uuid.isEmpty(); }

    // Every key always present: texts as strings (never null), date-times as
    // ISO 8601 texts ("" when unset), the schedule as an object.
    QJsonObject toJson() const;

    QString uuid;
    QString name;
    bool is_active = false;
    QString image;
    bool is_order_screen = false;
    bool is_queue = false;
    QDateTime start_at;
    QDateTime end_at;
    QJsonObject schedule; // an empty object unless the stored text is a JSON object
    int created_by = 0;
    QDateTime created_at;
    QDateTime updated_at;
    QDateTime deleted_at;
    int timeout = 0;
};

Q_DECLARE_METATYPE(PromoImage)
