#pragma once

#include "entities/gadgetrecord.h"
#include "entities/syncentityv2.h"

#include <QMetaType>
#include <QString>

// One payment of a receipt (table "receipt_payment").
class ReceiptPayment : public GadgetRecord<ReceiptPayment, SyncEntityV2>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(int payment_type_id MEMBER payment_type_id FINAL)
    Q_PROPERTY(QString receipt_uuid MEMBER receipt_uuid FINAL)
    Q_PROPERTY(QString system_uuid MEMBER system_uuid FINAL)
    Q_PROPERTY(QString slip_text MEMBER slip_text FINAL)
    Q_PROPERTY(int amount MEMBER amount STORED false FINAL)
    Q_PROPERTY(int created_by MEMBER created_by FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("receipt_payment");

    ReceiptPayment() = default;
    ~ReceiptPayment() override;

    int id = 0;
    int payment_type_id = 0; // PaymentType::id
    QString receipt_uuid;
    QString system_uuid; // the payment's id in the system that took it
    QString slip_text;
    int amount = 0;
    int created_by = 0;
    qint64 deleted_at = 0;
};

Q_DECLARE_METATYPE(ReceiptPayment)
