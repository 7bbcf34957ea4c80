/*
 * Declares the receipt as a value type with properties for GadgetRecord and the identity that
 * SyncEntityV2 provides. It points to its order, shift and legal entity by uuid text, and receipt
 * items and fiscal answers point back to it by receipt_uuid. Amounts and flags are independent
 * members: nothing here computes a total or derives one flag from another, so the code that fills
 * a receipt keeps them consistent.
 */
#pragma once

#include "entities/gadgetrecord.h"
#include "entities/syncentityv2.h"

#include <QMetaType>
#include <QString>

// A receipt settling an order (table "receipt") for one legal entity: totals,
// discount and the paid, fiscal and printed flags.
class Receipt : public GadgetRecord<Receipt, SyncEntityV2>
{
    // The five amount and discount values are STORED false, while the flags are not; in Order it
    // is the flags that carry it. Check the attribute in each class before copying a property line
    // from one to the other.
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString legal_entity_uuid MEMBER legal_entity_uuid FINAL)
    Q_PROPERTY(QString taxation MEMBER taxation FINAL)
    Q_PROPERTY(QString shift_uuid MEMBER shift_uuid FINAL)
    Q_PROPERTY(QString order_uuid MEMBER order_uuid FINAL)
    Q_PROPERTY(int total_amount MEMBER total_amount STORED false FINAL)
    Q_PROPERTY(int reset_amount MEMBER reset_amount STORED false FINAL)
    Q_PROPERTY(int discount_base_sum MEMBER discount_base_sum STORED false FINAL)
    Q_PROPERTY(int discount_base_percent MEMBER discount_base_percent STORED false FINAL)
    Q_PROPERTY(int discount_amount MEMBER discount_amount STORED false FINAL)
    Q_PROPERTY(int discount_id MEMBER discount_id FINAL)
    Q_PROPERTY(QString type MEMBER type FINAL)
    Q_PROPERTY(bool is_paid MEMBER is_paid FINAL)
    Q_PROPERTY(bool is_fiscal MEMBER is_fiscal FINAL)
    Q_PROPERTY(bool is_printed MEMBER is_printed FINAL)
    Q_PROPERTY(bool waiting_correction MEMBER waiting_correction FINAL)
    Q_PROPERTY(int created_by MEMBER created_by FINAL)
    Q_PROPERTY(qlonglong created_at MEMBER created_at FINAL)
    Q_PROPERTY(qlonglong closed_at MEMBER closed_at FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("receipt");
    inline static const QString TYPE_FULL = QStringLiteral("full");
    inline static const QString TYPE_RETURN = QStringLiteral("return");

    Receipt() = default;
    ~Receipt() override;

    // Every property but updated_at, and uuid, equal; marks take no part.
    bool deepEqual(const Receipt& other) const { return sameAs(other); }

    // A declared property, so deepEqual() tells apart two receipts that differ in id alone.
    int id = 0;
    QString legal_entity_uuid;
    QString taxation;
    QString shift_uuid;
    QString order_uuid;
    int total_amount = 0;
    int reset_amount = 0;
    int discount_base_sum = 0;
    // An int, but ReceiptItem::discount_base_percent is a double: copying 12.5 from an item into
    // this field would leave 12.
    int discount_base_percent = 0;
    int discount_amount = 0;
    int discount_id = 0;
    // Empty in a new object, which equals neither code, so set it explicitly.
    QString type; // TYPE_FULL or TYPE_RETURN
    bool is_paid = false;
    bool is_fiscal = false;
    bool is_printed = false;
    bool waiting_correction = false;
    int created_by = 0;
    qint64 closed_at = 0; // 0 while open
    qint64 deleted_at = 0;
    // created_at, updated_at: the inherited base fields, declared as properties above.
};

Q_DECLARE_METATYPE(Receipt)
