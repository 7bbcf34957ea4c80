#pragma once

#include "entities/gadgetrecord.h"
#include "entities/syncentityv2.h"

#include <QMetaType>
#include <QString>

// One cash movement within a shift (table "shift_transaction"): money taken out
// (TYPE_EXPENSE) or put in (TYPE_REPLENISHMENT).
class ShiftTransaction : public GadgetRecord<ShiftTransaction, SyncEntityV2>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString shift_uuid MEMBER shift_uuid FINAL)
    Q_PROPERTY(QString type MEMBER type FINAL)
    Q_PROPERTY(int finance_category_id MEMBER finance_category_id FINAL)
    Q_PROPERTY(bool is_fiscal MEMBER is_fiscal STORED false FINAL)
    Q_PROPERTY(int amount MEMBER amount STORED false FINAL)
    Q_PROPERTY(QString comment MEMBER comment FINAL)
    Q_PROPERTY(int legal_entity_id MEMBER legal_entity_id STORED false FINAL)
    Q_PROPERTY(int created_by MEMBER created_by STORED false FINAL)
    Q_PROPERTY(int payment_type_id MEMBER payment_type_id STORED false FINAL)
    Q_PROPERTY(qlonglong processed_at MEMBER processed_at STORED false FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("shift_transaction");
    inline static const QString TYPE_EXPENSE = QStringLiteral("expense");
    inline static const QString TYPE_REPLENISHMENT = QStringLiteral("replenishment");

    ShiftTransaction() = default;
    ~ShiftTransaction() override;

    int id = 0;
    QString shift_uuid;
    QString type; // TYPE_EXPENSE or TYPE_REPLENISHMENT
    int finance_category_id = 0;
    bool is_fiscal = false;
    int amount = 0;
    QString comment;
    int legal_entity_id = 0;
    int created_by = 0;
    int payment_type_id = 0;
    qint64 processed_at = 0;
    qint64 deleted_at = 0;
};

Q_DECLARE_METATYPE(ShiftTransaction)
