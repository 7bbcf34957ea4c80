#pragma once

#include "entities/readrecord.h"

#include <QMetaType>
#include <QString>

// A payment-object code of the fiscal registers (table "kkt_payment_object"), read from the store.
class KktPaymentObject : public ReadRecord<KktPaymentObject>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(int system_code MEMBER system_code FINAL)
    Q_PROPERTY(QString system_name MEMBER system_name FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(qlonglong created_at MEMBER created_at FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("kkt_payment_object");

    KktPaymentObject() = default;
    ~KktPaymentObject() override;

    bool isValid() const override { return id != 0; }

    int id = 0;
    int system_code = 0; // stored as text, read as a number
    QString system_name;
    QString name;
    qint64 created_at = 0;
    qint64 updated_at = 0;
};

Q_DECLARE_METATYPE(KktPaymentObject)
