#pragma once

#include "entities/readrecord.h"

#include <QMetaType>
#include <QString>

// One step of a stepped discount (table "discount_step"), read from the store.
class DiscountStep : public ReadRecord<DiscountStep>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(int discount_id MEMBER discount_id FINAL)
    Q_PROPERTY(int step MEMBER step FINAL)
    Q_PROPERTY(int percent MEMBER percent FINAL)
    Q_PROPERTY(int up_amount MEMBER up_amount FINAL)
    Q_PROPERTY(qlonglong created_at MEMBER created_at FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("discount_step");

    DiscountStep() = default;
    ~DiscountStep() override;

    bool isValid() const override { return id != 0; }

    int id = 0;
    int discount_id = 0;
    int step = 0;
    int percent = 0;
    int up_amount = 0;
    qint64 created_at = 0;
    qint64 updated_at = 0;
};

Q_DECLARE_METATYPE(DiscountStep)
