/*
 * Maps a payment type row to a gadget that ReadRecord::fromQuery() fills from the declared
 * properties, with isValid() telling afterwards whether an id was read.
 */
#pragma once

#include "entities/readrecord.h"

#include <QMetaType>
#include <QString>

// A means of payment that the point accepts (table "payment_type"), read from the store.
class PaymentType : public ReadRecord<PaymentType>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString type MEMBER type FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(bool is_fiscal MEMBER is_fiscal FINAL)
    Q_PROPERTY(bool is_active MEMBER is_active FINAL)
    Q_PROPERTY(QString icon MEMBER icon FINAL)
    Q_PROPERTY(QString image MEMBER image FINAL)
    Q_PROPERTY(qlonglong created_at MEMBER created_at FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("payment_type");

    PaymentType() = default;
    ~PaymentType() override;

    bool isValid() const override { return id != 0; }

    int id = 0;
    QString type;
    QString name;
    bool is_fiscal = false;
    // True just in an object that has not been read yet. fromQuery() assigns every property, so a
    // row with NULL in is_active, or without the column, turns this into false.
    bool is_active = true;
    QString icon;
    QString image;
    qint64 created_at = 0;
    qint64 updated_at = 0;
    qint64 deleted_at = 0; // 0 while the row is not deleted
};

Q_DECLARE_METATYPE(PaymentType)
